#include "app/messaging/recommend/contact_entry.h"

namespace {

// Copies as much of text as fits after `at` units of out, keeping room for
// the terminator; returns the new length.
size_t Append(char16_t* out, size_t units, size_t at, std::u16string_view text) {
  for (size_t i = 0; i < text.size() && at + 1 < units; ++i) out[at++] = text[i];
  out[at] = 0;
  return at;
}

}  // namespace

bool MakeContactEntry(std::u16string_view first_name, std::u16string_view last_name, std::u16string_view mobile,
                      ContactEntry* entry) {
  if (!entry || mobile.empty() || mobile.size() >= kContactNumberUnits) return false;
  const size_t first = Append(entry->name, kContactNameUnits, 0, first_name);
  Append(entry->name, kContactNameUnits, first, last_name);
  Append(entry->number, kContactNumberUnits, 0, mobile);
  entry->selected = 0;
  return true;
}
