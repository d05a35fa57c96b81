// Feeds arbitrary bytes to the partners/thanks reader as a file's contents
// and checks what the views rely on: every item fits its slot without a NUL,
// there are no more items than the file has room for, and the text box's
// text is the items with their breaks.
#include <cstdint>
#include <string_view>

#include "app/shell/info_list/info_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const halvex::InfoList list = halvex::ParseInfoList(bytes);
  // "<Count>0</Count>" and "<Item></Item>" take 16 and 13 units.
  if (list.items.size() > (size / 2) / 13) __builtin_trap();
  size_t text_units = 0;
  for (const std::u16string& item : list.items) {
    if (item.size() >= halvex::kInfoItemUnits) __builtin_trap();
    if (item.find(u'\0') != std::u16string::npos) __builtin_trap();
    text_units += item.size() + 2;
  }
  if (halvex::InfoListText(list).size() != text_units) __builtin_trap();
  return 0;
}
