/*
 * Runs the main screen's dialog and keeps its parts up to date. The dialog procedure looks each
 * message up in a table of handlers, and one without an entry is left to the dialog's default
 * handling. Initialisation puts up the menu bar before it loads the art, and the layout takes the
 * button size from that art. The status functions mark areas worked out as fractions of the
 * screen, and do nothing while g_shell.mainScreen is null.
 */
#include "app/shell/main_screen.h"

#include <commctrl.h>

#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/main_screen_art.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/view_dialog.h"

namespace {

// Held apart from the button's own enabled state because DrawMainScreenButton chooses its picture
// by it. Setting it alone neither enables nor repaints the button; EnableServiceButtons does all
// three.
bool g_scan_button_enabled = true;

// Puts up the main screen's menu bar (the main window opened the store and
// the log before its start-up question); false when the menu bar cannot be
// made.
bool InitialiseScreen(HWND screen) {
  g_shell.scanRunning = false;
  LoadIdleLabels();
  if (!ReplaceCurrentMenuBar(screen, IDM_MAIN_MENU_BAR)) return false;
  if (g_shell.trayPopup)
    CheckMenuItem(g_shell.trayPopup, IDM_TRAY_PROTECTION, MF_BYCOMMAND | (g_shell.protection ? MF_CHECKED : MF_UNCHECKED));
  return true;
}

void InitialiseDrawing(HWND screen) {
  LoadMainScreenArt();
  // Pause and resume have the same place as the settings button in LayOutMainScreen, so they are
  // hidden to leave it free.
  ShowWindow(GetDlgItem(screen, IDC_PAUSE_BUTTON), SW_HIDE);
  ShowWindow(GetDlgItem(screen, IDC_RESUME_BUTTON), SW_HIDE);
  // Set before the check below, which may turn it off again through EnableServiceButtons.
  g_scan_button_enabled = true;
  if (g_shell.commandsDisabled) EnableServiceButtons(screen, false);
}

INT_PTR OnInitDialog(HWND screen, WPARAM, LPARAM) {
  if (!InitialiseScreen(screen)) {
    DestroyWindow(screen);
    return FALSE;
  }
  InitialiseDrawing(screen);
  return TRUE;
}

INT_PTR OnActivate(HWND screen, WPARAM wparam, LPARAM) {
  if (LOWORD(wparam) != WA_INACTIVE) SetFocus(screen);
  return FALSE;
}

INT_PTR OnCommand(HWND screen, WPARAM wparam, LPARAM lparam) {
  RouteToCommands(screen, wparam, lparam);
  return TRUE;
}

INT_PTR OnSize(HWND screen, WPARAM, LPARAM) {
  LayOutMainScreen(screen);
  // Every fraction changes with the size: the whole screen is drawn anew.
  InvalidateRect(screen, nullptr, TRUE);
  return TRUE;
}

INT_PTR OnEraseBackground(HWND screen, WPARAM wparam, LPARAM) {
  // For this message the return value of a dialog procedure says just that it was handled; the
  // answer itself travels in DWLP_MSGRESULT.
  SetWindowLongPtrW(screen, DWLP_MSGRESULT, EraseWithBackground(screen, reinterpret_cast<HDC>(wparam)));
  return TRUE;
}

INT_PTR OnPaint(HWND screen, WPARAM, LPARAM) {
  PaintMainScreen(screen);
  return TRUE;
}

INT_PTR OnDrawItem(HWND, WPARAM, LPARAM lparam) {
  DrawMainScreenButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lparam));
  return TRUE;
}

INT_PTR OnControlColour(HWND, WPARAM wparam, LPARAM) {
  SetBkMode(reinterpret_cast<HDC>(wparam), TRANSPARENT);
  // The colour messages are an exception among dialog messages: the brush is returned directly,
  // not through DWLP_MSGRESULT.
  return reinterpret_cast<INT_PTR>(g_shell.backgroundBrush);
}

INT_PTR OnDestroy(HWND, WPARAM, LPARAM) { return TRUE; }

struct DialogHandler {
  UINT message;
  INT_PTR (*handle)(HWND, WPARAM, LPARAM);
};

const DialogHandler kMainScreenHandlers[] = {
    {WM_INITDIALOG, OnInitDialog},      {WM_ACTIVATE, OnActivate},     {WM_COMMAND, OnCommand},
    {WM_SIZE, OnSize},                  {WM_ERASEBKGND, OnEraseBackground}, {WM_PAINT, OnPaint},
    {WM_DRAWITEM, OnDrawItem},          {WM_CTLCOLORSTATIC, OnControlColour}, {WM_CTLCOLORBTN, OnControlColour},
    {WM_DESTROY, OnDestroy},
};

INT_PTR CALLBACK MainScreenProc(HWND screen, UINT message, WPARAM wparam, LPARAM lparam) {
  for (const DialogHandler& handler : kMainScreenHandlers)
    if (handler.message == message) return handler.handle(screen, wparam, lparam);
  return FALSE;
}

void InvalidateErase(HWND window, int left, int top, int right, int bottom) {
  RECT area = {left, top, right, bottom};
  InvalidateRect(window, &area, TRUE);
}

}  // namespace

HWND CreateMainScreen(HWND main_window) {
  return CreateViewDialog(g_shell.resources, IDD_MAIN_SCREEN, main_window, MainScreenProc, 0);
}

void SetScanButtonEnabled(bool enabled) { g_scan_button_enabled = enabled; }

void EnableServiceButtons(HWND screen, bool enable) {
  if (!screen) return;
  if (HWND button = GetDlgItem(screen, IDC_SCAN_BUTTON)) {
    // Noted before EnableWindow, which may already make the button draw itself.
    SetScanButtonEnabled(enable);
    EnableWindow(button, enable);
    // Setting and clearing the pressed state makes the button draw itself anew without a click,
    // and leaves it in the released look.
    SendMessageW(button, BM_SETSTATE, 1, 0);
    SendMessageW(button, BM_SETSTATE, 0, 0);
  }
  if (HWND update = GetDlgItem(screen, IDC_UPDATE_BUTTON)) {
    EnableWindow(update, enable && !g_shell.scanRunning);
    InvalidateRect(update, nullptr, TRUE);
  }
}
bool ScanButtonEnabled() { return g_scan_button_enabled; }

void RefreshMainScreenAfterUpdate() {
  LoadIdleLabels();
  RepaintStatus();
  if (g_shell.mainScreen)
    if (HWND scan = GetDlgItem(g_shell.mainScreen, IDC_SCAN_BUTTON)) InvalidateRect(scan, nullptr, TRUE);
}

void InvalidateStatus() {
  HWND screen = g_shell.mainScreen;
  if (!screen) return;
  const ScreenSize s = GetScreenSize();
  if (!s.Landscape()) {
    // At 240x320 this covers rows 57 to 236 and ends where the buttons begin. Turned to 320x240,
    // the first area ends at column 252, short of the buttons at 256, and the second adds the
    // strip below them.
    InvalidateErase(screen, 0, static_cast<int>(0.18 * s.h), s.w, static_cast<int>(0.74 * s.h));
  } else {
    InvalidateErase(screen, 0, 0, static_cast<int>(0.79 * s.w), s.h);
    InvalidateErase(screen, 0, static_cast<int>(0.7 * s.h), s.w, s.h);
  }
}

void RepaintStatus() {
  InvalidateStatus();
  if (g_shell.mainScreen) UpdateWindow(g_shell.mainScreen);
}

void InvalidateProtectionStatus() {
  HWND screen = g_shell.mainScreen;
  if (!screen) return;
  const ScreenSize s = GetScreenSize();
  // Protection is the fourth row, hence three rows down. At 240x320 top is 62 and a row is 22, so
  // rows 128 to 150 are marked.
  const int top = static_cast<int>((s.Landscape() ? 0.23 : 0.195) * s.h);
  const int row = static_cast<int>((s.Landscape() ? 0.071 : 0.07) * s.h);
  InvalidateErase(screen, 0, top + 3 * row, s.w, top + 4 * row);
  // The banner's shield shows the state too.
  InvalidateErase(screen, 0, 0, s.w, top);
}

void DeleteMainScreenArt() { FreeMainScreenArt(); }

void LayOutMainScreen(HWND screen) {
  const ScreenSize s = GetScreenSize();
  const int b = g_art.b;
  struct Place {
    UINT id;
    double px, py, lx, ly;
  };
  static const Place kPlaces[] = {
      {IDC_SCAN_BUTTON, 0.13, 0.74, 0.8, 0.27},     {IDC_SETTINGS_BUTTON, 0.41, 0.74, 0.8, 0.42},
      {IDC_PAUSE_BUTTON, 0.41, 0.74, 0.8, 0.42},    {IDC_RESUME_BUTTON, 0.41, 0.74, 0.8, 0.42},
      {IDC_UPDATE_BUTTON, 0.69, 0.74, 0.8, 0.57},
  };
  for (const Place& place : kPlaces) {
    HWND button = GetDlgItem(screen, place.id);
    if (!button) continue;
    const double fx = s.Landscape() ? place.lx : place.px;
    const double fy = s.Landscape() ? place.ly : place.py;
    // Buttons are twice as wide as high. At 240x320 b is 23, so the scan button is 46x23 at (31,
    // 236).
    MoveWindow(button, static_cast<int>(fx * s.w), static_cast<int>(fy * s.h), 2 * b, b, TRUE);
  }
  Sleep(5);
}
