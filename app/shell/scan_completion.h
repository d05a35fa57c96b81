// The end of a scan job on the main window (message 1025, sent by the scan
// thread with its ScanSummary, which the handler frees).
#pragma once

#include <windows.h>

LRESULT OnScanComplete(HWND window, WPARAM wparam, LPARAM lparam);
