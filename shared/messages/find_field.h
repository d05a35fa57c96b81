// The text search every reader of service messages and information files
// uses: the value between a start key and an end key.
#pragma once

#include <cstddef>
#include <string_view>

namespace halvex {

struct FoundField {
  std::u16string_view value;  // a view into the searched text
  size_t end_position = 0;    // index of the end key's last character
};

// Looks for start_key at or after start, then for end_key after the end of
// start_key. Found: the text between them and the index of the end key's
// last character (a search for the next field goes on from there plus one).
// Not found: a start at or past the end of the text, a missing start key or
// a missing end key; an empty end key never matches. found is left alone
// then.
bool FindField(std::u16string_view text, std::u16string_view start_key, std::u16string_view end_key,
               size_t start, FoundField* found);

}  // namespace halvex
