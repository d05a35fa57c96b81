// HalvexPPC's background: the UI kit's tiled strip with the shell's strip,
// drawn while no scan job runs.
#pragma once

#include <windows.h>

#include "shared/ui/drawing.h"

// Tiles the background strip over a screen-sized area of dc.
void TileBackground(HDC dc);

// WM_ERASEBKGND of the main screen and of every view: the tiled background
// while no scan job runs. Returns 1.
LRESULT EraseWithBackground(HWND window, HDC dc);
