#include "app/shell/main_window.h"

#include "app/log/write_log.h"
#include "app/shell/command_table.h"
#include "app/shell/communication.h"
#include "app/shell/incoming_sms.h"
#include "app/shell/main_screen.h"
#include "app/shell/main_window_steps.h"
#include "app/shell/menu_bar.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/detection_commands.h"
#include "app/shell/scan_commands.h"
#include "app/shell/scan_completion.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/shutdown.h"
#include "app/shell/tray.h"
#include "platform/aygshell/aygshell.h"
#include "platform/notify/notify.h"
#include "shared/text/utf.h"

namespace {

LRESULT OnCreate(HWND window, WPARAM, LPARAM) {
  CreateMainWindowState(window);
  return 0;
}

LRESULT OnDestroy(HWND, WPARAM, LPARAM) {
  if (g_shell.mainScreen && IsWindow(g_shell.mainScreen)) {
    HWND screen = g_shell.mainScreen;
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

LRESULT OnTray(HWND, WPARAM wparam, LPARAM lparam) {
  OnTrayCallback(wparam, lparam);
  return 0;
}

LRESULT OnUpdateCancelled(HWND, WPARAM wparam, LPARAM) {
  if (wparam == 1) RecordUpdateSuccess();
  EnableCommands();
  return 0;
}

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

LRESULT OnFocusCurrentView(HWND, WPARAM, LPARAM) {
  if (HWND detections = Scan().view.window())
    SetFocus(detections);
  else if (g_shell.mainScreen)
    SetFocus(g_shell.mainScreen);
  return 0;
}

LRESULT OnClose(HWND, WPARAM, LPARAM) {
  RunShutdownSequence();
  return 0;
}

LRESULT OnActivate(HWND window, WPARAM wparam, LPARAM lparam) {
  if (LOWORD(wparam) == WA_INACTIVE) return 0;
  if (HWND communication = FindCommunicationWindow())
    BringToFront(communication);
  else
    OnFocusCurrentView(window, wparam, lparam);
  return 0;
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
    {WM_NOTIFY, OnDetectionNotify},
    {WM_FILECHANGEINFO, OnFileChangeInfo},
    {WM_SCAN_COMPLETE, OnScanComplete},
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
};

}  // namespace

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const WindowHandler& handler : kMainWindowHandlers)
    if (handler.message == message) return handler.handle(window, wparam, lparam);
  return DefWindowProcW(window, message, wparam, lparam);
}

void LayOutViews(WPARAM size_kind) {
  if (size_kind == SIZE_MINIMIZED && g_shell.mainWindow) ShowWindow(g_shell.mainWindow, SW_HIDE);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = FullScreenHeight();
  if (g_shell.mainWindow && size_kind != SIZE_MINIMIZED) {
    RECT placed;
    GetWindowRect(g_shell.mainWindow, &placed);
    if (placed.right - placed.left != width || placed.bottom - placed.top != height)
      MoveWindow(g_shell.mainWindow, 0, 0, width, height, TRUE);
  }
  HWND views[] = {g_shell.mainScreen, g_shell.summaryView, Scan().view.window()};
  for (HWND view : views)
    if (view) MoveWindow(view, 0, 0, width, height, TRUE);
  if (g_shell.menuBar) MoveWindow(g_shell.menuBar, 0, height, width, MenuBarHeight(), TRUE);
}

void RecordUpdateSuccess() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  FILETIME file_time;
  SystemTimeToFileTime(&now, &file_time);
  ULARGE_INTEGER ticks;
  ticks.LowPart = file_time.dwLowDateTime;
  ticks.HighPart = file_time.dwHighDateTime;
  ticks.QuadPart += 7ull * 24 * 60 * 60 * 10000000;
  file_time.dwLowDateTime = ticks.LowPart;
  file_time.dwHighDateTime = ticks.HighPart;
  SYSTEMTIME due;
  FileTimeToSystemTime(&file_time, &due);
  StoreDefinitionsDue(AsU16(g_shell.settingsPath), SystemTimeToSchedule(due));
  g_shell.outOfDate = false;
  WriteLogOperation(kLogUpdateSucceeded);
}
