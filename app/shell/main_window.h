// The main window of HalvexPPC (class "HalvexPPC"): the target of every
// message other programs send, owner of the tray icon and the timer.
#pragma once

#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// The definitions-due time of a successful update: now + 7 days.
void RecordUpdateSuccess();
