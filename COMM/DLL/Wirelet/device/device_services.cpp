/*
 * Answers small questions about the handset and wraps one registry key. The storage and memory
 * figures come from the handset file when it holds a usable number, and from Win32 calls
 * otherwise; both paths end in Cut32. CRegHandler holds one key at a time: Open must succeed
 * before QueryValue or EnumKey can return anything.
 */
#include "COMM/DLL/Wirelet/device/device_services.h"

#include <cstdlib>
#include <cwchar>
#include <string>

#include "platform/sms/sms.h"
#include "platform/tapi/handset_file.h"

namespace wirelet {

namespace {

constexpr unsigned long long kMax32 = 0xFFFFFFFFull;

// Larger values stop at the maximum instead of wrapping: 4294967296 becomes 4294967295, where a
// plain cast would give 0.
DWORD Cut32(unsigned long long value) { return value > kMax32 ? static_cast<DWORD>(kMax32) : static_cast<DWORD>(value); }

// A [Memory] figure of the handset file, when it gives one.
bool HandsetMemoryFigure(const char* key, DWORD* value) {
  const std::vector<handset::Section> sections = handset::ReadHandsetFile();
  const std::vector<const handset::Section*> memory = handset::SectionsNamed(sections, "Memory");
  const std::string* text = memory.empty() ? nullptr : memory.front()->Find(key);
  // Ten digits can't overflow n, and they cover the whole 32-bit range. "5000000000" is accepted
  // and cut to 4294967295; eleven digits are refused, leading zeros included.
  if (!text || text->empty() || text->size() > 10) return false;
  unsigned long long n = 0;
  for (char c : *text) {
    // A sign, blank or unit letter refuses the whole figure, and the caller falls back to the
    // system's own.
    if (c < '0' || c > '9') return false;
    n = n * 10 + static_cast<unsigned>(c - '0');
  }
  *value = Cut32(n);
  return true;
}

}  // namespace

void GetSmsCenter(wchar_t* number) {
  // Cleared first, so each failure below leaves an empty text.
  number[0] = 0;
  SMS_HANDLE sms = nullptr;
  if (FAILED(SmsOpen(SMS_MSGTYPE_TEXT, SMS_MODE_SEND, &sms, nullptr))) return;
  SMS_ADDRESS address = {};
  if (SUCCEEDED(SmsGetSMSC(&address))) {
    // Ends the address inside its own array, so the copy below can't read past it.
    address.ptsAddress[SMS_MAX_ADDRESS_LENGTH - 1] = 0;
    wcsncpy(number, address.ptsAddress, kSmsCenterUnits - 1);
    number[kSmsCenterUnits - 1] = 0;
  }
  SmsClose(sms);
}

DWORD GetFreeStorage() {
  DWORD figure = 0;
  if (HandsetMemoryFigure("FreeStorage", &figure)) return figure;
  ULARGE_INTEGER available = {};
  if (!GetDiskFreeSpaceExW(L"\\", &available, nullptr, nullptr)) return 0;
  return Cut32(available.QuadPart);
}

DWORD GetFreeMemory() {
  DWORD figure = 0;
  if (HandsetMemoryFigure("FreeMemory", &figure)) return figure;
  MEMORYSTATUSEX status = {};
  // GlobalMemoryStatusEx fails unless the length is set beforehand.
  status.dwLength = sizeof status;
  if (!GlobalMemoryStatusEx(&status)) return 0;
  return Cut32(status.ullAvailPhys);
}

bool FormatNow(wchar_t* time_text, size_t time_units, wchar_t* date_text, size_t date_units) {
  if (!time_text || !date_text || time_units < kTimeTextUnits || date_units < kTimeTextUnits) return false;
  // Both texts are made in local buffers first, so a date that fails doesn't leave the caller with
  // a new time alone.
  wchar_t time_buffer[kTimeTextUnits], date_buffer[kTimeTextUnits];
  if (!GetTimeFormatW(LOCALE_SYSTEM_DEFAULT, TIME_FORCE24HOURFORMAT, nullptr, L"hh':'mm':'ss", time_buffer,
                      kTimeTextUnits) ||
      !GetDateFormatW(LOCALE_SYSTEM_DEFAULT, 0, nullptr, L"yyyy'-'MM'-'dd", date_buffer, kTimeTextUnits)) {
    return false;
  }
  wcscpy(time_text, time_buffer);
  wcscpy(date_text, date_buffer);
  return true;
}

CRegHandler::~CRegHandler() { Close(); }

bool CRegHandler::Open(HKEY root, const wchar_t* path) {
  // The key held before is given up first, so a failed Open leaves no key at all.
  Close();
  if (RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) {
    HKEY created = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExW(root, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, &disposition) !=
        ERROR_SUCCESS) {
      key_ = nullptr;
      return false;
    }
    RegCloseKey(created);
    if (RegOpenKeyExW(root, path, 0, KEY_ALL_ACCESS, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      return false;
    }
  }
  root_ = root;
  return true;
}

void CRegHandler::Close() {
  if (key_) {
    RegFlushKey(key_);
    RegCloseKey(key_);
    key_ = nullptr;
  }
  root_ = nullptr;
}

bool CRegHandler::QueryValue(const wchar_t* name, void* buffer, DWORD* size) {
  if (!key_ || !size) return false;
  DWORD type = 0;
  // The value's type is not passed back, so the caller must know what kind of data the name holds.
  return RegQueryValueExW(key_, name, nullptr, &type, static_cast<BYTE*>(buffer), size) == ERROR_SUCCESS;
}

bool CRegHandler::EnumKey(DWORD index, wchar_t* name, DWORD* size) {
  if (!key_ || !name || !size) return false;
  return RegEnumKeyExW(key_, index, name, size, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

}  // namespace wirelet
