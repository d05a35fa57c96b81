// A package's setup library, loaded from the installer's record folder.
#pragma once

#include <windows.h>

#include <string>

#include "platform/wceload/setup_contract.h"

namespace halvex::wceload {

class SetupLibrary {
 public:
  SetupLibrary() = default;
  ~SetupLibrary() { Unload(); }
  SetupLibrary(const SetupLibrary&) = delete;
  SetupLibrary& operator=(const SetupLibrary&) = delete;

  // False when the file does not load or lacks one of the four hooks.
  bool Load(const std::wstring& path);
  void Unload();
  bool loaded() const { return module_ != nullptr; }

  codeINSTALL_INIT InstallInit(HWND parent, const std::wstring& folder) const;
  codeINSTALL_EXIT InstallExit(HWND parent, const std::wstring& folder) const;
  codeUNINSTALL_INIT UninstallInit(HWND parent, const std::wstring& folder) const;
  codeUNINSTALL_EXIT UninstallExit(HWND parent) const;

 private:
  HMODULE module_ = nullptr;
  InstallInitHook install_init_ = nullptr;
  InstallExitHook install_exit_ = nullptr;
  UninstallInitHook uninstall_init_ = nullptr;
  UninstallExitHook uninstall_exit_ = nullptr;
};

}  // namespace halvex::wceload
