// The sample catalog's removal tool: a harmless program that only leaves
// a note beside itself ("<its name>.ran", one line per run), so that a test
// can tell that it was started, and ends.
#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int) {
  wchar_t path[MAX_PATH + 8] = {};
  const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
  if (length == 0 || length >= MAX_PATH) return 1;
  lstrcatW(path, L".ran");
  HANDLE note = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (note == INVALID_HANDLE_VALUE) return 1;
  const char line[] = "ran\r\n";
  DWORD written = 0;
  const BOOL ok = WriteFile(note, line, sizeof line - 1, &written, nullptr);
  CloseHandle(note);
  return ok && written == sizeof line - 1 ? 0 : 1;
}
