/*
 * Draws the message box's own surface and its owner-drawn buttons from the MessageBoxState, which
 * it reads but never changes. The layout and fonts in that state must be ready first;
 * PlaceControls sees to this before the box is painted. The message text is not drawn here,
 * because a static control shows it. Each function puts the previous font back into the device
 * context it was given.
 */
#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/message_box_state.h"

namespace {

const COLORREF kBody = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kFrame = RGB(0x30, 0x40, 0x58);
const COLORREF kTitleBand = RGB(0x1E, 0x4E, 0x9A);
const COLORREF kTitleText = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kButtonFace = RGB(0xE8, 0xEC, 0xF2);
const COLORREF kButtonEdge = RGB(0x70, 0x7C, 0x90);
const COLORREF kButtonHeld = RGB(0x1E, 0x4E, 0x9A);
const COLORREF kButtonText = RGB(0x00, 0x00, 0x00);
const COLORREF kButtonHeldText = RGB(0xFF, 0xFF, 0xFF);
const COLORREF kFocusEdge = RGB(0x1E, 0x4E, 0x9A);

void Fill(HDC dc, const RECT& area, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &area, brush);
  DeleteObject(brush);
}

// A frame `thickness` pixels wide just inside `area`.
void Frame(HDC dc, const RECT& area, int thickness, COLORREF colour) {
  // The four strips overlap at the corners, which is harmless as they share one colour.
  Fill(dc, RECT{area.left, area.top, area.right, area.top + thickness}, colour);
  Fill(dc, RECT{area.left, area.bottom - thickness, area.right, area.bottom}, colour);
  Fill(dc, RECT{area.left, area.top, area.left + thickness, area.bottom}, colour);
  Fill(dc, RECT{area.right - thickness, area.top, area.right, area.bottom}, colour);
}

// Maps the picture bits of the type to a system icon. Null means no picture, and PaintMessageBox
// then skips that step.
LPCWSTR IconFor(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND:
      return IDI_HAND;
    case MB_ICONQUESTION:
      return IDI_QUESTION;
    case MB_ICONEXCLAMATION:
      return IDI_EXCLAMATION;
    case MB_ICONASTERISK:
      return IDI_ASTERISK;
  }
  return nullptr;
}

}  // namespace

void PaintMessageBox(HDC dc, const MessageBoxState& state) {
  const MessageBoxLayout& layout = state.layout;
  // The dialog has no border, so its client area is as large as the box on the screen, only with
  // its origin at 0, 0.
  RECT client = {0, 0, layout.box.right - layout.box.left, layout.box.bottom - layout.box.top};
  // The dialog answers WM_ERASEBKGND without erasing, so this fill has to cover the whole client
  // area.
  Fill(dc, client, kBody);
  Fill(dc, layout.title, kTitleBand);
  // Drawn after the title band, which would otherwise cover the frame along the top and upper
  // sides.
  Frame(dc, client, ScaleForDpi(1), kFrame);
  RECT caption = layout.title;
  InflateRect(&caption, -ScaleForDpi(6), 0);
  HGDIOBJ old = SelectObject(dc, state.titleFont);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kTitleText);
  DrawTextW(dc, state.caption, -1, &caption, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
  if (LPCWSTR id = IconFor(state.type)) {
    const int size = layout.icon.right - layout.icon.left;
    // The picture at the handset's size when the system has one, else the
    // standard one stretched.
    HICON sized = static_cast<HICON>(LoadImageW(nullptr, id, IMAGE_ICON, size, size, 0));
    // An icon from LoadImageW without LR_SHARED is this function's own and is destroyed after
    // drawing. The one from LoadIconW is shared by the system and must not be.
    HICON icon = sized ? sized : LoadIconW(nullptr, id);
    if (icon) DrawIconEx(dc, layout.icon.left, layout.icon.top, icon, size, size, 0, nullptr, DI_NORMAL);
    if (sized) DestroyIcon(sized);
  }
}

void DrawMessageBoxButton(const DRAWITEMSTRUCT& item, const MessageBoxState& state) {
  const bool held = (item.itemState & ODS_SELECTED) != 0;
  Fill(item.hDC, item.rcItem, held ? kButtonHeld : kButtonFace);
  const bool focused = (item.itemState & ODS_FOCUS) != 0;
  // Focus shows as a thicker edge: 2 pixels instead of 1 at 96 dpi, 4 instead of 2 at 192. On a
  // held button the focus edge has the same colour as the face.
  Frame(item.hDC, item.rcItem, ScaleForDpi(focused ? 2 : 1), focused ? kFocusEdge : kButtonEdge);
  // Room for 31 characters; the longest label in the button table, "Try Again", has 9.
  wchar_t text[32] = L"";
  GetWindowTextW(item.hwndItem, text, 32);
  RECT label = item.rcItem;
  HGDIOBJ old = SelectObject(item.hDC, state.bodyFont);
  SetBkMode(item.hDC, TRANSPARENT);
  SetTextColor(item.hDC, held ? kButtonHeldText : kButtonText);
  DrawTextW(item.hDC, text, -1, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  SelectObject(item.hDC, old);
}
