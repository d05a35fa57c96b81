/*
 * Records each text with the settings it is drawn with, then draws it.
 */
#include "shared/ui/drawn_texts.h"

int DrawnTexts::Draw(HDC dc, const wchar_t* text, RECT* rect, UINT format) {
  DrawnText drawn = {};
  drawn.text = text ? text : L"";
  // Copied before the DrawTextW call, which changes the rectangle under DT_CALCRECT.
  drawn.rect = *rect;
  drawn.format = format;
  drawn.colour = GetTextColor(dc);
  HGDIOBJ font = GetCurrentObject(dc, OBJ_FONT);
  if (!font || GetObjectW(font, sizeof drawn.font, &drawn.font) != sizeof drawn.font) drawn.font = LOGFONTW{};
  texts_.push_back(drawn);
  return DrawTextW(dc, drawn.text.c_str(), -1, rect, format);
}
