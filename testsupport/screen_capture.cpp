#include "testsupport/screen_capture.h"

#include <cstdio>
#include <cstring>

namespace testsupport {

ScreenCapture CaptureScreen() {
  ScreenCapture c;
  c.width = GetSystemMetrics(SM_CXSCREEN);
  c.height = GetSystemMetrics(SM_CYSCREEN);
  c.pixels.assign(static_cast<size_t>(c.width) * c.height, 0);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = c.width;
  info.bmiHeader.biHeight = -c.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (dib && bits) {
    HGDIOBJ old = SelectObject(memory, dib);
    BitBlt(memory, 0, 0, c.width, c.height, screen, 0, 0, SRCCOPY);
    GdiFlush();
    memcpy(c.pixels.data(), bits, c.pixels.size() * 4);
    SelectObject(memory, old);
    DeleteObject(dib);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return c;
}

bool SaveCaptureBmp(const ScreenCapture& c, const wchar_t* path) {
  FILE* file = _wfopen(path, L"wb");
  if (!file) return false;
  const uint32_t image = static_cast<uint32_t>(c.pixels.size() * 4);
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(c.width));
  put32(22, static_cast<uint32_t>(-c.height));
  header[26] = 1;
  header[28] = 32;
  put32(34, image);
  const bool written = fwrite(header, 1, sizeof header, file) == sizeof header &&
                       fwrite(c.pixels.data(), 4, c.pixels.size(), file) == c.pixels.size();
  return fclose(file) == 0 && written;
}

void PumpFor(int ms) {
  const DWORD start = GetTickCount();
  MSG message;
  do {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    Sleep(5);
  } while (GetTickCount() - start < static_cast<DWORD>(ms));
}

bool SetScreenSize(int width, int height) {
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  mode.dmPelsWidth = width;
  mode.dmPelsHeight = height;
  mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
  if (ChangeDisplaySettingsExW(nullptr, &mode, nullptr, 0, nullptr) != DISP_CHANGE_SUCCESSFUL) return false;
  PumpFor(300);
  return GetSystemMetrics(SM_CXSCREEN) == width && GetSystemMetrics(SM_CYSCREEN) == height;
}

}  // namespace testsupport
