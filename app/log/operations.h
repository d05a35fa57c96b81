// The operation codes of the event log and the names the log shows for them.
#pragma once

#include <cstddef>
#include <cstdint>

enum LogOperation : uint16_t {
  kLogUnknownOperation = 100,
  kLogStartProgram = 101,
  kLogExitProgram = 102,
  kLogVirusScan = 103,
  kLogVirusDetected = 104,
  kLogClearAllLogs = 105,
  kLogChangeSettings = 106,
  kLogDeleteSucceeded = 107,
  kLogDeleteFailed = 108,
  kLogRepairSucceeded = 109,
  kLogRepairFailed = 110,
  kLogUpdateSucceeded = 111,
  kLogUpdateFailed = 112,
  kLogFeedbackSucceeded = 115,
  kLogFeedbackFailed = 116,
  kLogDownloadSucceeded = 123,
};

constexpr uint16_t kFirstLogOperation = 100;
constexpr size_t kLogOperationCount = 24;
constexpr size_t kLogOperationNameUnits = 128;

// The name of an operation code. Codes outside 100 to 123, and the reserved
// codes that carry no name, read as code 100 ("Unknown operation").
const char16_t* LogOperationName(uint32_t code);
