#include "app/shell/communication.h"

#include <cwchar>

#include "app/shell/menu_bar.h"
#include "app/shell/service_commands.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "resources/halvex_rc_ids.h"
#include "shared/win32/scoped_handle.h"

namespace {

constexpr wchar_t kCommunicationClass[] = L"MyFirstPPC";
constexpr wchar_t kCommunicationProgram[] = L"Communication.exe";

}  // namespace

HWND FindCommunicationWindow() {
  for (UINT id = IDS_COMM_TITLE_FIRST; id <= IDS_COMM_TITLE_LAST; ++id) {
    const wchar_t* title = ResString(id);
    if (!title[0]) continue;
    if (HWND window = FindWindowW(kCommunicationClass, title)) return window;
  }
  return nullptr;
}

// The handset brings owned windows along when bit 0 of the handle is set;
// on the desktop platform that would name another handle, and activating
// the window brings its owned windows with it anyway.
void BringToFront(HWND window) { SetForegroundWindow(window); }

void WaitForConnectionChoice() {
  if (!g_shell.connectionThread) return;
  WaitForSingleObject(g_shell.connectionThread, INFINITE);
  CloseHandle(g_shell.connectionThread);
  g_shell.connectionThread = nullptr;
}

bool StartCommunication(const wchar_t* command_word) {
  // One Communication at a time: two would import into one store. A
  // running one is brought forward instead.
  if (HWND running = FindCommunicationWindow()) {
    ShowWindow(running, SW_SHOW);
    BringToFront(running);
    return true;
  }
  if (g_shell.communicationRunning) return false;
  DisableCommands();
  wchar_t path[MAX_PATH];
  swprintf(path, MAX_PATH, L"%ls%ls", g_shell.programFolder, kCommunicationProgram);
  wchar_t command_line[32];
  swprintf(command_line, 32, L"%ls", command_word);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  constexpr DWORD kInheritCallerPriority = 0x20000;
  if (!CreateProcessW(path, command_line, nullptr, nullptr, FALSE, kInheritCallerPriority, nullptr, nullptr, &startup,
                      &process)) {
    // No result message will come to enable the commands again.
    EnableCommands();
    return false;
  }
  ScopedProcess started(process);  // not waited for
  g_shell.communicationRunning = true;
  return true;
}
