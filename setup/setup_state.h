// What the setup library keeps between the installer's calls, and the
// small helpers every hook uses.
#pragma once

#include <windows.h>

#include <string>

namespace halvex::setup {

constexpr DWORD kPartnerNumber = 947;
constexpr wchar_t kShortcutName[] = L"\\Halvex Anti-Virus.lnk";
constexpr wchar_t kDefaultInstallFolder[] = L"\\Program Files\\Halvex\\Anti-Virus";
constexpr wchar_t kLauncherCopy[] = L"\\Windows\\Cardwake.exe";
constexpr wchar_t kMessagingClass[] = L"Inbox.MainWnd";
constexpr wchar_t kMessagingTitle[] = L"Messaging";
constexpr UINT kQuitRequest = 0x8001;

struct SetupState {
  HINSTANCE module = nullptr;  // for the library's resources
  DWORD partner_number = 0;
  bool confirmed = false;      // Agree or OK: true; Cancel or close: false
  HWND dialog = nullptr;
  HWND menu_bar = nullptr;
  int animation_step = 4;      // 4 while choosing; 0, 1, 2 while removing
};

SetupState& State();

// One of the library's strings (empty when missing).
std::wstring SetupString(UINT id);

// HKEY_CURRENT_USER's product key (string 1), opened for reading and
// writing; null when it does not exist.
HKEY OpenProductKey();
// A text value of at most 256 bytes; empty when missing.
std::wstring ReadPathValue(HKEY key, const wchar_t* name);

// The platform's startup folder (special folder 7) + kShortcutName.
std::wstring StartupShortcut();

// Sends WM_CLOSE to the messaging application's main window, if it shows.
void CloseMessagingWindow();

}  // namespace halvex::setup
