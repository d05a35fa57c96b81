/*
 * Finds the installed program through the registry and starts it once its file can be seen.
 * RunCardwake looks up the path once and gives up without one; after that, LaunchWhenPresent
 * repeats the file check and the start until both succeed. Only the file and the start are
 * retried, not the registry lookup.
 */
#include "cardwake/launcher.h"

#include <cwchar>

namespace halvex::cardwake {
namespace {

constexpr wchar_t kProductKey[] = L"Software\\Halvex\\Anti-Virus";
constexpr DWORD kInheritCallerPriority = 0x00020000;

bool FileIsThere(const std::wstring& path) {
  WIN32_FIND_DATAW found;
  HANDLE find = FindFirstFileW(path.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  return true;
}

bool Start(const std::wstring& program) {
  // No startup information of our own: the defaults (the desktop API wants
  // the structure even so).
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, kInheritCallerPriority, nullptr, nullptr,
                      &startup, &process))
    return false;
  // Closing the handles does not end the new process; it only gives up this program's hold on it.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace

std::wstring ProgramPathFromRegistry() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kProductKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::wstring();
  wchar_t folder[257] = L"";
  // In bytes: 256 of the buffer's 257 units, leaving one for the terminator.
  DWORD size = 512;
  DWORD type = 0;
  const LONG read = RegQueryValueExW(key, L"AppFullPath", nullptr, &type, reinterpret_cast<BYTE*>(folder), &size);
  RegCloseKey(key);
  if (read != ERROR_SUCCESS || type != REG_SZ) return std::wstring();
  // A registry text may lack its terminator. 20 bytes put it at index 10, a full 512 at index 256.
  folder[size / sizeof(wchar_t) < 256 ? size / sizeof(wchar_t) : 256] = 0;
  if (!folder[0]) return std::wstring();
  wchar_t program[300];
  swprintf(program, 300, L"%ls%ls", folder, L"\\HalvexPPC.exe");
  return program;
}

void LaunchWhenPresent(const std::wstring& program, const LauncherTiming& timing) {
  Sleep(timing.first_wait_ms);
  while (!(FileIsThere(program) && Start(program))) Sleep(timing.retry_pause_ms);
}

int RunCardwake() {
  const std::wstring program = ProgramPathFromRegistry();
  if (program.empty()) return 1;
  LaunchWhenPresent(program, LauncherTiming());
  return 0;
}

}  // namespace halvex::cardwake
