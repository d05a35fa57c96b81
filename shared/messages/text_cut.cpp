/*
 * Cuts UTF-16 texts to fixed-width fields and reads decimal numbers from their start. Both cutting
 * functions take their length from one helper, so the string form and the buffer form agree. Both
 * number readers skip to the digits and then add them up in 64 bits, towards a limit that each
 * reader chooses.
 */
#include "shared/messages/text_cut.h"

#include <limits>

namespace halvex {
namespace {

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

size_t CutLength(std::u16string_view text, size_t width) {
  if (width == 0) return 0;
  size_t length = text.size() < width - 1 ? text.size() : width - 1;
  // Only a real cut drops a high half; a text that fits is kept as it is. With "ab" and U+1F600 at
  // width 4, length 3 ends on D83D and becomes 2.
  if (length < text.size() && length > 0 && IsHighSurrogate(text[length - 1])) --length;
  return length;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Skips blanks and reads a sign; returns the index of the first digit.
size_t SkipToDigits(std::u16string_view text, bool* negative) {
  size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  *negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
    *negative = text[i] == u'-';
    ++i;
  }
  return i;
}

// The digits from i on, stopping at limit.
uint64_t ReadDigits(std::u16string_view text, size_t i, uint64_t limit) {
  uint64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    const uint64_t digit = text[i] - u'0';
    // Tests before multiplying, so value cannot wrap. With limit 2147483647, 214748364 may be
    // followed by 7 but not by 8.
    if (value > (limit - digit) / 10) return limit;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

std::u16string CutToWidth(std::u16string_view text, size_t width) {
  return std::u16string(text.substr(0, CutLength(text, width)));
}

size_t CopyCut(std::u16string_view text, char16_t* buffer, size_t width) {
  if (width == 0) return 0;
  const size_t length = CutLength(text, width);
  text.copy(buffer, length);
  buffer[length] = 0;
  return length;
}

int32_t ParseDecimal32(std::u16string_view text) {
  bool negative = false;
  const size_t first = SkipToDigits(text, &negative);
  const uint64_t limit = negative ? uint64_t{1} << 31 : std::numeric_limits<int32_t>::max();
  const uint64_t value = ReadDigits(text, first, limit);
  // Negated in 64 bits, because 2^31 does not fit an int32_t until it is negative.
  return negative ? static_cast<int32_t>(-static_cast<int64_t>(value)) : static_cast<int32_t>(value);
}

uint64_t ParseUnsignedDecimal(std::u16string_view text) {
  bool negative = false;
  const size_t first = SkipToDigits(text, &negative);
  if (negative) return 0;
  return ReadDigits(text, first, std::numeric_limits<uint64_t>::max());
}

}  // namespace halvex
