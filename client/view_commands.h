// The command table of Communication's main window and its views: one
// table, so a command means the same from a button, a soft key or the
// main window.
#pragma once

#include <windows.h>

// Dispatches WM_COMMAND by the low word of wparam; false when the id is not
// in the table.
bool RouteViewCommand(HWND window, WPARAM wparam);

// The leave action of the open view (the cancel command, id 2).
void LeaveCurrentView(HWND window);

// Starts peghelp.exe with a help anchor of "file:hxwm.htm".
void OpenHelp(const wchar_t* anchor);

// The view's busy state: the start (or send) button and the left soft key.
void SetBusy(HWND view, int start_button, bool busy);
