// Finding and stopping the system's other programs by executable name.
#pragma once

#include <windows.h>

namespace halvex::setup {

// The id of the first process whose executable name equals name (case
// matters), found in a toolhelp snapshot; 0 when none runs. Waits 100 ms
// after a find, so that a program just started has settled.
DWORD FindProcessId(const wchar_t* name);

// Ends the named program with exit code 0 when it runs and can be opened;
// true when one was ended.
bool StopProcess(const wchar_t* name);

}  // namespace halvex::setup
