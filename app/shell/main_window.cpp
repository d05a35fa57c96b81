/*
 * Answers the main window's messages: a table pairs each handled message with a function, and what
 * the table lacks goes to DefWindowProcW. The handlers are thin; they call steps kept in other
 * modules and share state through g_shell, such as the main screen's handle and the first-run,
 * out-of-date and scan-running flags. Update and feedback results come back as messages, and their
 * handlers enable the commands again at the end. A successful definitions update also moves the
 * due time on.
 */
#include "app/shell/main_window.h"

#include "app/log/write_log.h"
#include "app/shell/command_table.h"
#include "app/shell/communication.h"
#include "app/shell/incoming_sms.h"
#include "app/shell/main_screen.h"
#include "app/shell/main_window_steps.h"
#include "app/shell/menu_bar.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/service_commands.h"
#include "app/shell/detection_commands.h"
#include "app/shell/scan_commands.h"
#include "app/shell/scan_completion.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_commands.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "app/shell/shutdown.h"
#include "app/shell/tray.h"
#include "app/shell/view_registry.h"
#include "platform/aygshell/aygshell.h"
#include "platform/notify/notify.h"
#include "shared/text/utf.h"

namespace {

LRESULT OnCreate(HWND window, WPARAM, LPARAM) {
  // Creation can open message boxes, whose loops deliver messages to this window before WM_CREATE
  // returns, so the other handlers may run while the state is only partly set up.
  CreateMainWindowState(window);
  return 0;
}

LRESULT OnDestroy(HWND, WPARAM, LPARAM) {
  if (g_shell.mainScreen && IsWindow(g_shell.mainScreen)) {
    HWND screen = g_shell.mainScreen;
    // Cleared before DestroyWindow, so that code run during the destruction finds no main screen
    // rather than a handle that is going away.
    g_shell.mainScreen = nullptr;
    DestroyWindow(screen);
  }
  DeleteTrayIcon();
  RunShutdownSequence();
  return 0;
}

LRESULT OnCommand(HWND window, WPARAM wparam, LPARAM lparam) {
  RouteCommand(window, wparam, lparam);
  return 0;
}

LRESULT OnSize(HWND, WPARAM wparam, LPARAM) {
  LayOutViews(wparam);
  return 0;
}

// The handset turned: the main window and whatever it shows take the new
// screen at once (nothing else resizes a window of the program).
LRESULT OnDisplayChange(HWND, WPARAM, LPARAM) {
  // WM_DISPLAYCHANGE has the colour depth in wparam, not a size type as WM_SIZE has, so 0
  // (SIZE_RESTORED) is passed instead.
  LayOutViews(0);
  return 0;
}

LRESULT OnTray(HWND, WPARAM wparam, LPARAM lparam) {
  OnTrayCallback(wparam, lparam);
  return 0;
}

LRESULT OnUpdateCancelled(HWND, WPARAM wparam, LPARAM) {
  // A cancelled update with wparam 1 still counts as a success and moves the due time; with
  // another value nothing is logged here.
  if (wparam == 1) RecordUpdateSuccess();
  EnableCommands();
  return 0;
}

// The two results are logged independently: definitions 0 with tools 1 writes
// kLogDownloadSucceeded, then kLogUpdateFailed, and leaves the due time alone.
void HandleUpdateResult(WPARAM definitions, LPARAM tools) {
  if (tools == 1) WriteLogOperation(kLogDownloadSucceeded);
  if (definitions == 1)
    RecordUpdateSuccess();
  else
    WriteLogOperation(kLogUpdateFailed);
  EnableCommands();
}

LRESULT OnUpdateSucceeded(HWND, WPARAM wparam, LPARAM lparam) {
  HandleUpdateResult(wparam, lparam);
  if (g_shell.firstRun) {
    // The first update after installation is followed by a scan of the
    // whole device, which the scan job starts from this target.
    g_shell.firstRun = false;
    CopyText(g_shell.scanTarget, MAX_PATH, L"\\");
    if (!g_shell.scanRunning) StartScanJob();
  }
  return 0;
}

LRESULT OnUpdateFailed(HWND, WPARAM wparam, LPARAM lparam) {
  HandleUpdateResult(wparam, lparam);
  return 0;
}

LRESULT OnFeedbackSent(HWND, WPARAM, LPARAM) {
  WriteLogOperation(kLogFeedbackSucceeded);
  EnableCommands();
  return 0;
}

// The commands were disabled when Communication started; they come back
// whatever the outcome.
LRESULT OnFeedbackFailed(HWND, WPARAM, LPARAM) {
  WriteLogOperation(kLogFeedbackFailed);
  EnableCommands();
  return 0;
}

// The first open view that takes the focus, else the main screen.
LRESULT OnFocusCurrentView(HWND, WPARAM, LPARAM) {
  // A view with no window, or with a window but no focus target, is passed over and the search
  // goes on.
  for (SecondaryView* view : SecondaryViews())
    if (HWND target = view->window() ? view->FocusTarget() : nullptr) {
      SetFocus(target);
      return 0;
    }
  if (g_shell.mainScreen) SetFocus(g_shell.mainScreen);
  return 0;
}

LRESULT OnScanProgress(HWND, WPARAM, LPARAM) {
  Scan().host.ProgressTaken();
  InvalidateStatus();
  return 0;
}

LRESULT OnClose(HWND, WPARAM, LPARAM) {
  // Returning 0 without DefWindowProcW matters, because the default handling of WM_CLOSE would
  // destroy the window.
  RunShutdownSequence();
  return 0;
}

LRESULT OnActivate(HWND window, WPARAM wparam, LPARAM lparam) {
  // The high word of wparam tells whether the window is minimised, so only the low word is
  // compared.
  if (LOWORD(wparam) == WA_INACTIVE) return 0;
  if (HWND communication = FindCommunicationWindow())
    BringToFront(communication);
  else
    OnFocusCurrentView(window, wparam, lparam);
  return 0;
}

LRESULT OnHelpKey(HWND, WPARAM, LPARAM) {
  StartContextHelp();
  return TRUE;
}

LRESULT OnQuitRequest(HWND, WPARAM, LPARAM) {
  DeleteMainScreenArt();
  RunShutdownSequence();
  return 0;
}

struct WindowHandler {
  UINT message;
  LRESULT (*handle)(HWND, WPARAM, LPARAM);
};

// Searched in order; anything else goes to DefWindowProc.
const WindowHandler kMainWindowHandlers[] = {
    {WM_CREATE, OnCreate},
    {WM_DESTROY, OnDestroy},
    {WM_COMMAND, OnCommand},
    {WM_SIZE, OnSize},
    {WM_DISPLAYCHANGE, OnDisplayChange},
    {WM_NOTIFY, OnDetectionNotify},
    {WM_FILECHANGEINFO, OnFileChangeInfo},
    {WM_SCAN_COMPLETE, OnScanComplete},
    {WM_SCAN_PROGRESS, OnScanProgress},
    {WM_TRAY_CALLBACK, OnTray},
    {WM_UPDATE_CANCELLED, OnUpdateCancelled},
    {WM_UPDATE_SUCCEEDED, OnUpdateSucceeded},
    {WM_UPDATE_FAILED, OnUpdateFailed},
    {WM_FEEDBACK_SENT, OnFeedbackSent},
    {WM_FEEDBACK_FAILED, OnFeedbackFailed},
    {WM_FOCUS_CURRENT_VIEW, OnFocusCurrentView},
    {WM_CLOSE, OnClose},
    {WM_ACTIVATE, OnActivate},
    {WM_QUIT_REQUEST, OnQuitRequest},
    {WM_COPYDATA, OnIncomingSms},
    {WM_HELP, OnHelpKey},
};

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The first match decides the result, so a handler that wants the default processing as well has
  // to call DefWindowProcW itself.
  for (const WindowHandler& handler : kMainWindowHandlers)
    if (handler.message == message) return handler.handle(window, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

void RecordUpdateSuccess() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file_time;
  SystemTimeToFileTime(&now, &file_time);
  ULARGE_INTEGER ticks;
  ticks.LowPart = file_time.dwLowDateTime;
  ticks.HighPart = file_time.dwHighDateTime;
  // FILETIME counts units of 100 ns: 604,800 seconds times 10,000,000 gives 6,048,000,000,000 for
  // seven days. Adding to the count carries over month ends, so 28 January becomes 4 February at
  // the same local clock time.
  ticks.QuadPart += 7ull * 24 * 60 * 60 * 10000000;
  file_time.dwLowDateTime = ticks.LowPart;
  file_time.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME due;
  FileTimeToSystemTime(&file_time, &due);
  StoreDefinitionsDue(AsU16(g_shell.settingsPath), SystemTimeToSchedule(due));
  g_shell.outOfDate = false;
  WriteLogOperation(kLogUpdateSucceeded);
}
