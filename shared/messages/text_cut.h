// Copies of outside texts (server responses, information files, the
// platform) into fields of a fixed width, and the decimal numbers in them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvex {

// text cut to a field of width units with its terminator: at most width - 1
// units, never ending in the first half of a surrogate pair. Width 0 gives
// an empty text.
std::u16string CutToWidth(std::u16string_view text, size_t width);

// The same into a fixed buffer of width units, always NUL-terminated
// (nothing is written when width is 0). Returns the units copied.
size_t CopyCut(std::u16string_view text, char16_t* buffer, size_t width);

// The decimal number at the start of text, as the C library's strtol reads
// it: leading blanks and tabs, an optional sign, then digits up to the first
// other character. No digits give 0; values beyond the type's range stop at
// its limit; the unsigned reading takes a minus sign as 0.
int32_t ParseDecimal32(std::u16string_view text);
uint64_t ParseUnsignedDecimal(std::u16string_view text);

}  // namespace halvex
