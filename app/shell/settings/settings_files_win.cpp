// The settings files of the program folder, and the time conversions of
// the mirror.
#include <cwchar>
#include <mutex>

#include "app/shell/settings/settings_store.h"
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"

SettingsMirror g_settings;

namespace {

// Joins folder and name without adding a separator, so the folder text must already end in one.
// The path is emptied first and stays an empty string on failure.
bool ProgramFolderFile(const wchar_t* name, wchar_t* path) {
  wchar_t folder[kProgramPathMax];
  path[0] = 0;
  if (GetProgramFolder(folder) <= 0) return false;
  // Equality is refused too, because the terminator needs a unit: with MAX_PATH at 260,
  // "Config.dat" (10 units) fits behind a folder of at most 249.
  if (wcslen(folder) + wcslen(name) >= MAX_PATH) return false;
  wcscpy(path, folder);
  wcscat(path, name);
  return true;
}

}  // namespace

bool GetSettingsPath(wchar_t* path) { return ProgramFolderFile(L"Config.dat", path); }

bool GetConnectionChoicePath(wchar_t* path) { return ProgramFolderFile(L"HXConfig.dat", path); }

bool ReadConnectionChoice(ConnectionEntry* entry) {
  wchar_t path[MAX_PATH];
  return GetConnectionChoicePath(path) && ReadConnectionFile(AsU16(path), entry);
}

bool WriteConnectionChoice(const ConnectionEntry& entry) {
  wchar_t path[MAX_PATH];
  return GetConnectionChoicePath(path) && WriteConnectionFile(AsU16(path), entry);
}

// The weekday stays zero as well; it is not worked out from the date.
SYSTEMTIME ScheduleToSystemTime(const ScheduleTime& time) {
  SYSTEMTIME st = {};
  st.wYear = time.year;
  st.wMonth = time.month;
  st.wDay = time.day;
  st.wHour = time.hour;
  st.wMinute = time.minute;
  return st;
}

// Seconds, milliseconds and weekday are dropped, so 16:20:45 becomes 16:20.
ScheduleTime SystemTimeToSchedule(const SYSTEMTIME& st) {
  ScheduleTime time;
  time.year = st.wYear;
  time.month = st.wMonth;
  time.day = st.wDay;
  time.hour = st.wHour;
  time.minute = st.wMinute;
  return time;
}
