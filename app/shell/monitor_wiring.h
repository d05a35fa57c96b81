// The real-time monitor of HalvexPPC's main window: switched on at start-up
// when protection is on, by command 40079, and around a cabinet repair; its
// notifications arrive at the main window as WM_FILECHANGEINFO.
#pragma once

#include <windows.h>

// 0, or -1 when the file-change service refuses.
int MonitorOn();
void MonitorOff();
bool MonitorIsOn();

// WM_FILECHANGEINFO (0x8101).
LRESULT OnFileChangeInfo(HWND window, WPARAM wparam, LPARAM lparam);
