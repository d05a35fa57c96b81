// How the soft-key bar looks: drawn by the bar itself instead of the
// toolbar's desktop buttons.
#pragma once

#include <windows.h>

// The bar's background, its two labels centred over their keys (grey while
// a key is disabled, on a lighter band while it is held down) and a thin
// divider between the keys.
void PaintMenuBar(HWND bar, HDC dc);
