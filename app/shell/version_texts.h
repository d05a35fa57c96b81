// The version and identity texts the main screen shows.
#pragma once

#include <cstddef>

// "2400200000" -> "2.4.00.20": the first six characters with a point after
// the first, second and fourth (fewer characters give what there is).
void DottedModuleVersion(const wchar_t* module_version, wchar_t* out, size_t units);

// Fills the shell's version, program version and client id texts from the
// program folder's information files.
void ReadVersionTexts();
