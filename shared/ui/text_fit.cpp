/*
 * Chooses a font and DrawText format by measuring trial fonts one unit smaller each time, first on
 * a single line, then broken at words, and at last settles for an ellipsis. Rejected trial fonts
 * are deleted at once, so the returned one is the only font left to free.
 */
#include "shared/ui/text_fit.h"

namespace {

HFONT FontOfHeight(const LOGFONTW& base, int height) {
  LOGFONTW font = base;
  // The sign of lfHeight selects character height (negative) or cell height (positive), so base's
  // sign is kept.
  font.lfHeight = base.lfHeight < 0 ? -height : height;
  font.lfWidth = 0;
  return CreateFontIndirectW(&font);
}

// The size text needs in font: one line, or lines broken within width.
SIZE Needed(HDC dc, HFONT font, const wchar_t* text, int width, bool lines) {
  HGDIOBJ old = SelectObject(dc, font);
  RECT needed = {0, 0, width, 0};
  DrawTextW(dc, text, -1, &needed, DT_CALCRECT | DT_NOPREFIX | (lines ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  return {needed.right - needed.left, needed.bottom - needed.top};
}

}  // namespace

FittedText FitText(HDC dc, const wchar_t* text, const RECT& rect, const LOGFONTW& base, UINT single_line) {
  const int width = rect.right - rect.left, height = rect.bottom - rect.top;
  const int full = base.lfHeight < 0 ? -base.lfHeight : base.lfHeight;
  FittedText fitted;
  fitted.rect = rect;
  // This is size >= 3/4 of full in integers: a full of 20 tries 20 down to 15, as 15 * 4 = 20 * 3.
  for (int size = full; size > 0 && size * 4 >= full * 3; --size) {
    HFONT font = FontOfHeight(base, size);
    if (font && Needed(dc, font, text, width, false).cx <= width) {
      fitted.font = font;
      fitted.format = single_line;
      return fitted;
    }
    if (font) DeleteObject(font);
  }
  for (int size = full; size > 0 && size * 2 >= full; --size) {
    HFONT font = FontOfHeight(base, size);
    // A font that could not be created counts as one unit too wide, so that size is passed over.
    const SIZE needed = font ? Needed(dc, font, text, width, true) : SIZE{width + 1, 0};
    if (needed.cx <= width && needed.cy <= height) {
      fitted.font = font;
      fitted.rect.top += (height - needed.cy) / 2;
      fitted.rect.bottom = fitted.rect.top + needed.cy;
      // DrawText centres vertically only with DT_SINGLELINE, so the shifted rectangle does it
      // here.
      fitted.format = (single_line & ~(DT_SINGLELINE | DT_VCENTER | DT_BOTTOM)) | DT_WORDBREAK | DT_NOPREFIX;
      return fitted;
    }
    if (font) DeleteObject(font);
  }
  fitted.font = CreateFontIndirectW(&base);
  fitted.format = single_line | DT_END_ELLIPSIS;
  return fitted;
}
