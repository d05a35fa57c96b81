/*
 * Carries out the shell's own commands by handing them on: update and feedback start
 * Communication, help and the web site start a platform program, and the protection command
 * toggles protection. There are two ways out. The exit command asks first and then runs the whole
 * shutdown sequence, while the tray's exit asks nothing, ends the scan job, removes the icons and
 * posts WM_QUIT. Opening from the tray also compares the stored due time with the clock and
 * updates the status shown.
 */
#include "app/shell/shell_commands.h"

#include <cwchar>
#include <string>

#include "app/help/help_anchors.h"
#include "app/log/write_log.h"
#include "app/shell/communication.h"
#include "app/shell/main_screen.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/shutdown.h"
#include "app/shell/tray.h"
#include "app/shell/view_registry.h"
#include "platform/aygshell/message_box.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/win32/scoped_handle.h"

namespace {

constexpr wchar_t kHelpProgram[] = L"peghelp.exe";
constexpr wchar_t kBrowserProgram[] = L"iexplore.exe";
constexpr wchar_t kWapSite[] = L"http://wap.halvex.com/english";

// Year, month, day, hour and minute compared in that order.
bool ScheduleBefore(const ScheduleTime& a, const SYSTEMTIME& b) {
  const uint16_t left[] = {a.year, a.month, a.day, a.hour, a.minute};
  const uint16_t right[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute};
  // The first field that differs decides. On the same day, 8:59 lies before 9:00 because 8 < 9,
  // and the minutes are not reached. Equal times give false, and seconds are not looked at.
  for (int i = 0; i < 5; ++i)
    if (left[i] != right[i]) return left[i] < right[i];
  return false;
}

}  // namespace

bool DefinitionsOutOfDate() {
  ScheduleTime due;
  // When no due time can be read, the definitions do not count as out of date.
  if (!ReadDefinitionsDue(AsU16(g_shell.settingsPath), &due)) return false;
  SYSTEMTIME now;
  GetLocalTime(&now);
  return ScheduleBefore(due, now);
}

// The platform's programs live in the device's \Windows folder.
void StartPlatformProgram(const wchar_t* program, const wchar_t* command_line) {
  wchar_t image[MAX_PATH];
  swprintf(image, MAX_PATH, L"\\Windows\\%ls", program);
  // The command line repeats the program name as its first argument. It is built in a local array
  // because CreateProcessW may write to that buffer.
  wchar_t line[MAX_PATH];
  swprintf(line, MAX_PATH, L"%ls %ls", program, command_line);
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(image, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) return;
  ScopedProcess started(process);  // not waited for
}

void OnUpdateCommand(HWND, UINT, LPARAM, UINT) { StartCommunication(L"DBUpdate"); }

void OnFeedbackCommand(HWND, UINT, LPARAM, UINT) { StartCommunication(L"FeedBack"); }

void OnExitCommand(HWND window, UINT, LPARAM, UINT) {
  // Anything but OK, including a box that could not be shown, leaves the program running.
  if (HandsetMessageBox(window, ResString(IDS_EXIT_CONFIRM), ResString(IDS_EXIT_CAPTION),
                        MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
    return;
  DeleteMainScreenArt();
  RunShutdownSequence();
  // The sequence has already posted WM_QUIT, but the message loop sees it only after this handler
  // returns, so the entry is still written. The main window no longer exists here.
  WriteLogOperation(kLogExitProgram);
}

void OnHelpCommand(HWND, UINT, LPARAM, UINT) { StartPlatformProgram(kHelpProgram, AsWide(help::kHelpFile)); }

// The help viewer shows one window: the second start moves it to the
// anchor. A view counts while it is shown (the folder chooser stays made,
// hidden, once closed).
void StartContextHelp() {
  StartPlatformProgram(kHelpProgram, AsWide(help::kHelpFile));
  for (SecondaryView* view : SecondaryViews()) {
    HWND window = view->window();
    const char16_t* anchor = view->HelpAnchor();
    // Tests the window's own style bit. IsWindowVisible would also require its parents to be
    // visible.
    if (!window || !anchor || !(GetWindowLongW(window, GWL_STYLE) & WS_VISIBLE)) continue;
    // The argument is the help file's name, a # and the anchor. The first shown view with an
    // anchor wins, and the rest are not asked.
    const std::u16string line = std::u16string(help::kHelpFile) + u"#" + anchor;
    StartPlatformProgram(kHelpProgram, AsWide(line.c_str()));
    return;
  }
}

void OnWebSiteCommand(HWND, UINT, LPARAM, UINT) { StartPlatformProgram(kBrowserProgram, kWapSite); }

void OnProtectionCommand(HWND, UINT, LPARAM, UINT) { ToggleProtection(); }

void OnTrayOpenCommand(HWND, UINT, LPARAM, UINT) {
  if (DefinitionsOutOfDate()) {
    // The flag is only ever set here. A due time still ahead leaves it as it was.
    g_shell.outOfDate = true;
    RepaintStatus();
  }
  if (g_shell.mainWindow) {
    BringToFront(g_shell.mainWindow);
    ShowWindow(g_shell.mainWindow, SW_SHOW);
  }
  // Communication comes after the main window, so it is the last one brought forward when both
  // exist.
  if (HWND communication = FindCommunicationWindow()) {
    ShowWindow(communication, SW_SHOW);
    BringToFront(communication);
  }
}

void OnTrayExitCommand(HWND, UINT, LPARAM, UINT) {
  EndScanJob();
  DeleteTrayIcon();
  DestroyProtectionIcons();
  PostQuitMessage(0);
}
