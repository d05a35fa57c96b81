// The main window of HalvexPPC (class "HalvexPPC"): the target of every
// message other programs send, owner of the tray icon and the timer.
#pragma once

#include <windows.h>

LRESULT CALLBACK MainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// A successful update: the definitions-due time becomes AddToNow with
// 7 days, the out-of-date flag is cleared and "Updating succeeded" logged.
void RecordUpdateSuccess();
