// The portable stamp format; the Win32 tree formats with the platform's
// date and time pictures instead (time_stamp_win.cpp).
#include "app/log/time_stamp.h"

#include <cstdio>
#include <ctime>

namespace {

// Widens ASCII one character at a time and stops one unit early to leave room for the NUL: 20
// units take at most 19 characters. units must be at least 1.
void WriteAscii(const char* text, char16_t* out, size_t units) {
  size_t i = 0;
  for (; text[i] && i + 1 < units; ++i) out[i] = static_cast<char16_t>(text[i]);
  out[i] = 0;
}

}  // namespace

void FormatTimeStamp(const LocalTime& t, char16_t* out) {
  char text[64];
  // The remainders keep each field within its printed width, so the stamp stays 19 characters
  // long; a year of 12007 prints as 2007.
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.year % 10000u, t.month % 100u, t.day % 100u,
                t.hour % 100u, t.minute % 100u, t.second % 100u);
  WriteAscii(text, out, kTimeStampUnits);
}

void GetTimeStamp(char16_t* out) {
  const std::time_t now = std::time(nullptr);
  std::tm local = {};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0, so 107 and 11 become 2007 and 12.
  const LocalTime t = {static_cast<uint16_t>(local.tm_year + 1900), static_cast<uint16_t>(local.tm_mon + 1),
                       static_cast<uint16_t>(local.tm_mday),        static_cast<uint16_t>(local.tm_hour),
                       static_cast<uint16_t>(local.tm_min),         static_cast<uint16_t>(local.tm_sec)};
  FormatTimeStamp(t, out);
}
