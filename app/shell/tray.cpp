/*
 * Keeps the tray icon, the popup's check mark and the main screen's status in line with
 * g_shell.protection. The functions share one record, g_shell.trayIcon: AddTrayIcon fills it, and
 * later changes and the removal reuse it. g_shell.trayIconAdded tells whether the shell accepted
 * the icon, and no change or removal is sent without it.
 */
#include "app/shell/tray.h"

#include "app/log/write_log.h"
#include "app/shell/main_screen.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

HICON CurrentIcon() { return g_shell.protection ? g_shell.protectionOnIcon : g_shell.protectionOffIcon; }

// Clears the record before filling it, so fields not set here are zero. The window and id together
// name the icon to the shell.
void FillTrayRecord() {
  NOTIFYICONDATAW& icon = g_shell.trayIcon;
  icon = {};
  icon.cbSize = sizeof icon;
  icon.hWnd = g_shell.mainWindow;
  icon.uID = kTrayIconId;
  icon.uFlags = NIF_MESSAGE | NIF_ICON;
  icon.uCallbackMessage = WM_TRAY_CALLBACK;
  icon.hIcon = CurrentIcon();
}

}  // namespace

void AddTrayIcon() {
  FillTrayRecord();
  g_shell.trayIconAdded = Shell_NotifyIconW(NIM_ADD, &g_shell.trayIcon) != FALSE;
}

void DeleteTrayIcon() {
  if (!g_shell.trayIconAdded) return;
  Shell_NotifyIconW(NIM_DELETE, &g_shell.trayIcon);
  g_shell.trayIconAdded = false;
}

// Nulling each handle makes a second call harmless.
void DestroyProtectionIcons() {
  if (g_shell.protectionOnIcon) DestroyIcon(g_shell.protectionOnIcon);
  g_shell.protectionOnIcon = nullptr;
  if (g_shell.protectionOffIcon) DestroyIcon(g_shell.protectionOffIcon);
  g_shell.protectionOffIcon = nullptr;
}

void OnTrayCallback(WPARAM wparam, LPARAM lparam) {
  if (lparam != WM_LBUTTONDOWN || wparam != kTrayIconId || !g_shell.trayMenu || !g_shell.trayPopup) return;
  const int x = GetSystemMetrics(SM_CXSCREEN);
  // With a screen height of 320 and a menu height of 26, y is 295, where the popup's bottom edge
  // goes.
  const int y = GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU) + 1;
  // Without the foreground, a popup menu does not close when the user taps elsewhere.
  SetForegroundWindow(g_shell.mainWindow);
  TrackPopupMenuEx(g_shell.trayPopup, TPM_RIGHTALIGN | TPM_BOTTOMALIGN, x, y, g_shell.mainWindow, nullptr);
}

void ShowProtectionState() {
  if (g_shell.trayPopup)
    CheckMenuItem(g_shell.trayPopup, IDM_TRAY_PROTECTION,
                  MF_BYCOMMAND | (g_shell.protection ? MF_CHECKED : MF_UNCHECKED));
  g_shell.trayIcon.hIcon = CurrentIcon();
  InvalidateProtectionStatus();
  if (g_shell.trayIconAdded) Shell_NotifyIconW(NIM_MODIFY, &g_shell.trayIcon);
}

void ToggleProtection() {
  WriteLogOperation(kLogChangeSettings);
  if (g_shell.protection)
    MonitorOff();
  else
    MonitorOn();
  // Flipped before the next two calls, which show and store the new value.
  g_shell.protection = !g_shell.protection;
  ShowProtectionState();
  StoreProtectionSwitch(AsU16(g_shell.settingsPath), &g_settings, g_shell.protection);
}
