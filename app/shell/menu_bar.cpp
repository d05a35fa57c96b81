/*
 * Keeps the one current menu bar in g_shell.menuBar and greys or restores its service commands,
 * both in the right menu and on the left soft key.
 */
#include "app/shell/menu_bar.h"

#include <commctrl.h>

#include "app/shell/shell_state.h"
#include "resources/halvex_rc_ids.h"

namespace {

const UINT kServiceMenuItems[] = {IDM_SCAN, IDM_UPDATE, IDM_FEEDBACK, IDM_RECOMMEND};

bool IsServiceCommand(int id) {
  for (UINT service : kServiceMenuItems)
    if (static_cast<int>(service) == id) return true;
  return false;
}

}  // namespace

void EnableServiceMenuItems(bool enable) {
  if (!g_shell.menuBar) return;
  if (HMENU menu = RightMenu(g_shell.menuBar))
    for (UINT id : kServiceMenuItems) EnableMenuItem(menu, id, MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
  TBBUTTON left = {};
  // Disabling touches the left key only if it gives a service command, so another command there
  // stays usable; enabling applies to whatever it gives.
  if (SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)) &&
      (enable || IsServiceCommand(left.idCommand)))
    SendMessageW(g_shell.menuBar, TB_ENABLEBUTTON, left.idCommand, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

HWND CreateMenuBar(HWND window, UINT menu_id) { return CreateMenuBar(g_shell.resources, window, menu_id); }

bool ReplaceCurrentMenuBar(HWND window, UINT menu_id) {
  if (g_shell.menuBar) DestroyWindow(g_shell.menuBar);
  g_shell.menuBar = CreateMenuBar(window, menu_id);
  // A new bar knows nothing of an earlier disabling, so it is repeated here; after a failed
  // creation the call returns at once.
  if (g_shell.commandsDisabled) EnableServiceMenuItems(false);
  return g_shell.menuBar != nullptr;
}

