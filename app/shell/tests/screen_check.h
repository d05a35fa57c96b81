// Checks of what the screen shows: a capture of the whole screen, and the
// comparison of a drawn text with the same text rendered alone, so that a
// check holds whatever fonts the machine has.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "app/shell/tests/shell_fixture.h"
#include "shared/ui/drawn_texts.h"
#include "testsupport/screen_capture.h"

namespace shelltest {

// Whether a pixel's colour is the one looked for.
using PixelTest = bool (*)(int r, int g, int b);

bool Bluish(int r, int g, int b);
bool Greenish(int r, int g, int b);
bool Dark(int r, int g, int b);
bool Red(int r, int g, int b);

// The screen's pixels, top-down, 32 bits each.
struct Capture : testsupport::ScreenCapture {
  int R(int x, int y) const { return (pixels[y * width + x] >> 16) & 0xFF; }
  int G(int x, int y) const { return (pixels[y * width + x] >> 8) & 0xFF; }
  int B(int x, int y) const { return pixels[y * width + x] & 0xFF; }
  // Pixels in the rectangle matching a test.
  int Count(int x0, int y0, int x1, int y1, PixelTest test) const;
};

Capture CaptureScreen();

// Keeps a copy of the capture beside the test program for a person to look at.
void SaveCapture(const Capture& c, const wchar_t* name);

// Pumps messages until the condition holds, for at most five seconds: a
// display change and the repaints it causes take longer on a loaded machine.
template <typename Condition>
bool PumpUntil(Condition condition) {
  for (int waited = 0; waited < 5000; waited += 50) {
    if (condition()) return true;
    PumpMessages(50);
  }
  return condition();
}

// The pixels matching a test when one drawn text is rendered again, the same
// way, on white (or the given stock brush, black for light text): what the
// capture must show in its place.
int ReferenceCount(const DrawnText& drawn, PixelTest test, int background = WHITE_BRUSH);

// The text was drawn (it is among drawn, in the coordinates of window), and
// the capture shows it where it was drawn: at least most of the pixels the
// same text rendered alone shows.
void ExpectTextShown(const Capture& c, const std::vector<DrawnText>& drawn, HWND window, const wchar_t* text,
                     PixelTest test, const char* what);

// As ExpectTextShown for one text whose place and look are known.
void ExpectDrawnTextShown(const Capture& c, const DrawnText& drawn, HWND window, PixelTest test, const char* what,
                          int background = WHITE_BRUSH);

}  // namespace shelltest
