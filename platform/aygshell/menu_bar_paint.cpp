/*
 * Paints a whole soft-key bar into the caller's device context, from back to front: a vertical
 * gradient, the divider, then each key's label. Nothing is remembered between paints; key
 * rectangles, labels, font and pressed or enabled state are asked from the toolbar each time. The
 * order matters, because each step draws over the one before.
 */
#include "platform/aygshell/menu_bar_paint.h"

#include <commctrl.h>

namespace {

const COLORREF kBandTop = RGB(0x4A, 0x52, 0x60);
const COLORREF kBandBottom = RGB(0x10, 0x14, 0x1C);
const COLORREF kHeldTop = RGB(0x3C, 0x7C, 0xD0);
const COLORREF kHeldBottom = RGB(0x18, 0x48, 0x98);
const COLORREF kLabel = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kDisabledLabel = RGB(0x8C, 0x90, 0x98);
const COLORREF kDivider = RGB(0x70, 0x78, 0x88);

// Dividing by steps - 1 makes the last row reach `to` exactly. From 74 to 16 over 26 rows, row 0
// gives 74, row 13 gives 44 and row 25 gives 16. A single step divides by 1 and yields `from`.
int Mix(int from, int to, int step, int steps) { return from + (to - from) * step / (steps > 1 ? steps - 1 : 1); }

void FillBand(HDC dc, const RECT& area, COLORREF top, COLORREF bottom) {
  const int rows = area.bottom - area.top;
  for (int row = 0; row < rows; ++row) {
    const COLORREF colour = RGB(Mix(GetRValue(top), GetRValue(bottom), row, rows),
                                Mix(GetGValue(top), GetGValue(bottom), row, rows),
                                Mix(GetBValue(top), GetBValue(bottom), row, rows));
    HBRUSH brush = CreateSolidBrush(colour);
    RECT line = {area.left, area.top + row, area.right, area.top + row + 1};
    FillRect(dc, &line, brush);
    DeleteObject(brush);
  }
}

void DrawKey(HWND bar, HDC dc, int index) {
  TBBUTTON button = {};
  RECT key;
  if (!SendMessageW(bar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button)) ||
      !SendMessageW(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&key)))
    return;
  // A held key's band covers its whole rectangle, and for the left key that includes the divider's
  // column.
  if (button.fsState & TBSTATE_PRESSED) FillBand(dc, key, kHeldTop, kHeldBottom);
  wchar_t text[64] = L"";
  // This message takes the command id, not the index, and no buffer size, so the buffer must hold
  // the longest label. It matches the 64 characters of SoftKey::text.
  SendMessageW(bar, TB_GETBUTTONTEXTW, button.idCommand, reinterpret_cast<LPARAM>(text));
  SetTextColor(dc, (button.fsState & TBSTATE_ENABLED) ? kLabel : kDisabledLabel);
  DrawTextW(dc, text, -1, &key, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

void DrawDivider(HWND bar, HDC dc, const RECT& client) {
  RECT left;
  if (!SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&left))) return;
  // The line stops a quarter of the height short at both ends: on a bar 26 pixels high it runs
  // from 6 to 20.
  const int inset = (client.bottom - client.top) / 4;
  HBRUSH brush = CreateSolidBrush(kDivider);
  RECT line = {left.right - 1, client.top + inset, left.right, client.bottom - inset};
  FillRect(dc, &line, brush);
  DeleteObject(brush);
}

}  // namespace

void PaintMenuBar(HWND bar, HDC dc) {
  RECT client;
  GetClientRect(bar, &client);
  FillBand(dc, client, kBandTop, kBandBottom);
  DrawDivider(bar, dc, client);
  // The font belongs to the toolbar and is only borrowed here, so the old one is selected back at
  // the end.
  HGDIOBJ old_font = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
  SetBkMode(dc, TRANSPARENT);
  const int keys = static_cast<int>(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
  for (int index = 0; index < keys; ++index) DrawKey(bar, dc, index);
  SelectObject(dc, old_font);
}
