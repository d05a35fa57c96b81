/*
 * Splits the library's name list, builds each tool's path below the program folder, checks its
 * signature file and runs it before looking at the next name. The signing key is read once per
 * call and serves the whole list. The wait is on the calling thread, so the caller gets control
 * back only after the last tool has ended.
 */
#include "client/tool_runner.h"

#include <windows.h>
#include <shellapi.h>

#include <string>

#include "COMM/DLL/Wirelet/signature/download_signature.h"
#include "client/job_rules.h"
#include "shared/program_folder/program_folder.h"
#include "shared/service_settings/service_settings.h"
#include "shared/text/utf.h"

namespace {

constexpr wchar_t kToolFolder[] = L"SpecialKillerDir\\";

// A component installation the library may have started leaves its window
// up; it is told to quit before the tools run.
void CloseInstallerWindow() {
  if (HWND installer = FindWindowW(L"Dialog", L"Installation")) PostMessageW(installer, WM_QUIT, 0, 0);
}

bool RunToEnd(const std::wstring& path) {
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS;
  info.lpVerb = L"open";
  info.lpFile = path.c_str();
  info.nShow = SW_SHOWNORMAL;
  if (!ShellExecuteExW(&info)) return false;
  // The shell can report success without handing back a process; there is then nothing to wait
  // for, and the tool still counts as started.
  if (info.hProcess) {
    WaitForSingleObject(info.hProcess, INFINITE);
    CloseHandle(info.hProcess);
  }
  return true;
}

}  // namespace

int RunDownloadedTools(const wchar_t* names) {
  // Done before the null test, so the window is told to quit even when there is no list.
  CloseInstallerWindow();
  if (!names) return 0;
  wchar_t folder[kProgramPathMax] = {};
  GetProgramFolder(folder);
  const std::string signing_key = halvex::ReadProgramServiceSettings().signing_key;
  int started = 0;
  for (const std::u16string& name : comm::ToolNames(AsU16(names))) {
    // A name refused here is skipped before a path is built from it, so nothing is run or deleted
    // for it.
    if (!comm::IsPlainFileName(name)) continue;
    const std::wstring path = std::wstring(folder) + kToolFolder + AsWide(name.c_str());
    const std::wstring signature = wirelet::SignaturePathFor(path.c_str());
    if (!wirelet::VerifyDownloadSignature(path.c_str(), signature.c_str(), signing_key)) {
      DeleteFileW(path.c_str());
      DeleteFileW(signature.c_str());
      continue;
    }
    if (RunToEnd(path)) ++started;
  }
  return started;
}
