// Texts of the resource library.
#pragma once

#include <windows.h>

#include <cstdarg>

// The read-only text of a string resource (empty when missing); valid while
// the resource library is loaded.
const wchar_t* ResString(UINT id);

// Formats a template with FormatMessage (%1, %2, ... inserts); returns the
// units written (0 on failure, with an empty buffer).
int FormatString(wchar_t* buffer, DWORD units, const wchar_t* format_template, ...);
