// Communication's main window (class "MyFirstPPC"): the owner of the view,
// which HalvexPPC finds by class and title to bring it forward.
#pragma once

#include <windows.h>

LRESULT CALLBACK CommMainWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

// Registers the class; false when it cannot be registered.
bool RegisterMainWindowClass(HINSTANCE instance);
