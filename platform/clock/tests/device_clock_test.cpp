/*
 * Checks the clock's parsing and age arithmetic on fixed values, without a clock file or a device.
 */
#include <gtest/gtest.h>

#include "platform/clock/device_clock.h"

namespace {

TEST(DeviceClockTest, ClockFileTexts) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t start;
  } cases[] = {
      {"1766066400000\n", true, 1766066400000ull},
      {" 42 \r\n", true, 42},
      {"0", true, 0},
      {"", false, 0},
      {"\n", false, 0},
      {"12a", false, 0},
      {"-5", false, 0},
      {"1234567890123456789", false, 0},
  };
  for (const Case& c : cases) {
    // 99 is a marker: a refused text must leave the caller's value untouched.
    uint64_t start = 99;
    EXPECT_EQ(device_clock::ParseStart(c.text, &start), c.ok) << c.text;
    EXPECT_EQ(start, c.ok ? c.start : 99u) << c.text;
  }
}

TEST(DeviceClockTest, AgeCountsFromTheStartAndWrapsLikeATickCount) {
  EXPECT_EQ(device_clock::AgeMs(1000, 101000), 100000u);
  EXPECT_EQ(device_clock::AgeMs(5000, 4000), 0u) << "a start in the future";
  // 2^32 + 7 ms keeps only its low 32 bits, so the age starts over at 7.
  EXPECT_EQ(device_clock::AgeMs(0, (1ull << 32) + 7), 7u);
}

}  // namespace
