// The handset shell's shortcut files and special folders.
//
// A shortcut (".lnk") is a short text file: the length of the target in
// characters, "#", and the target, e.g.
//   29#"\Windows\Cardwake.exe" -x
// The target is a command line (a program path, quoted when it holds
// blanks, and any arguments). The shell runs it when the user taps the
// shortcut in a menu or when it lies in the startup folder at boot.
#pragma once

#include <windows.h>

// Writes the shortcut file (replacing an existing one); false when the file
// cannot be written or target is empty or longer than MAX_PATH.
BOOL SHCreateShortcut(LPCWSTR shortcut, LPCWSTR target);

// Reads a shortcut's target into target (at most size units with the
// terminator); false when the file is missing, not a shortcut, or its
// target does not fit.
BOOL SHGetShortcutTarget(LPCWSTR shortcut, LPWSTR target, int size);

// The handset's special folders, as device paths without a drive.
#ifndef CSIDL_PROGRAMS
constexpr int CSIDL_PROGRAMS = 0x0002;   // \Windows\Start Menu\Programs
#endif
#ifndef CSIDL_STARTUP
constexpr int CSIDL_STARTUP = 0x0007;    // \Windows\StartUp
#endif
#ifndef CSIDL_STARTMENU
constexpr int CSIDL_STARTMENU = 0x000b;  // \Windows\Start Menu
#endif

// Writes the folder's path (at most MAX_PATH units); with create set the
// folder is made when missing. False for any other folder id.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
