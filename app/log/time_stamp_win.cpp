// Stamps from the platform's date and time pictures, as the handset makes
// them: date "yyyy'-'MM'-'dd", time "hh':'mm':'ss" forced to 24 hours.
#include <windows.h>

#include <cwchar>

#include "app/log/time_stamp.h"
#include "shared/text/utf.h"

namespace {

constexpr LCID kSystemDefaultLocale = 0x0800;
constexpr int kPartUnits = 30;

void FormatSystemTime(const SYSTEMTIME& time, char16_t* out) {
  wchar_t date[kPartUnits] = L"";
  wchar_t clock[kPartUnits] = L"";
  if (!GetDateFormatW(kSystemDefaultLocale, DATE_USE_ALT_CALENDAR, &time, L"yyyy'-'MM'-'dd", date, kPartUnits))
    date[0] = 0;
  if (!GetTimeFormatW(kSystemDefaultLocale, TIME_FORCE24HOURFORMAT, &time, L"hh':'mm':'ss", clock, kPartUnits))
    clock[0] = 0;
  swprintf(AsWide(out), kTimeStampUnits, L"%ls %ls", date, clock);
}

}  // namespace

void FormatTimeStamp(const LocalTime& t, char16_t* out) {
  SYSTEMTIME time = {};
  time.wYear = t.year;
  time.wMonth = t.month;
  time.wDay = t.day;
  time.wHour = t.hour;
  time.wMinute = t.minute;
  time.wSecond = t.second;
  FormatSystemTime(time, out);
}

void GetTimeStamp(char16_t* out) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FormatSystemTime(now, out);
}
