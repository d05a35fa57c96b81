// The device clock in a device: a set age is what the tick count gives.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/clock/device_clock.h"

namespace {

TEST(DeviceClockWinTest, TheTickCountIsTheDevicesAge) {
  if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
  DeleteFileW(kDeviceClockPath);
  const DWORD host = GetTickCount();
  EXPECT_LT(DeviceTickCount() - host, 60000u) << "without a clock file the machine's tick count stands in";
  for (DWORD age : {60000u, 101000u, 5u}) {
    ASSERT_TRUE(SetDeviceAge(age));
    const DWORD ticks = DeviceTickCount();
    EXPECT_GE(ticks, age);
    EXPECT_LT(ticks, age + 60000) << age;
  }
  DeleteFileW(kDeviceClockPath);
}

}  // namespace
