// The shell's soft-key menu bar and the commands it disables while
// Communication runs.
#pragma once

#include <windows.h>

// A menu bar for window from menu resource id of the resource library, or
// null.
HWND CreateMenuBar(HWND window, UINT menu_id);

// Replaces the current menu bar with menu bar menu_id made for window;
// false when it could not be made (the old one is gone either way).
bool ReplaceCurrentMenuBar(HWND window, UINT menu_id);

// The popup menu of the menu bar's right soft key (button index 1).
HMENU RightMenu(HWND menu_bar);

// Puts an item new_id with text before old_id in RightMenu, then deletes
// old_id.
void ReplaceMenuItem(HWND menu_bar, UINT old_id, UINT new_id, const wchar_t* text);

// Disables the scan and update buttons, the four service menu items and a
// left soft key that gives one of them (before Communication starts). They
// stay disabled, also on menu bars made meanwhile, until EnableCommands.
void DisableCommands();
// Re-reads the version texts, refreshes the main screen and enables what
// DisableCommands disabled.
void EnableCommands();
// Disables the main screen's buttons again while DisableCommands holds (for
// a main screen made or reset meanwhile).
void ApplyScreenCommandState(HWND screen);
