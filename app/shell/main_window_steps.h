#pragma once

#include <windows.h>

// The WM_CREATE steps of the main window.
void CreateMainWindowState(HWND window);
