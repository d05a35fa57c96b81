/*
 * Judges whether a drawn text reached the screen by counting the pixels that pass a colour test.
 * The text is rendered again on its own in a bitmap the size of its rectangle, the same test is
 * counted there, and that rectangle of the screen capture must come close to the number. Counts
 * are compared and not positions, so a small shift inside the rectangle doesn't matter.
 */
#include "app/shell/tests/screen_check.h"

#include <gtest/gtest.h>

#include <cstring>

namespace shelltest {

bool Bluish(int r, int, int b) { return b > r + 60 && b > 120; }
bool Greenish(int r, int g, int b) { return g > r + 50 && g > b + 20; }
bool Dark(int r, int g, int b) { return r + g + b < 150; }
bool Red(int r, int g, int b) { return r > 200 && g < 80 && b < 80; }

int Capture::Count(int x0, int y0, int x1, int y1, PixelTest test) const {
  int n = 0;
  // Bounds are clipped to the capture, and x1 and y1 are exclusive as in a RECT: x0 = -5 with x1 =
  // 3 looks at columns 0 to 2.
  for (int y = y0 < 0 ? 0 : y0; y < y1 && y < height; ++y)
    for (int x = x0 < 0 ? 0 : x0; x < x1 && x < width; ++x)
      if (test(R(x, y), G(x, y), B(x, y))) ++n;
  return n;
}

Capture CaptureScreen() {
  Capture c;
  static_cast<testsupport::ScreenCapture&>(c) = testsupport::CaptureScreen();
  return c;
}

void SaveCapture(const Capture& c, const wchar_t* name) { testsupport::SaveCaptureBmp(c, ProgramFile(name).c_str()); }

int ReferenceCount(const DrawnText& drawn, PixelTest test, int background) {
  const int w = drawn.rect.right - drawn.rect.left, h = drawn.rect.bottom - drawn.rect.top;
  if (w <= 0 || h <= 0) return 0;
  Capture reference;
  static_cast<testsupport::ScreenCapture&>(reference) = testsupport::DrawIntoSection(w, h, [&](HDC memory, HDC) {
    RECT all = {0, 0, w, h};
    FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(background)));
    HFONT font = CreateFontIndirectW(&drawn.font);
    HGDIOBJ old_font = SelectObject(memory, font);
    SetBkMode(memory, TRANSPARENT);
    SetTextColor(memory, drawn.colour);
    DrawTextW(memory, drawn.text.c_str(), -1, &all, drawn.format);
    // A font can't be deleted while it is selected into a device context, so the old one goes back
    // first.
    SelectObject(memory, old_font);
    DeleteObject(font);
  });
  return reference.Count(0, 0, w, h, test);
}

void ExpectDrawnTextShown(const Capture& c, const DrawnText& drawn, HWND window, PixelTest test, const char* what,
                          int background) {
  RECT on_screen = drawn.rect;
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
  EXPECT_GE(on_screen.left, 0) << what;
  EXPECT_LE(on_screen.right, c.width) << what;
  const int expected = ReferenceCount(drawn, test, background);
  ASSERT_GT(expected, 0) << what << ": the text renders to some pixels in its font";
  const int shown = c.Count(on_screen.left, on_screen.top, on_screen.right, on_screen.bottom, test);
  // Three quarters of the expected pixels are enough: of 100 expected, 75 pass (300 >= 300) and 74
  // fail (296).
  EXPECT_GE(shown * 4, expected * 3) << what << ": " << shown << " pixels shown, " << expected << " when drawn alone";
}

void ExpectTextShown(const Capture& c, const std::vector<DrawnText>& drawn, HWND window, const wchar_t* text,
                     PixelTest test, const char* what) {
  const DrawnText* found = nullptr;
  // The loop doesn't stop at a match, so of equal texts the last one drawn is checked.
  for (const DrawnText& t : drawn)
    if (t.text == text) found = &t;
  ASSERT_NE(found, nullptr) << what << " was drawn";
  ExpectDrawnTextShown(c, *found, window, test, what);
}

}  // namespace shelltest
