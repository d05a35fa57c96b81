// The main window's side of the inbox rule: the answer to WM_COPYDATA is
// 2 (delete the message) or 1 (keep it).
#pragma once

#include <windows.h>

LRESULT OnIncomingSms(HWND window, WPARAM wparam, LPARAM lparam);
