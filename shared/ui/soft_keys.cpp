/*
 * Creates a shell menu bar from a menu resource and edits the popup of its right soft key through
 * the handle that CreateMenuBar returns.
 */
#include "shared/ui/soft_keys.h"

#include <commctrl.h>

#include "platform/aygshell/aygshell.h"

HWND CreateMenuBar(HMODULE module, HWND window, UINT menu_id) {
  SHMENUBARINFO info = {};
  info.cbSize = sizeof info;
  info.hwndParent = window;
  info.dwFlags = SHCMBF_HMENU;
  info.nToolBarId = menu_id;
  info.hInstRes = module;
  if (!SHCreateMenuBar(&info)) return nullptr;
  return info.hwndMB;
}

HMENU RightMenu(HWND menu_bar) {
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
  // TBIF_BYINDEX makes the 1 a button position instead of a command id; a negative answer means
  // there is no such button.
  if (SendMessageW(menu_bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)) < 0) return nullptr;
  return reinterpret_cast<HMENU>(info.lParam);
}

void ReplaceMenuItem(HWND menu_bar, UINT old_id, UINT new_id, const wchar_t* text) {
  HMENU menu = RightMenu(menu_bar);
  if (!menu) return;
  // The insert comes first because old_id marks the position, which is lost once that item is
  // deleted.
  InsertMenuW(menu, old_id, MF_BYCOMMAND | MF_STRING, new_id, text);
  DeleteMenu(menu, old_id, MF_BYCOMMAND);
}
