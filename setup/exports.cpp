// The setup library's exports: the installer's four hooks.
#include <windows.h>

#include "setup/hooks.h"

extern "C" {

// The module handle is stored at process attach, before a hook can run, because the hooks load
// their strings and dialogs from this library's resources.
BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, void*) {
  if (reason == DLL_PROCESS_ATTACH) halvex::setup::SetModule(module);
  return TRUE;
}

__declspec(dllexport) codeINSTALL_INIT Install_Init(HWND parent, BOOL first_call, BOOL previously_installed,
                                                    LPCWSTR install_dir) {
  return halvex::setup::InstallInit(parent, first_call, previously_installed, install_dir);
}

// The five unnamed WORD arguments keep the signature the installer calls; InstallExit works from
// the window and the folder alone.
__declspec(dllexport) codeINSTALL_EXIT Install_Exit(HWND parent, LPCWSTR install_dir, WORD, WORD, WORD, WORD,
                                                    WORD) {
  return halvex::setup::InstallExit(parent, install_dir);
}

__declspec(dllexport) codeUNINSTALL_INIT Uninstall_Init(HWND parent, LPCWSTR install_dir) {
  return halvex::setup::UninstallInit(parent, install_dir);
}

__declspec(dllexport) codeUNINSTALL_EXIT Uninstall_Exit(HWND parent) {
  return halvex::setup::UninstallExit(parent);
}

}  // extern "C"
