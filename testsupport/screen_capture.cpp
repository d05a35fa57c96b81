/*
 * Draws into an off-screen bitmap and hands its pixels back, so that a test can compare what the
 * screen shows with what it should show. CaptureScreen and RenderTextAlone both go through
 * DrawIntoSection, which owns the GDI objects and passes the drawing step two device contexts. The
 * remaining functions change the display size, run the message loop, read list cells and save
 * captures.
 */
#include "testsupport/screen_capture.h"

#include <commctrl.h>

#include <cstdio>
#include <cstring>

namespace testsupport {

namespace {

// A 32-bit top-down bitmap whose pixels are at *bits.
HBITMAP TopDownDib(HDC dc, int width, int height, void** bits) {
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory, the order that ScreenCapture::At relies
  // on.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  return CreateDIBSection(dc, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

}  // namespace

ScreenCapture DrawIntoSection(int width, int height, const std::function<void(HDC memory, HDC screen)>& draw) {
  ScreenCapture c;
  if (width <= 0 || height <= 0) return c;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  void* bits = nullptr;
  HBITMAP dib = TopDownDib(screen, width, height, &bits);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    draw(memory, screen);
    // GDI may batch drawing calls, so they must be flushed before the pixels are read directly.
    GdiFlush();
    c.width = width;
    c.height = height;
    // Rows of 32-bit pixels need no padding, so the section is one run of width * height values.
    c.pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + width * height);
    // The bitmap has to leave the DC before it can be deleted.
    SelectObject(memory, old);
  }
  if (dib) DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return c;
}

ScreenCapture CaptureScreen() {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  return DrawIntoSection(width, height,
                         [&](HDC memory, HDC screen) { BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY); });
}

bool SaveCaptureBmp(const ScreenCapture& c, const wchar_t* path) {
  FILE* file = _wfopen(path, L"wb");
  if (!file) return false;
  const uint32_t image = static_cast<uint32_t>(c.pixels.size() * 4);
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  // The pixels start after 14 bytes of file header and 40 of info header. A 240x320 capture has
  // 307,200 bytes of pixels and a file size of 307,254.
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(c.width));
  // The negative height marks the rows as top-down, so they are written without flipping.
  put32(22, static_cast<uint32_t>(-c.height));
  header[26] = 1;
  header[28] = 32;
  put32(34, image);
  const bool written = fwrite(header, 1, sizeof header, file) == sizeof header &&
                       fwrite(c.pixels.data(), 4, c.pixels.size(), file) == c.pixels.size();
  // fclose comes first so that it runs even after a failed write; it also flushes, so its own
  // failure counts.
  return fclose(file) == 0 && written;
}

bool DisplayOffers(int width, int height) {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
    if (static_cast<int>(mode.dmPelsWidth) == width && static_cast<int>(mode.dmPelsHeight) == height) return true;
  return false;
}

ScreenCapture RenderTextAlone(const wchar_t* text, int width, int height, HFONT font, COLORREF colour,
                              COLORREF background, UINT format) {
  return DrawIntoSection(width, height, [&](HDC memory, HDC) {
    RECT all = {0, 0, width, height};
    HBRUSH fill = CreateSolidBrush(background);
    FillRect(memory, &all, fill);
    DeleteObject(fill);
    HGDIOBJ old_font = SelectObject(memory, font);
    // Keeps the fill visible behind the glyphs instead of a box in the DC's background colour.
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, colour);
    DrawTextW(memory, text, -1, &all, format);
    SelectObject(memory, old_font);
  });
}

void PumpFor(int ms) {
  const DWORD start = GetTickCount();
  MSG message;
  do {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Keeps the wait from spinning. The body runs once even for 0 ms, and the unsigned difference
    // below survives a wrap of the tick count: from 0xFFFFFFF0 to 0x10 is 32 ms.
    Sleep(5);
  } while (GetTickCount() - start < static_cast<DWORD>(ms));
}

// The message carries a plain pointer to a local buffer, so the list must belong to this process.
// The buffer starts empty, which is the result when the control fills in nothing.
std::wstring ListCellText(HWND list, int row, int column) {
  wchar_t text[300] = L"";
  LVITEMW item = {};
  item.iSubItem = column;
  item.pszText = text;
  item.cchTextMax = 300;
  SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
  return text;
}

bool SetScreenSize(int width, int height) {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  if (ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL) return false;
  // Lets this thread's windows handle the size change before the metrics are compared.
  PumpFor(300);
  return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height;
}

}  // namespace testsupport
