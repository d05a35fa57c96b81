/*
 * Loads a package's setup library and passes the installer's calls on to its four hooks. Load must
 * come first for the hooks to run; with nothing loaded, the wrappers answer "continue" or "done",
 * so a package without a library needs no special case.
 */
#include "platform/wceload/setup_library.h"

namespace halvex::wceload {
namespace {

// A missing export gives null, which Load tests for.
template <typename Hook>
Hook Find(HMODULE module, const char* name) {
  return reinterpret_cast<Hook>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

bool SetupLibrary::Load(const std::wstring& path) {
  // Releases an earlier library, so that loading again does not leak it.
  Unload();
  module_ = LoadLibraryW(path.c_str());
  if (!module_) return false;
  install_init_ = Find<InstallInitHook>(module_, "Install_Init");
  install_exit_ = Find<InstallExitHook>(module_, "Install_Exit");
  uninstall_init_ = Find<UninstallInitHook>(module_, "Uninstall_Init");
  uninstall_exit_ = Find<UninstallExitHook>(module_, "Uninstall_Exit");
  // All four or nothing: the wrappers test only module_ before calling through a hook pointer.
  if (install_init_ && install_exit_ && uninstall_init_ && uninstall_exit_) return true;
  Unload();
  return false;
}

// Harmless when nothing is loaded. The hook pointers lead into the freed module, so they are
// cleared with it.
void SetupLibrary::Unload() {
  if (module_) FreeLibrary(module_);
  module_ = nullptr;
  install_init_ = nullptr;
  install_exit_ = nullptr;
  uninstall_init_ = nullptr;
  uninstall_exit_ = nullptr;
}

codeINSTALL_INIT SetupLibrary::InstallInit(HWND parent, const std::wstring& folder) const {
  return module_ ? install_init_(parent, TRUE, FALSE, folder.c_str()) : codeINSTALL_INIT_CONTINUE;
}

codeINSTALL_EXIT SetupLibrary::InstallExit(HWND parent, const std::wstring& folder) const {
  // The failure counts passed to the hook are always zero.
  return module_ ? install_exit_(parent, folder.c_str(), 0, 0, 0, 0, 0) : codeINSTALL_EXIT_DONE;
}

codeUNINSTALL_INIT SetupLibrary::UninstallInit(HWND parent, const std::wstring& folder) const {
  return module_ ? uninstall_init_(parent, folder.c_str()) : codeUNINSTALL_INIT_CONTINUE;
}

codeUNINSTALL_EXIT SetupLibrary::UninstallExit(HWND parent) const {
  return module_ ? uninstall_exit_(parent) : codeUNINSTALL_EXIT_DONE;
}

}  // namespace halvex::wceload
