// The four hooks of the setup library, as the package installer calls them.
#pragma once

#include "platform/wceload/setup_contract.h"

namespace halvex::setup {

// The library's instance, for its resources (set by DllMain, or by a test).
void SetModule(HINSTANCE module);

codeINSTALL_INIT InstallInit(HWND parent, BOOL first_call, BOOL previously_installed, LPCWSTR install_dir);
codeINSTALL_EXIT InstallExit(HWND parent, LPCWSTR install_dir);
codeUNINSTALL_INIT UninstallInit(HWND parent, LPCWSTR install_dir);
codeUNINSTALL_EXIT UninstallExit(HWND parent);

}  // namespace halvex::setup
