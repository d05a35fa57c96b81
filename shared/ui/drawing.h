// Drawing shared by the views of every program: the screen's size, bitmap
// stretching and the tiled background strip.
#pragma once

#include <windows.h>

// A new bitmap of width x height with the source stretched into it (the
// source's colour depth, at least 24 bits). The caller owns the result; null
// on failure.
HBITMAP StretchBitmap(HBITMAP source, int width, int height);

// Draws bitmap stretched over (x, y, width, height) of dc with the stretch
// mode given (HALFTONE, COLORONCOLOR); nothing without a bitmap.
void DrawStretched(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int stretch_mode);

// The screen size (SM_CXSCREEN, SM_CYSCREEN).
struct ScreenSize {
  int w;
  int h;
  bool Landscape() const { return w >= h; }
  int Short() const { return w < h ? w : h; }
  int Long() const { return w < h ? h : w; }
};
ScreenSize GetScreenSize();

// Tiles strip (every second column) over a screen-sized area of dc; white
// when there is no strip.
void TileStrip(HDC dc, HBITMAP strip);

// The tiled strip drawn off screen and copied to dc in one go (a view's
// WM_ERASEBKGND).
void PaintTiledBackground(HDC dc, HBITMAP strip);
