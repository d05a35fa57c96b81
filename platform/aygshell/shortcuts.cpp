// Shortcut files and the special folders of the handset shell.
#include "platform/aygshell/shortcuts.h"

#include <cwchar>
#include <string>

namespace {

// Shortcut files are short: a length, "#" and one command line.
constexpr DWORD kMaxShortcutBytes = 16 + 3 * MAX_PATH;

// The first call only measures. With -1 the count includes the terminator, so 1 means an empty
// text and 0 a failed conversion; both give an empty string.
std::string ToUtf8(const wchar_t* text) {
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (bytes <= 1) return std::string();
  std::string out(static_cast<size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, &out[0], bytes, nullptr, nullptr);
  // The second call wrote the terminator into out as well, and this drops it.
  out.resize(static_cast<size_t>(bytes - 1));
  return out;
}

bool ReadSmallFile(LPCWSTR path, std::string* bytes) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One byte more than the limit lets an oversized file show itself: 797 bytes read exceed the 796
  // allowed, so the file is refused and not cut short.
  char buffer[kMaxShortcutBytes + 1];
  DWORD read = 0;
  const bool ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read <= kMaxShortcutBytes;
  CloseHandle(file);
  if (ok) bytes->assign(buffer, read);
  return ok;
}

struct SpecialFolder {
  int id;
  const wchar_t* path;
};

const SpecialFolder kSpecialFolders[] = {
    {CSIDL_PROGRAMS, L"\\Windows\\Start Menu\\Programs"},
    {CSIDL_STARTUP, L"\\Windows\\StartUp"},
    {CSIDL_STARTMENU, L"\\Windows\\Start Menu"},
};

void CreateFolders(const wchar_t* path) {
  std::wstring partial;
  for (const wchar_t* p = path; *p; ++p) {
    // Each backslash creates the prefix before it, for example \Windows, then \Windows\Start Menu;
    // the leading one has no prefix yet. A folder that already exists makes the call fail, which
    // is ignored so that the deeper ones follow.
    if (*p == L'\\' && !partial.empty()) CreateDirectoryW(partial.c_str(), nullptr);
    partial += *p;
  }
  CreateDirectoryW(partial.c_str(), nullptr);
}

}  // namespace

BOOL SHCreateShortcut(LPCWSTR shortcut, LPCWSTR target) {
  if (!shortcut || !target || !*target || wcslen(target) > MAX_PATH) return FALSE;
  // The length counts wchar_t units, not the UTF-8 bytes that follow it.
  const std::string text = std::to_string(wcslen(target)) + "#" + ToUtf8(target);
  HANDLE file = CreateFileW(shortcut, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return FALSE;
  DWORD written = 0;
  const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                  written == text.size();
  const bool closed = CloseHandle(file);
  // A short write or a failed close removes the file, so no partial shortcut stays behind.
  if (!ok || !closed) {
    DeleteFileW(shortcut);
    return FALSE;
  }
  return TRUE;
}

BOOL SHGetShortcutTarget(LPCWSTR shortcut, LPWSTR target, int size) {
  if (!shortcut || !target || size <= 0) return FALSE;
  std::string bytes;
  if (!ReadSmallFile(shortcut, &bytes)) return FALSE;
  const size_t hash = bytes.find('#');
  // The length field must be one to four characters; hash is also its size.
  if (hash == 0 || hash == std::string::npos || hash > 4) return FALSE;
  for (size_t i = 0; i < hash; ++i)
    if (bytes[i] < '0' || bytes[i] > '9') return FALSE;
  // The text after "#" is the target; a line end some tools add is not part
  // of it. The length field is informative: the target is what follows.
  std::string text = bytes.substr(hash + 1);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return FALSE;
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                        nullptr, 0);
  // units excludes the terminator because the source length was given, so a buffer of exactly
  // units is one too small. Invalid UTF-8 yields 0 and ends here, before target is written.
  if (units <= 0 || units >= size) return FALSE;
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), target, units);
  target[units] = 0;
  return TRUE;
}

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL create) {
  if (!path) return FALSE;
  for (const SpecialFolder& entry : kSpecialFolders) {
    if (entry.id != folder) continue;
    wcscpy(path, entry.path);
    if (create) CreateFolders(entry.path);
    return TRUE;
  }
  return FALSE;
}
