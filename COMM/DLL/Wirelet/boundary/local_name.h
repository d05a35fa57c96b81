// The local name a server-given file name is stored under: nothing the
// server sends may place a download outside its folder.
#pragma once

#include <string>
#include <string_view>

namespace wirelet {

// The part after the last "\", "/" or ":" (so a drive or a path is gone).
// False, and name cleared, when that part is empty, "." or "..", holds a
// control character, or is longer than max_units - 1 characters.
bool PlainLocalName(std::u16string_view server_name, size_t max_units, std::u16string* name);

// True when text is already a plain file name (PlainLocalName would keep
// it whole).
bool IsPlainFileName(std::u16string_view text, size_t max_units);

}  // namespace wirelet
