/*
 * Cuts a value out of a text with two forward searches, and fills found only after both have
 * succeeded.
 */
#include "shared/messages/find_field.h"

namespace halvex {

bool FindField(std::u16string_view text, std::u16string_view start_key, std::u16string_view end_key,
               size_t start, FoundField* found) {
  if (start >= text.size() || end_key.empty()) return false;
  const size_t key_at = text.find(start_key, start);
  if (key_at == std::u16string_view::npos) return false;
  const size_t value_at = key_at + start_key.size();
  const size_t end_at = text.find(end_key, value_at);
  if (end_at == std::u16string_view::npos) return false;
  found->value = text.substr(value_at, end_at - value_at);
  // In "A: x\r\n" the end key starts at 4, so this gives 4 + 2 - 1 = 5.
  found->end_position = end_at + end_key.size() - 1;
  return true;
}

}  // namespace halvex
