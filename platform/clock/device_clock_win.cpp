/*
 * Derives the tick count from the wall clock and the start time kept in the clock file.
 * DeviceTickCount reads the file afresh each time, so a start written by SetDeviceAge, even in
 * another process, counts from the next call on.
 */
#include <cstdio>
#include <string>

#include "platform/clock/device_clock.h"

namespace {

constexpr DWORD kClockFileMaxBytes = 64;
constexpr uint64_t kUnixEpochAsFileTime = 116444736000000000ull;

uint64_t WallClockMs() {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  const uint64_t ticks = (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  // FILETIME counts 100 ns units, 10000 to the millisecond; a clock set before 1970 gives 0
  // instead of wrapping round.
  return ticks < kUnixEpochAsFileTime ? 0 : (ticks - kUnixEpochAsFileTime) / 10000;
}

bool ReadStart(uint64_t* start_ms) {
  HANDLE file = CreateFileW(kDeviceClockPath, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char text[kClockFileMaxBytes];
  DWORD read = 0;
  const BOOL ok = ReadFile(file, text, sizeof text, &read, nullptr);
  CloseHandle(file);
  // A read that fills the whole buffer is refused, since a longer file would yield a number cut
  // short.
  return ok && read < sizeof text && device_clock::ParseStart(std::string_view(text, read), start_ms);
}

}  // namespace

DWORD DeviceTickCount() {
  uint64_t start = 0;
  if (!ReadStart(&start)) return GetTickCount();
  return device_clock::AgeMs(start, WallClockMs());
}

bool SetDeviceAge(DWORD age_ms) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%llu\n", static_cast<unsigned long long>(WallClockMs() - age_ms));
  HANDLE file = CreateFileW(kDeviceClockPath, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text, static_cast<DWORD>(n), &written, nullptr);
  CloseHandle(file);
  return ok && written == static_cast<DWORD>(n);
}
