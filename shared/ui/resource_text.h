// Texts of a program's resource library (HalvexRcDll for HalvexPPC,
// VirAdERUVov for Communication), by id.
#pragma once

#include <windows.h>

// The read-only text of string resource id of module (empty when missing or
// not NUL-terminated); valid while the library is loaded.
const wchar_t* ResourceString(HMODULE module, UINT id);

// Formats a template with FormatMessage (%1, %2, ... inserts); returns the
// units written (0 on failure, with an empty buffer).
int FormatString(wchar_t* buffer, DWORD units, const wchar_t* format_template, ...);
