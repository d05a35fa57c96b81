#include "app/shell/drawing.h"

#include "app/shell/shell_state.h"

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
  format.bmiHeader.biBitCount = info.bmBitsPixel >= 24 ? info.bmBitsPixel : 24;
  format.bmiHeader.biCompression = BI_RGB;
  HDC screen = GetDC(nullptr);
  void* bits = nullptr;
  HBITMAP result = CreateDIBSection(screen, &format, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!result) {
    ReleaseDC(nullptr, screen);
    return nullptr;
  }
  HDC from = CreateCompatibleDC(screen);
  HDC to = CreateCompatibleDC(screen);
  HGDIOBJ old_from = SelectObject(from, source);
  HGDIOBJ old_to = SelectObject(to, result);
  SetStretchBltMode(to, HALFTONE);
  SetBrushOrgEx(to, 0, 0, nullptr);
  StretchBlt(to, 0, 0, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(from, old_from);
  SelectObject(to, old_to);
  DeleteDC(from);
  DeleteDC(to);
  ReleaseDC(nullptr, screen);
  return result;
}

ScreenSize GetScreenSize() { return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

void TileBackground(HDC dc) {
  const ScreenSize screen = GetScreenSize();
  BITMAP strip = {};
  if (!g_shell.backgroundStrip || !GetObjectW(g_shell.backgroundStrip, sizeof strip, &strip)) {
    RECT all = {0, 0, screen.w, screen.h};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    return;
  }
  HDC from = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(from, g_shell.backgroundStrip);
  for (int x = 0; x < screen.w; x += 2) BitBlt(dc, x, 0, strip.bmWidth, screen.h, from, 0, 0, SRCCOPY);
  SelectObject(from, old);
  DeleteDC(from);
}

LRESULT EraseWithBackground(HWND window, HDC dc) {
  if (g_shell.scanRunning) return 1;
  const ScreenSize screen = GetScreenSize();
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, screen.w, screen.h);
  HGDIOBJ old = SelectObject(memory, canvas);
  TileBackground(memory);
  BitBlt(dc, 0, 0, screen.w, screen.h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
  return 1;
}

HDC MakeProgressSurface(HWND window) {
  const ScreenSize screen = GetScreenSize();
  HDC window_dc = GetDC(window);
  HDC surface = CreateCompatibleDC(window_dc);
  HBITMAP canvas = CreateCompatibleBitmap(window_dc, screen.w, screen.h);
  ReleaseDC(window, window_dc);
  if (!surface || !canvas) {
    if (canvas) DeleteObject(canvas);
    if (surface) DeleteDC(surface);
    return nullptr;
  }
  SelectObject(surface, canvas);
  TileBackground(surface);
  return surface;
}

void FreeProgressSurface(HDC surface) {
  if (!surface) return;
  HBITMAP canvas = static_cast<HBITMAP>(GetCurrentObject(surface, OBJ_BITMAP));
  DeleteDC(surface);
  if (canvas) DeleteObject(canvas);
}
