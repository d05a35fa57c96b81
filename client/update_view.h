// The update view (template 105): the installed versions and the date of
// the last update, the start and back buttons, the library's status text
// and the download's progress.
#pragma once

#include <windows.h>

INT_PTR CALLBACK UpdateViewProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam);

// The view's commands (buttons 1068/1067, menu commands 40007/40008).
void StartUpdate(HWND view);
void LeaveUpdate(HWND view);

// WM_SERVICE_NOTIFY of the update view.
LRESULT OnUpdateNotify(HWND view, WPARAM code, LPARAM lparam);
