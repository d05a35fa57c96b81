// Soft-key menu bars made from a resource library's menus, and the popup
// menu of their right soft key.
#pragma once

#include <windows.h>

// A menu bar for window from menu resource menu_id of module, or null.
HWND CreateMenuBar(HMODULE module, HWND window, UINT menu_id);

// The popup menu of the menu bar's right soft key (button index 1).
HMENU RightMenu(HWND menu_bar);

// Puts an item new_id with text before old_id in RightMenu, then deletes
// old_id.
void ReplaceMenuItem(HWND menu_bar, UINT old_id, UINT new_id, const wchar_t* text);
