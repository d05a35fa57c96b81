// Small services of the handset that the service library shares: the SMS
// service centre, free storage and memory, the date and time texts, and
// registry keys.
#pragma once

#include <windows.h>

namespace wirelet {

constexpr size_t kSmsCenterUnits = 256;
constexpr size_t kTimeTextUnits = 30;

// The SMS service centre's number (at most kSmsCenterUnits units with the
// terminator); an empty text when the handset cannot tell it.
void GetSmsCenter(wchar_t* number);

// Free bytes of the object store and free program memory, as the handset's
// 32-bit figures ("\Windows\Handset.ini" [Memory] when set there, else the
// machine's own, cut to 32 bits).
DWORD GetFreeStorage();
DWORD GetFreeMemory();

// The local time "hh':'mm':'ss" (24-hour) and date "yyyy'-'MM'-'dd" in the
// system's default locale. Both buffers must hold kTimeTextUnits units;
// smaller ones fail and nothing is written.
bool FormatNow(wchar_t* time_text, size_t time_units, wchar_t* date_text, size_t date_units);

// One registry key, closed (and flushed) by Close or the destructor.
class CRegHandler {
 public:
  CRegHandler() = default;
  virtual ~CRegHandler();
  CRegHandler(const CRegHandler&) = delete;
  CRegHandler& operator=(const CRegHandler&) = delete;

  // Opens the key, creating it when it is missing.
  bool Open(HKEY root, const wchar_t* path);
  void Close();
  // size: bytes of the buffer in, bytes of the value out.
  bool QueryValue(const wchar_t* name, void* buffer, DWORD* size);
  // size: units of the buffer in, units of the name out.
  bool EnumKey(DWORD index, wchar_t* name, DWORD* size);

 private:
  HKEY root_ = nullptr;
  HKEY key_ = nullptr;
};

}  // namespace wirelet
