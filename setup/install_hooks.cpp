// Install_Init and Install_Exit: the agreement before the files are copied;
// afterwards the install folder, the shortcuts (through the launcher when
// the program lives outside main memory), the partner file, a fresh start
// of the messaging application and the offer to start the program.
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/aygshell/shortcuts.h"
#include "setup/dialogs.h"
#include "setup/hooks.h"
#include "setup/processes.h"
#include "setup/setup_ids.h"
#include "setup/setup_state.h"

namespace halvex::setup {
namespace {

bool InMainMemory(const std::wstring& folder) { return _wcsicmp(folder.c_str(), kDefaultInstallFolder) == 0; }

void CopyReplacing(const std::wstring& from, const std::wstring& to) {
  if (!to.empty()) CopyFileW(from.c_str(), to.c_str(), FALSE);
}

// Sets "AppFullPath", makes the shortcuts and returns the program menu's
// shortcut path P.
void MakeShortcuts(HKEY key, const std::wstring& folder) {
  RegSetValueExW(key, L"AppFullPath", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                 static_cast<DWORD>((folder.size() + 1) * sizeof(wchar_t)));
  const std::wstring shortcut = folder + kShortcutName;
  const std::wstring program = L"\"" + folder + L"\\HalvexPPC.exe\"";
  SHCreateShortcut(shortcut.c_str(), program.c_str());
  const std::wstring program_menu = ReadPathValue(key, L"WMProgramPath");
  const std::wstring menu_shortcut = program_menu.empty() ? std::wstring() : program_menu + kShortcutName;
  RegCloseKey(key);

  if (!InMainMemory(folder)) {
    // At boot a storage card may not be mounted yet: the menu and startup
    // entries run the launcher in main memory, which waits for the program.
    CopyFileW((folder + L"\\Cardwake.exe").c_str(), kLauncherCopy, FALSE);
    SHCreateShortcut(shortcut.c_str(), kLauncherCopy);
  }
  CopyReplacing(shortcut, StartupShortcut());
  CopyReplacing(shortcut, menu_shortcut);
}

void WritePartnerFile(const std::wstring& folder) {
  const std::wstring path = folder + L"\\HalvexConfig\\HalvexPartner.ini";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  char digits[16];
  const int length = snprintf(digits, sizeof digits, "%lu", static_cast<unsigned long>(State().partner_number));
  DWORD written = 0;
  WriteFile(file, digits, static_cast<DWORD>(length), &written, nullptr);
  CloseHandle(file);
}

void OfferToStart(HWND parent, const std::wstring& folder) {
  const std::wstring text = SetupString(IDS_START_QUESTION);
  const std::wstring caption = SetupString(IDS_START_CAPTION);
  if (MessageBoxW(parent, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONINFORMATION) != IDYES) return;
  std::wstring program = folder + L"\\HalvexPPC.exe";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (CreateProcessW(program.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
}

}  // namespace

void SetModule(HINSTANCE module) { State().module = module; }

codeINSTALL_INIT InstallInit(HWND parent, BOOL, BOOL, LPCWSTR) {
  Sleep(100);
  CloseMessagingWindow();
  State().partner_number = kPartnerNumber;
  return ShowAgreement(parent) ? codeINSTALL_INIT_CONTINUE : codeINSTALL_INIT_CANCEL;
}

codeINSTALL_EXIT InstallExit(HWND parent, LPCWSTR install_dir) {
  const std::wstring folder = install_dir ? install_dir : L"";
  if (HKEY key = OpenProductKey()) MakeShortcuts(key, folder);
  WritePartnerFile(folder);
  // The messaging application loads the inbox rules when it starts.
  StopProcess(L"tmail.exe");
  OfferToStart(parent, folder);
  return codeINSTALL_EXIT_DONE;
}

}  // namespace halvex::setup
