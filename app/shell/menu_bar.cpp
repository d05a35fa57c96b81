#include "app/shell/menu_bar.h"

#include <commctrl.h>

#include "app/shell/main_screen.h"
#include "app/shell/shell_state.h"
#include "app/shell/version_texts.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"

namespace {

const UINT kServiceMenuItems[] = {IDM_SCAN, IDM_UPDATE, IDM_FEEDBACK, IDM_RECOMMEND};

bool IsServiceCommand(int id) {
  for (UINT service : kServiceMenuItems)
    if (static_cast<int>(service) == id) return true;
  return false;
}

void EnableMenuBarCommands(bool enable) {
  if (!g_shell.menuBar) return;
  if (HMENU menu = RightMenu(g_shell.menuBar))
    for (UINT id : kServiceMenuItems) EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  TBBUTTON left = {};
  if (SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)) &&
      (enable || IsServiceCommand(left.idCommand)))
    SendMessageW(g_shell.menuBar, TB_ENABLEBUTTON, left.idCommand, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

// The scan button (noted for its drawing and repainted) and the update
// button of the main screen.
void EnableScreenCommands(HWND screen, bool enable) {
  if (!screen) return;
  if (HWND button = GetDlgItem(screen, IDC_SCAN_BUTTON)) {
    SetScanButtonEnabled(enable);
    EnableWindow(button, enable);
    SendMessageW(button, BM_SETSTATE, 1, 0);
    SendMessageW(button, BM_SETSTATE, 0, 0);
  }
  if (HWND update = GetDlgItem(screen, IDC_UPDATE_BUTTON)) {
    EnableWindow(update, enable && !g_shell.scanRunning);
    InvalidateRect(update, nullptr, TRUE);
  }
}

void EnableServiceCommands(bool enable) {
  EnableScreenCommands(g_shell.mainScreen, enable);
  EnableMenuBarCommands(enable);
}

}  // namespace

HWND CreateMenuBar(HWND window, UINT menu_id) {
  SHMENUBARINFO info = {};
  info.cbSize = sizeof info;
  info.hwndParent = window;
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = menu_id;
  info.hInstRes = g_shell.resources;
  if (!SHCreateMenuBar(&info)) return nullptr;
  return info.hwndMB;
}

bool ReplaceCurrentMenuBar(HWND window, UINT menu_id) {
  if (g_shell.menuBar) DestroyWindow(g_shell.menuBar);
  g_shell.menuBar = CreateMenuBar(window, menu_id);
  if (g_shell.commandsDisabled) EnableMenuBarCommands(false);
  return g_shell.menuBar != nullptr;
}

HMENU RightMenu(HWND menu_bar) {
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
  if (SendMessageW(menu_bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)) < 0) return nullptr;
  return reinterpret_cast<HMENU>(info.lParam);
}

void ReplaceMenuItem(HWND menu_bar, UINT old_id, UINT new_id, const wchar_t* text) {
  HMENU menu = RightMenu(menu_bar);
  if (!menu) return;
  InsertMenuW(menu, old_id, MF_BYCOMMAND | MF_STRING, new_id, text);
  DeleteMenu(menu, old_id, MF_BYCOMMAND);
}

void DisableCommands() {
  g_shell.commandsDisabled = true;
  EnableServiceCommands(false);
}

void EnableCommands() {
  g_shell.commandsDisabled = false;
  g_shell.communicationRunning = false;
  ReadVersionTexts();
  RefreshMainScreenAfterUpdate();
  EnableServiceCommands(true);
}

void ApplyScreenCommandState(HWND screen) {
  if (g_shell.commandsDisabled) EnableScreenCommands(screen, false);
}
