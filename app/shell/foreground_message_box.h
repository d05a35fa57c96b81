#pragma once

#include <windows.h>

// A message box owned by the window in front, or by no window when the
// front window is an untitled "Dialog" (a message that may appear while
// another program is in front).
int ForegroundMessageBox(const wchar_t* text, const wchar_t* caption, UINT flags);
