// The shell's one soft-key menu bar, made from HalvexRcDll's menus.
#pragma once

#include <windows.h>

#include "shared/ui/soft_keys.h"

// A menu bar for window from menu resource id of HalvexRcDll, or null (the
// UI kit's CreateMenuBar, RightMenu and ReplaceMenuItem come with this).
HWND CreateMenuBar(HWND window, UINT menu_id);

// Replaces the current menu bar with menu bar menu_id made for window;
// false when it could not be made (the old one is gone either way).
bool ReplaceCurrentMenuBar(HWND window, UINT menu_id);


// Enables or disables the four service items of the current menu bar's
// right menu and its left soft key when that gives one of them. A menu bar
// made while DisableCommands holds comes up with them disabled.
void EnableServiceMenuItems(bool enable);
