/*
 * Stretches and tiles bitmaps through memory device contexts. The screen's size sets the area for
 * the tiled background, which is composed off screen first and then copied to the target in one
 * step.
 */
#include "shared/ui/drawing.h"

#include "shared/ui/gdi_objects.h"

HBITMAP StretchBitmap(HBITMAP source, int width, int height) {
  BITMAP info = {};
  if (!source || width <= 0 || height <= 0 || !GetObjectW(source, sizeof info, &info)) return nullptr;
  // A device-independent bitmap keeps the source's colour format whatever
  // the display's is (a device bitmap of another depth would not draw).
  BITMAPINFO format = {};
  format.bmiHeader.biSize = sizeof format.bmiHeader;
  format.bmiHeader.biWidth = width;
  format.bmiHeader.biHeight = height;
  format.bmiHeader.biPlanes = info.bmPlanes;
  // Sources of 16 bits are raised to 24 and 32 stays 32; these depths need no colour table, so the
  // header alone describes the format.
  format.bmiHeader.biBitCount = info.bmBitsPixel >= 24 ? info.bmBitsPixel : 24;
  format.bmiHeader.biCompression = BI_RGB;
  WindowDc screen(nullptr);
  void* bits = nullptr;
  Bitmap result(CreateDIBSection(screen.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!result) return nullptr;
  MemoryDc from(screen.get());
  MemoryDc to(screen.get());
  {
    // Both selections go out of scope before the bitmap is released to the caller, because GDI
    // cannot select a bitmap into two contexts at once.
    Selected source_in(from.get(), source);
    Selected result_in(to.get(), result.get());
    SetStretchBltMode(to.get(), HALFTONE);
    // GDI requires the brush origin to be set again after choosing HALFTONE, or the brush may be
    // misaligned.
    SetBrushOrgEx(to.get(), 0, 0, nullptr);
    StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  }
  return result.Release();
}

void DrawStretched(HDC dc, HBITMAP bitmap, int x, int y, int width, int height, int stretch_mode) {
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  MemoryDc from(dc);
  Selected picture(from.get(), bitmap);
  // The mode and brush origin stay changed on the caller's dc.
  SetStretchBltMode(dc, stretch_mode);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, x, y, width, height, from.get(), 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
}

ScreenSize GetScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void TileStrip(HDC dc, HBITMAP strip) {
  const ScreenSize screen = GetScreenSize();
  BITMAP info = {};
  if (!strip || !GetObjectW(strip, sizeof info, &info)) {
    RECT all = {0, 0, screen.w, screen.h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  MemoryDc from(dc);
  Selected strip_in(from.get(), strip);
  // The strip is copied at its full width every two columns, so each copy overlaps the previous
  // one when the strip is wider than that.
  for (int x = 0; x < screen.w; x += 2) BitBlt(dc, x, 0, info.bmWidth, screen.h, from.get(), 0, 0, SRCCOPY);
}

void PaintTiledBackground(HDC dc, HBITMAP strip) {
  const ScreenSize screen = GetScreenSize();
  MemoryDc memory(dc);
  // Made compatible with dc, not memory: a new memory context holds a monochrome bitmap and would
  // give a monochrome canvas.
  Bitmap canvas(CreateCompatibleBitmap(dc, screen.w, screen.h));
  if (!memory || !canvas) return;
  Selected canvas_in(memory.get(), canvas.get());
  TileStrip(memory.get(), strip);
  BitBlt(dc, 0, 0, screen.w, screen.h, memory.get(), 0, 0, SRCCOPY);
}
