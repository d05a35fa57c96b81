/*
 * Checks the stamp text in two ways: fixed times against exact strings, and the current time by
 * shape alone, since its digits change on each run.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/log/time_stamp.h"

namespace {

TEST(TimeStamp, FormatsDateAndTwentyFourHourTime) {
  struct Case {
    LocalTime time;
    const char16_t* stamp;
  } cases[] = {
      {{2007, 12, 21, 13, 5, 9}, u"2007-12-21 13:05:09"},
      {{2010, 1, 2, 0, 0, 0}, u"2010-01-02 00:00:00"},
      {{1999, 7, 31, 23, 59, 58}, u"1999-07-31 23:59:58"},
  };
  for (const Case& c : cases) {
    char16_t out[kTimeStampUnits] = {};
    FormatTimeStamp(c.time, out);
    EXPECT_EQ(std::u16string(out), c.stamp);
  }
}

TEST(TimeStamp, CurrentStampHasTheRecordShape) {
  char16_t out[kTimeStampUnits] = {};
  GetTimeStamp(out);
  const std::u16string stamp(out);
  ASSERT_EQ(stamp.size(), 19u);
  for (size_t i = 0; i < stamp.size(); ++i) {
    // Positions 4 and 7 are dashes, 10 a space, 13 and 16 colons; 0 marks a position that must
    // hold a digit.
    const char16_t expected = i == 4 || i == 7 ? u'-' : i == 10 ? u' ' : i == 13 || i == 16 ? u':' : 0;
    if (expected)
      EXPECT_EQ(stamp[i], expected) << i;
    else
      EXPECT_TRUE(stamp[i] >= u'0' && stamp[i] <= u'9') << i;
  }
  // Comparison goes unit by unit, so a leading '2' against '0' already decides it.
  EXPECT_GT(stamp, std::u16string(u"0000000000 00000000")) << "sorts above the End Mark";
}

}  // namespace
