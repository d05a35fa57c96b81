/*
 * Sends each write through one process-wide log, built on first use: WriteLog takes the time, then
 * adds the record.
 */
#include "app/log/write_log.h"

#include "app/log/time_stamp.h"

CLog& EventLog() {
  static CLog log;
  return log;
}

void WriteLog(int code, const char16_t* text) {
  char16_t stamp[kTimeStampUnits];
  GetTimeStamp(stamp);
  EventLog().Add(stamp, static_cast<uint16_t>(code), text);
}

void WriteLogOperation(LogOperation code) { WriteLog(code, LogOperationName(code)); }
