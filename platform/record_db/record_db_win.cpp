/*
 * Formats the current local time as text whose alphabetical order is also the order of time.
 */
#include <windows.h>

#include "platform/record_db/record_db.h"

namespace record_db {

std::string LocalTimeText() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  char text[24];
  wsprintfA(text, "%04u-%02u-%02u %02u:%02u:%02u", now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute,
            now.wSecond);
  return text;
}

}  // namespace record_db
