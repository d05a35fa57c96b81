// Cardwake: starts HalvexPPC from where it was installed, waiting for the
// storage card that holds it to be mounted.
#pragma once

#include <windows.h>

#include <string>

namespace halvex::cardwake {

struct LauncherTiming {
  DWORD first_wait_ms = 3000;   // before the first attempt: the card mounts
  DWORD retry_pause_ms = 1000;  // between attempts: no busy loop
};

// "AppFullPath" of HKEY_CURRENT_USER "\Software\Halvex\Anti-Virus" followed
// by "\HalvexPPC.exe"; empty when the key or the value cannot be read.
std::wstring ProgramPathFromRegistry();

// Waits, then tries until the program file is there and starts; returns
// once it has started. It keeps trying for as long as it takes.
void LaunchWhenPresent(const std::wstring& program, const LauncherTiming& timing);

// The whole program: 0 once HalvexPPC has been started, 1 when the install
// folder is not recorded.
int RunCardwake();

}  // namespace halvex::cardwake
