// HalvexPPC seen from Communication: its main window (class "HalvexPPC",
// titled with string 61), the result messages, and the way back to it when
// the job ends.
#pragma once

#include <windows.h>

// HalvexPPC's main window, or null. Without the resource library the title
// is the one HalvexPPC always has.
HWND FindHalvexWindow();

// Sends a result message (0x404-0x408) to HalvexPPC and waits until it has
// been handled; nothing when HalvexPPC is not running.
void SendResult(UINT message, WPARAM wparam, LPARAM lparam);

// Shows HalvexPPC's main window and brings it to the front.
void ShowHalvex();

// The end of the job, for both views: the buttons' pictures go, the view
// ends, the main window goes, HalvexPPC comes to the front, the resource
// library is freed and the message loop is told to stop.
void FinishJob();
