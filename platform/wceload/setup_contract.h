// The package installer's setup-library contract: the four hooks a
// package's setup library exports, called by \Windows\wceload.exe in the
// order Install_Init, (files placed), Install_Exit; Uninstall_Init, (files
// removed), Uninstall_Exit. Install folders are device paths without a
// drive and without a trailing backslash ("\Program Files\Halvex\Anti-Virus").
#pragma once

#include <windows.h>

enum codeINSTALL_INIT { codeINSTALL_INIT_CONTINUE = 0, codeINSTALL_INIT_CANCEL = 1 };
enum codeINSTALL_EXIT { codeINSTALL_EXIT_DONE = 0, codeINSTALL_EXIT_UNINSTALL = 1 };
enum codeUNINSTALL_INIT { codeUNINSTALL_INIT_CONTINUE = 0, codeUNINSTALL_INIT_CANCEL = 1 };
enum codeUNINSTALL_EXIT { codeUNINSTALL_EXIT_DONE = 0 };

using InstallInitHook = codeINSTALL_INIT (*)(HWND parent, BOOL first_call, BOOL previously_installed,
                                             LPCWSTR install_dir);
using InstallExitHook = codeINSTALL_EXIT (*)(HWND parent, LPCWSTR install_dir, WORD failed_dirs,
                                             WORD failed_files, WORD failed_reg_keys, WORD failed_reg_vals,
                                             WORD failed_shortcuts);
using UninstallInitHook = codeUNINSTALL_INIT (*)(HWND parent, LPCWSTR install_dir);
using UninstallExitHook = codeUNINSTALL_EXIT (*)(HWND parent);
