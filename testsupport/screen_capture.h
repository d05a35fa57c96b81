// Win32 tests that look at the screen: turn it to a size and capture what
// it shows.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

// The screen's pixels, top-down, 32 bits each (0x00RRGGBB).
struct ScreenCapture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  // The smallest rectangle (within `area`) holding every pixel that
  // passes `test`; empty when none does.
  template <typename Test>
  RECT Bounds(const RECT& area, Test test) const {
    RECT found = {area.right, area.bottom, area.left, area.top};
    for (int y = area.top < 0 ? 0 : area.top; y < area.bottom && y < height; ++y)
      for (int x = area.left < 0 ? 0 : area.left; x < area.right && x < width; ++x)
        if (test(At(x, y))) {
          if (x < found.left) found.left = x;
          if (y < found.top) found.top = y;
          if (x + 1 > found.right) found.right = x + 1;
          if (y + 1 > found.bottom) found.bottom = y + 1;
        }
    if (found.left >= found.right) SetRectEmpty(&found);
    return found;
  }
};

ScreenCapture CaptureScreen();

// What draw(memory, screen) paints into a width x height 32-bit top-down
// section selected into a memory DC made for the screen's DC; an empty
// capture when the section cannot be made.
ScreenCapture DrawIntoSection(int width, int height, const std::function<void(HDC memory, HDC screen)>& draw);

// Writes the capture as a 32-bit BMP file; false when it cannot.
bool SaveCaptureBmp(const ScreenCapture& capture, const wchar_t* path);

// Turns the screen to width x height (the emulator's display setting) and
// lets this thread's windows see the change; false when the screen did not
// take that size.
bool SetScreenSize(int width, int height);

// Whether the display offers a size. The emulator's offers the device's own
// size, its rotation and the landscape sizes that fit its display: a QVGA
// device offers 240x320, 320x240 and 640x480, a VGA one 480x640, 640x480
// and 320x240.
bool DisplayOffers(int width, int height);

// Text drawn alone, the way a screen drew it (font, colour, format), over a
// width x height area filled with background: what a capture must show in
// the text's place.
ScreenCapture RenderTextAlone(const wchar_t* text, int width, int height, HFONT font, COLORREF colour,
                              COLORREF background, UINT format);

// Dispatches this thread's messages for about ms milliseconds.
void PumpFor(int ms);

// The text of a cell of a list view (at most 299 units).
std::wstring ListCellText(HWND list, int row, int column);

}  // namespace testsupport
