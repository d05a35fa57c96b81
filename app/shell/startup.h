// Process start of HalvexPPC.
#pragma once

#include <windows.h>

// Start-up steps up to the message loop. True when the program runs (the
// caller runs RunMessageLoop); false when it must end now with *exit_code
// (another instance was brought forward, or a start-up step failed).
// resource_library is normally "HalvexRcDll.dll".
bool StartShell(HINSTANCE instance, const wchar_t* resource_library, int* exit_code);

// Runs the message loop until WM_QUIT; returns its code.
int RunMessageLoop();

// The whole program: StartShell, then the message loop.
int HalvexPPCMain(HINSTANCE instance);
