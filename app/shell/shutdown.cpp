/*
 * Takes the shell down in the order set by RunShutdownSequence, with small helpers that release
 * what g_shell holds and clear the fields. The schedule timer is stopped while its window still
 * exists, and the main window goes last, together with WM_QUIT.
 */
#include "app/shell/shutdown.h"

#include "app/shell/monitor_wiring.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "app/shell/tray.h"

namespace {

void DestroyMainScreenAndMenuBar() {
  if (HWND screen = g_shell.mainScreen) {
    // Cleared first, because DestroyWindow sends messages before it returns and their handlers
    // should not find the dying window here.
    g_shell.mainScreen = nullptr;
    DestroyWindow(screen);
  }
  if (HWND bar = g_shell.menuBar) {
    g_shell.menuBar = nullptr;
    DestroyWindow(bar);
  }
}

void DeleteBackground() {
  // Deleting a pattern brush does not delete its bitmap, so both need a call.
  if (g_shell.backgroundBrush) DeleteObject(g_shell.backgroundBrush);
  g_shell.backgroundBrush = nullptr;
  if (g_shell.backgroundStrip) DeleteObject(g_shell.backgroundStrip);
  g_shell.backgroundStrip = nullptr;
}

void StopScheduleTimer() {
  if (g_shell.scheduleTimer && g_shell.mainWindow) KillTimer(g_shell.mainWindow, kScheduleTimerId);
  g_shell.scheduleTimer = false;
}

void FreeResourceLibrary() {
  if (g_shell.trayMenu) DestroyMenu(g_shell.trayMenu);
  g_shell.trayMenu = nullptr;
  // A submenu is destroyed with its parent menu, so this handle is only cleared.
  g_shell.trayPopup = nullptr;
  if (g_shell.resources) FreeLibrary(g_shell.resources);
  g_shell.resources = nullptr;
}

void DestroyMainWindow() {
  HWND window = g_shell.mainWindow;
  g_shell.mainWindow = nullptr;
  if (window) DestroyWindow(window);
  PostQuitMessage(0);
}

}  // namespace

void RunShutdownSequence() {
  MonitorOff();
  DestroyMainScreenAndMenuBar();
  DeleteTrayIcon();
  DestroyProtectionIcons();
  DeleteBackground();
  EndScanJob();
  DiscardEveryView();
  StopScheduleTimer();
  FreeResourceLibrary();
  DestroyMainWindow();
}
