// The program's one event log and the function every writer goes through.
#pragma once

#include <cstdint>

#include "app/log/log_store.h"
#include "app/log/operations.h"

// The shared log of the process.
CLog& EventLog();

// Stamps the record with the current local time and adds it to the shared
// log. Nothing is reported when the write fails.
void WriteLog(int code, const char16_t* text);

// Logs an operation with its own name as the text.
void WriteLogOperation(LogOperation code);

#ifdef _WIN32
inline void WriteLog(int code, const wchar_t* text) { WriteLog(code, reinterpret_cast<const char16_t*>(text)); }
#endif
