// The folder every file of the system is found in: the running
// executable's folder, with its trailing backslash.
#pragma once

#include <cstddef>

// The rule itself, for any path: copies path up to and including its last
// backslash into folder (capacity units, NUL included) and returns the number
// of characters copied. A path without a backslash, or a folder that does not
// fit, gives an empty text and 0.
size_t ProgramFolderFromPath(const char16_t* path, char16_t* folder, size_t capacity);

#ifdef _WIN32
#include <wchar.h>

// Executable paths longer than this many units are refused (empty text).
constexpr size_t kProgramPathMax = 128;

// The program folder of the running executable (the process's main module,
// also when called from a library). folder must hold kProgramPathMax units.
int GetProgramFolder(wchar_t* folder);
#endif
