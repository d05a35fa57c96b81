// A record of the texts one paint of a screen drew: each text with the
// rectangle, format flags, font and colour it was drawn with. A check of the
// screen renders the same text the same way and compares it with a capture,
// so it does not depend on which fonts the machine has.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct DrawnText {
  std::wstring text;
  RECT rect;
  UINT format;
  LOGFONTW font;
  COLORREF colour;
};

class DrawnTexts {
 public:
  // Forgets the texts of the previous paint.
  void Clear() { texts_.clear(); }
  // DrawTextW with the font and colour selected into dc, remembered.
  int Draw(HDC dc, const wchar_t* text, RECT* rect, UINT format);
  const std::vector<DrawnText>& texts() const { return texts_; }

 private:
  std::vector<DrawnText> texts_;
};
