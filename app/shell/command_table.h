// The one command table of HalvexPPC's windows: the main window, the main
// screen and every view route WM_COMMAND through it.
#pragma once

#include <windows.h>

struct CommandEntry {
  UINT id;
  void (*handle)(HWND window, UINT id, LPARAM lparam, UINT code);
};

// Runs the handler of the low word of wparam; false when the id is not in
// the table (the caller ignores it).
bool RouteCommand(HWND window, WPARAM wparam, LPARAM lparam);
