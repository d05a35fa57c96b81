// Time stamps of log records: "yyyy-MM-dd hh:mm:ss" on the 24-hour clock,
// local time, 19 characters.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr size_t kTimeStampUnits = 20;  // 19 characters and the NUL

struct LocalTime {
  uint16_t year, month, day, hour, minute, second;
};

// Formats a local time as a stamp into out (kTimeStampUnits units).
void FormatTimeStamp(const LocalTime& time, char16_t* out);

// The stamp of the current local time.
void GetTimeStamp(char16_t* out);
