// Fitting a label into its rectangle the way a handset screen does it: the
// same font a little smaller, or two lines, rather than a cut-off text.
#pragma once

#include <windows.h>

struct FittedText {
  HFONT font = nullptr;  // owned by the caller (DeleteObject)
  RECT rect = {};        // where to draw: the rectangle, or its lines centred in it
  UINT format = 0;
};

// Fits text into rect for DrawText on dc, starting from the font base:
// - one line in the largest font from base's height down to three quarters
//   of it in which the text is not wider than rect;
// - otherwise lines broken at words in the largest font down to half of
//   base's height whose lines fit rect's width and height together;
// - otherwise one line in base with an end ellipsis.
// single_line is the format of the one-line case (DT_SINGLELINE, alignment).
FittedText FitText(HDC dc, const wchar_t* text, const RECT& rect, const LOGFONTW& base, UINT single_line);
