/*
 * Builds the component update request as one UTF-16 string, line by line in a fixed order.
 * BuildComponentRequest drives an XmlLines builder whose calls each append to the same text, so
 * the order of calls is the order of elements, and an Open needs its matching Close at the same
 * level. Values from the handset pass through Field, which cuts and escapes them; constants and
 * decimal numbers go in as they are.
 */
#include "COMM/DLL/Wirelet/component/component_request.h"

#include "COMM/DLL/Wirelet/component/component_xml.h"
#include "COMM/DLL/Wirelet/protocol/service_protocol.h"
#include "shared/info_files/info_files.h"
#include "shared/messages/text_cut.h"

namespace component {
namespace {

using halvex::CutToWidth;

using service::kImeiUnits;
using service::kImsiUnits;
using service::kMachineUnits;

// The declaration names UTF-8 while the text built here is UTF-16, so it holds only once the text
// has been encoded as UTF-8.
constexpr char16_t kDeclaration[] = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
constexpr char16_t kLineEnd[] = u"\r\n";

// std::to_string gives only ASCII digits for an unsigned value, so widening them one by one loses
// nothing.
std::u16string Decimal(uint64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The request under construction, one line at a time.
class XmlLines {
 public:
  // attributes must bring its own leading blank, as Attribute gives it, because StartTag puts none
  // after the tag.
  void Open(int level, std::u16string_view tag, std::u16string_view attributes = u"") {
    StartTag(level, tag, attributes);
    text_ += u">";
    text_ += kLineEnd;
  }
  void Close(int level, std::u16string_view tag, bool last_line = false) {
    text_.append(static_cast<size_t>(level), u'\t');
    EndTag(tag);
    if (!last_line) text_ += kLineEnd;
  }
  // An element with text on one line; value is written as it is.
  void Text(int level, std::u16string_view tag, std::u16string_view value, std::u16string_view attributes = u"") {
    StartTag(level, tag, attributes);
    text_ += u">";
    text_ += value;
    EndTag(tag);
    text_ += kLineEnd;
  }
  void Empty(int level, std::u16string_view tag, std::u16string_view attributes) {
    StartTag(level, tag, attributes);
    text_ += u"/>";
    text_ += kLineEnd;
  }
  void Raw(std::u16string_view line) {
    text_ += line;
    text_ += kLineEnd;
  }
  // Moves the text out, so this is the last call on the builder.
  std::u16string Take() { return std::move(text_); }

 private:
  void StartTag(int level, std::u16string_view tag, std::u16string_view attributes) {
    text_.append(static_cast<size_t>(level), u'\t');
    text_ += u"<";
    text_ += tag;
    text_ += attributes;
  }
  void EndTag(std::u16string_view tag) {
    text_ += u"</";
    text_ += tag;
    text_ += u">";
  }
  std::u16string text_;
};

// name="value" with a leading blank; value is one of the fixed texts.
std::u16string Attribute(std::u16string_view name, std::u16string_view value) {
  std::u16string text = u" ";
  text += name;
  text += u"=\"";
  text += value;
  text += u"\"";
  return text;
}

// Cuts first and escapes second. The width thus counts the characters of the value itself, and the
// cut cannot split an entity such as "&amp;" in the middle. The escaped text may be longer than
// width.
std::u16string Field(std::u16string_view value, size_t width) { return XmlEscape(CutToWidth(value, width)); }

}  // namespace

std::u16string XmlEscape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"': out += u"&quot;"; break;
      case u'\'': out += u"&apos;"; break;
      default:
        // Units from 0x20 up pass unchanged, surrogate halves included, so characters outside the
        // basic plane survive.
        if (c >= 0x20 || c == u'\t' || c == u'\n' || c == u'\r') out += c;
        break;
    }
  }
  return out;
}

std::u16string BuildComponentRequest(const ComponentRequestInput& in) {
  XmlLines xml;
  xml.Raw(kDeclaration);
  xml.Open(0, u"Request");
  xml.Text(1, u"Protocol", kProtocolValue);
  xml.Text(1, u"Command", Decimal(kComponentCommand));
  xml.Open(1, u"ClientInfo");
  xml.Text(2, u"Model", Field(in.machine, kMachineUnits), Attribute(u"type", u""));
  xml.Text(2, u"Language", kLanguageValue);
  xml.Text(2, u"Country", kCountryValue);
  xml.Text(2, u"IMEI", Field(in.imei, kImeiUnits));
  xml.Text(2, u"IMSI", Field(in.imsi, kImsiUnits));
  // A width of 6 keeps five characters: "4600012" is written as "46000".
  xml.Text(2, u"MCNC", Field(in.mcc_mnc, kMcncUnits));
  xml.Close(1, u"ClientInfo");
  xml.Open(1, u"UserInfo");
  xml.Text(2, u"UID", Field(in.client_id, halvex::kClientIdUnits));
  xml.Close(1, u"UserInfo");
  xml.Open(1, u"ServiceInfo");
  xml.Text(2, u"Service", kServiceValue);
  xml.Text(2, u"Partner", Decimal(in.partner_number));
  xml.Close(1, u"ServiceInfo");
  xml.Open(1, u"VersionInfo",
           Attribute(u"os", kOsValue) + Attribute(u"version", kClientVersionValue) +
               Attribute(u"check", kClientVersionValue));
  // The module's version is the client version without its points.
  std::u16string module_version;
  // "307" has no points and stays as it is; "3.1.0" would become "310".
  for (char16_t c : std::u16string_view(kClientVersionValue)) {
    if (c != u'.') module_version += c;
  }
  xml.Empty(2, u"Module", Attribute(u"id", kModuleIdValue) + Attribute(u"version", module_version));
  xml.Close(1, u"VersionInfo");
  xml.Close(0, u"Request", true);
  return xml.Take();
}

}  // namespace component
