/*
 * Decides whether a scan selects a file, cheapest test first: the setting, then the end of the
 * path, then the file's first bytes through the caller's callback.
 */
#include "shared/file_types/file_type_rule.h"

namespace {

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

}  // namespace

bool EndsWithIgnoringCase(std::u16string_view text, std::u16string_view lower_suffix) {
  // Keeps the subtraction below from wrapping when the text is shorter than the suffix.
  if (text.size() < lower_suffix.size()) return false;
  const std::u16string_view tail = text.substr(text.size() - lower_suffix.size());
  for (size_t i = 0; i < tail.size(); ++i)
    if (Lower(tail[i]) != lower_suffix[i]) return false;
  return true;
}

bool HasExecutableSuffix(std::u16string_view path) {
  return EndsWithIgnoringCase(path, u"exe") || EndsWithIgnoringCase(path, u"dll");
}

bool HasCabinetMagic(const uint8_t* head, size_t size) {
  // The null and size tests come first, so no byte is read that the caller did not supply.
  return head && size >= kCabinetMagicBytes && head[0] == 'M' && head[1] == 'S' && head[2] == 'C' && head[3] == 'F';
}

bool FileTypeSelects(uint32_t file_types, std::u16string_view path, ReadFileHead read_head, void* context) {
  if (file_types == kFileTypesAll) return true;
  if (HasExecutableSuffix(path)) return true;
  if (!read_head) return false;
  uint8_t head[kCabinetMagicBytes] = {};
  const size_t n = read_head(context, head);
  // Passing on the count makes a file of fewer than four bytes fail the test.
  return HasCabinetMagic(head, n);
}
