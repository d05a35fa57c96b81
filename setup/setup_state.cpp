/*
 * Holds the one state object the hooks and dialogs share and reads strings, registry values and
 * folders for them. SetModule has to store the module before the first string is loaded;
 * OpenProductKey depends on this too, since its path is a string resource. Failed lookups come
 * back as empty strings or a null key.
 */
#include "setup/setup_state.h"

#include "platform/aygshell/shortcuts.h"
#include "setup/setup_ids.h"

namespace halvex::setup {

// Created at the first call and kept until the library is unloaded, so values survive from one
// hook to the next.
SetupState& State() {
  static SetupState state;
  return state;
}

std::wstring SetupString(UINT id) {
  wchar_t text[512];
  const int length = LoadStringW(State().module, id, text, 512);
  return length > 0 ? std::wstring(text, static_cast<size_t>(length)) : std::wstring();
}

HKEY OpenProductKey() {
  std::wstring path = SetupString(IDS_PRODUCT_KEY);
  // The handset's registry takes "\Software\..." relative to the root; the
  // desktop registry wants the name without the leading separator.
  while (!path.empty() && path[0] == L'\\') path.erase(0, 1);
  if (path.empty()) return nullptr;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) return nullptr;
  return key;
}

std::wstring ReadPathValue(HKEY key, const wchar_t* name) {
  wchar_t value[129] = L"";
  // 256 bytes are 128 characters; the array's 129th is kept for the terminator.
  DWORD size = 256;
  DWORD type = 0;
  if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
      type != REG_SZ)
    return std::wstring();
  // Registry text may lack its terminator. A size of 10 bytes puts one at index 5, a full 256
  // bytes at index 128.
  value[size / sizeof(wchar_t) < 128 ? size / sizeof(wchar_t) : 128] = 0;
  return value;
}

std::wstring StartupShortcut() {
  wchar_t folder[MAX_PATH] = L"";
  if (!SHGetSpecialFolderPath(nullptr, folder, CSIDL_STARTUP, FALSE)) return std::wstring();
  return std::wstring(folder) + kShortcutName;
}

void CloseMessagingWindow() {
  // SendMessageW returns only after the window has handled the close.
  if (HWND messaging = FindWindowW(kMessagingClass, kMessagingTitle)) SendMessageW(messaging, WM_CLOSE, 0, 0);
}

}  // namespace halvex::setup
