/*
 * Pins down how texts are cut to a field width and how decimal numbers are read from them. The
 * cutting cases move the width around the text's length and across a surrogate pair, and the
 * buffer form is also checked for what it leaves unwritten. Each number text goes to both the
 * signed and the unsigned reader, so one row shows where their limits and their handling of a
 * minus sign differ.
 */
#include "shared/messages/text_cut.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using halvex::CopyCut;
using halvex::CutToWidth;

TEST(CutToWidth, KeepsRoomForTheTerminatorAndNeverSplitsAPair) {
  EXPECT_EQ(CutToWidth(u"abcdef", 4), u"abc");
  EXPECT_EQ(CutToWidth(u"abc", 4), u"abc");
  EXPECT_EQ(CutToWidth(u"abcd", 4), u"abc");
  EXPECT_EQ(CutToWidth(u"abc", 1), u"");
  EXPECT_EQ(CutToWidth(u"abc", 0), u"");
  // U+1F600 is D83D DE00: a cut after the high half drops it.
  EXPECT_EQ(CutToWidth(u"ab\U0001F600", 4), u"ab");
  // Two letters and the pair are 4 units, so 5 is the smallest width that keeps them all.
  EXPECT_EQ(CutToWidth(u"ab\U0001F600", 5), u"ab\U0001F600");
  EXPECT_EQ(CutToWidth(u"a\U0001F600", 4), u"a\U0001F600");
}

TEST(CopyCut, TerminatesAndLeavesTheRestOfTheBufferAlone) {
  char16_t buffer[6];
  for (auto& unit : buffer) unit = u'#';
  EXPECT_EQ(CopyCut(u"abcdefgh", buffer, 4), 3u);
  EXPECT_EQ(std::u16string(buffer), u"abc");
  EXPECT_EQ(buffer[4], u'#');
  EXPECT_EQ(CopyCut(u"xyz", buffer, 0), 0u);
  // Still the 'a' of the first copy: width 0 writes nothing, not even a terminator.
  EXPECT_EQ(buffer[0], u'a');
  EXPECT_EQ(CopyCut(u"", buffer, 6), 0u);
  EXPECT_EQ(buffer[0], 0);
}

TEST(ParseDecimal, ReadsTheLeadingNumberLikeStrtol) {
  struct Case {
    const char16_t* text;
    int32_t value32;
    uint64_t value64;
  };
  const Case cases[] = {
      {u"11", 11, 11},
      {u"  \t27\r\n", 27, 27},
      {u"+5x", 5, 5},
      {u"-3", -3, 0},
      {u"", 0, 0},
      {u"abc", 0, 0},
      {u"12ab34", 12, 12},
      {u"2147483647", 2147483647, 2147483647},
      {u"2147483648", std::numeric_limits<int32_t>::max(), 2147483648u},
      {u"-2147483648", std::numeric_limits<int32_t>::min(), 0},
      {u"-99999999999", std::numeric_limits<int32_t>::min(), 0},
      {u"18446744073709551615", std::numeric_limits<int32_t>::max(), std::numeric_limits<uint64_t>::max()},
      {u"99999999999999999999", std::numeric_limits<int32_t>::max(), std::numeric_limits<uint64_t>::max()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(halvex::ParseDecimal32(c.text), c.value32);
    EXPECT_EQ(halvex::ParseUnsignedDecimal(c.text), c.value64);
  }
}

}  // namespace
