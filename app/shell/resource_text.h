// Texts of HalvexPPC's resource library (the UI kit's ResourceString with
// HalvexRcDll).
#pragma once

#include <windows.h>

#include "shared/ui/resource_text.h"

// The read-only text of a string resource of HalvexRcDll (empty when
// missing); valid while the library is loaded.
const wchar_t* ResString(UINT id);
