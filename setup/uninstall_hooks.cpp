// Uninstall_Init and Uninstall_Exit: the reason, the running parts of the
// system told or made to stop, the data the program made deleted, the
// shortcuts and the launcher copy removed; then a word of thanks.
#include <windows.h>

#include <string>

#include "setup/delete_tree.h"
#include "setup/dialogs.h"
#include "setup/hooks.h"
#include "setup/processes.h"
#include "setup/setup_ids.h"
#include "setup/setup_state.h"

namespace halvex::setup {
namespace {

void StopTheSystem() {
  CloseMessagingWindow();
  // HalvexPPC shuts down in order on the quit request; the send returns
  // once it has.
  if (HWND program = FindWindowW(L"HalvexPPC", L"Halvex Anti-Virus")) SendMessageW(program, kQuitRequest, 0, 0);
  StopProcess(L"Cardwake.exe");
  StopProcess(L"Communication.exe");
}

void DeleteProgramData(const std::wstring& folder) {
  DeleteTree(folder + L"\\HalvexVirusDb");
  DeleteTree(folder + L"\\SpecialKillerDir");
  DeleteFileW((folder + L"\\HXConfig.dat").c_str());
}

void DeleteShortcuts(const std::wstring& folder) {
  HKEY key = OpenProductKey();
  if (!key) return;
  const std::wstring program_menu = ReadPathValue(key, L"WMProgramPath");
  const std::wstring start_menu = ReadPathValue(key, L"WMStartMenuPath");
  if (!program_menu.empty()) DeleteFileW((program_menu + kShortcutName).c_str());
  if (!start_menu.empty()) DeleteFileW((start_menu + kShortcutName).c_str());
  DeleteFileW((folder + kShortcutName).c_str());
  const std::wstring startup = StartupShortcut();
  if (!startup.empty()) DeleteFileW(startup.c_str());
  DeleteFileW(kLauncherCopy);
  RegCloseKey(key);
}

}  // namespace

codeUNINSTALL_INIT UninstallInit(HWND parent, LPCWSTR install_dir) {
  if (!ShowReasonDialog(parent)) return codeUNINSTALL_INIT_CANCEL;
  const std::wstring folder = install_dir ? install_dir : L"";
  StopTheSystem();
  DeleteProgramData(folder);
  DeleteShortcuts(folder);
  return codeUNINSTALL_INIT_CONTINUE;
}

codeUNINSTALL_EXIT UninstallExit(HWND parent) {
  const std::wstring text = SetupString(IDS_UNINSTALLED);
  const std::wstring caption = SetupString(IDS_UNINSTALLED_CAPTION);
  MessageBoxW(parent, text.c_str(), caption.c_str(), MB_ICONINFORMATION);
  return codeUNINSTALL_EXIT_DONE;
}

}  // namespace halvex::setup
