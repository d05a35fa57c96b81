/*
 * Builds the XML reply to a component request in UTF-16 and converts it to UTF-8 on return.
 * RequestCommand pulls the command number out of the posted text first, and that number decides
 * whether the reply stops after the protocol and command or goes on with one FileElement per
 * catalog file. The catalog is read afresh on each component request and no state is kept between
 * calls.
 */
#include "tools/halvex-content-server/responder/component_answer.h"

#include <vector>

#include "COMM/DLL/Wirelet/component/component_request.h"
#include "COMM/DLL/Wirelet/component/component_xml.h"
#include "shared/messages/find_field.h"
#include "shared/messages/text_cut.h"
#include "shared/text/utf.h"

namespace content {
namespace {

constexpr char16_t kDestination[] = u"\\Program Files\\Halvex\\Anti-Virus";
// Sent as the action of a file whose install flag is off; the others get
// component::kActionInstall.
constexpr char16_t kActionKeep[] = u"1";

std::u16string U16(std::string_view utf8) { return halvex::Utf8ToUtf16(utf8); }

std::u16string Decimal(uint64_t value) { return U16(std::to_string(value)); }

// Gives 0 when the command field is not found, so such a request takes the "not a component
// request" path.
int32_t RequestCommand(std::string_view request) {
  const std::u16string text = U16(request);
  halvex::FoundField found;
  if (!halvex::FindField(text, component::key::kCommandStart, component::key::kCommandEnd, 0, &found)) return 0;
  return halvex::ParseDecimal32(found.value);
}

// name="value" with a leading blank; value escaped.
std::u16string Attribute(std::u16string_view name, std::u16string_view value) {
  return u" " + std::u16string(name) + u"=\"" + component::XmlEscape(value) + u"\"";
}

std::u16string FileElement(const CatalogComponent& file, const std::string& download_base) {
  // Every value ends in a quote and a blank but the action's, which ends
  // the element: the handset finds them that way.
  return u"\t\t<File" + Attribute(u"name", U16(file.name)) + Attribute(u"length", Decimal(file.size)) +
         Attribute(u"src", U16(download_base + "/components/" + file.name)) + Attribute(u"dst", kDestination) +
         Attribute(u"action", file.install ? component::kActionInstall : kActionKeep) + u"/>\r\n";
}

}  // namespace

std::string ComponentAnswer(std::string_view request, const CCatalog& catalog, const std::string& download_base,
                            std::string* summary) {
  const int32_t command = RequestCommand(request);
  // Decimal takes an unsigned value, so a negative command is written as 0; cast directly, -1
  // would come out as 18446744073709551615. The summary below still shows the number as parsed.
  std::u16string xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Response>\r\n\t<Protocol>" +
                       std::u16string(component::kProtocolValue) + u"</Protocol>\r\n\t<Command>" +
                       Decimal(static_cast<uint64_t>(command < 0 ? 0 : command)) + u"</Command>\r\n";
  if (command != component::kComponentCommand) {
    *summary = "not a component request (command " + std::to_string(command) + ")";
    return halvex::Utf16ToUtf8(xml + u"</Response>");
  }
  const std::vector<CatalogComponent> files = catalog.Components();
  const std::string module = catalog.ModuleVersion();
  if (!module.empty()) xml += u"\t<Latest" + Attribute(u"version", U16(module)) + u"/>\r\n";
  // "necessary" is "0" only for an empty file list; the Components element is written either way,
  // just without File children.
  xml += u"\t<Components" + Attribute(u"necessary", files.empty() ? u"0" : u"1") + u">\r\n";
  for (const CatalogComponent& file : files) xml += FileElement(file, download_base);
  xml += u"\t</Components>\r\n</Response>";
  *summary = files.empty() ? "nothing new" : std::to_string(files.size()) + " components";
  return halvex::Utf16ToUtf8(xml);
}

}  // namespace content
