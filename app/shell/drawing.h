// Drawing shared by the main screen and every view.
#pragma once

#include <windows.h>

// A new bitmap of width x height with the source stretched into it (same
// planes and bits per pixel). The caller owns the result; null on failure.
HBITMAP StretchBitmap(HBITMAP source, int width, int height);

// The screen size (SM_CXSCREEN, SM_CYSCREEN).
struct ScreenSize {
  int w;
  int h;
  bool Landscape() const { return w >= h; }
  int Short() const { return w < h ? w : h; }
  int Long() const { return w < h ? h : w; }
};
ScreenSize GetScreenSize();

// Tiles the background strip over a screen-sized area of dc.
void TileBackground(HDC dc);

// WM_ERASEBKGND of the main screen and of every view: the tiled background
// while no scan job runs. Returns 1.
LRESULT EraseWithBackground(HWND window, HDC dc);

// A screen-sized memory device context holding the background; the scan job
// draws its progress on it. Free with FreeProgressSurface.
HDC MakeProgressSurface(HWND window);
void FreeProgressSurface(HDC surface);
