// Feeds arbitrary bytes to the component answer's parse as the handset
// decodes them (UTF-8, the body marker left in place). Every value must
// come out within its field, and the total must be the sum it claims.
#include <cstdint>
#include <string>
#include <string_view>

#include "COMM/DLL/Wirelet/component/component_response.h"
#include "COMM/DLL/Wirelet/component/component_xml.h"
#include "shared/text/utf.h"

namespace {

void CheckWidth(const std::u16string& value, size_t width) {
  if (value.size() >= width) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = halvex::Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size));
  component::ComponentList list;
  if (!component::ParseComponentResponse(text, &list)) {
    if (!list.entries.empty() || list.total_length != 0) __builtin_trap();
    return 0;
  }
  CheckWidth(list.latest, component::kLatestUnits);
  CheckWidth(list.necessary, component::kNecessaryUnits);
  uint64_t total = 0;
  for (const component::ComponentEntry& entry : list.entries) {
    CheckWidth(entry.action, component::kActionUnits);
    CheckWidth(entry.name, component::kNameUnits);
    CheckWidth(entry.source, component::kSourceUnits);
    CheckWidth(entry.destination, component::kDestinationUnits);
    if (entry.action != component::kActionNothing) total += entry.length;
  }
  if (total != list.total_length) __builtin_trap();
  for (const std::u16string& message : list.wait_messages) CheckWidth(message, component::kMessageUnits);
  for (const std::u16string& message : list.other_messages) CheckWidth(message, component::kMessageUnits);
  component::ComponentQuestion(list);
  return 0;
}
