/*
 * Loads, places and draws what the views have in common, keeping the bar, the background and the
 * button pictures in g_comm. LoadViewArt must run before the pictures can be drawn; it also fixes
 * the button size that later placement uses. Positions are fractions of the client area, turned
 * into pixels by AreaOf at each call, so the same values serve both screen orientations. PaintView
 * draws into a memory bitmap and copies it to the screen in one step.
 */
#include "client/view_art.h"

#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/message_box.h"
#include "shared/ui/drawing.h"
#include "shared/ui/gdi_objects.h"
#include "shared/ui/soft_keys.h"
#include "client/resources/viraderuvov_ids.h"

namespace {

constexpr wchar_t kNoMenuBarCaption[] = L"Halvex_AntiVirus";
constexpr UINT kNoMenuBarText = 62;

// Button pictures are twice as wide as high: b is the height.
int ButtonHeight() { return static_cast<int>(0.1 * GetScreenSize().Short()); }

void AddStretched(HIMAGELIST list, UINT id, int width, int height) {
  Bitmap source(SHLoadImageResource(g_comm.resources, id));
  Bitmap stretched(StretchBitmap(source.get(), width, height));
  if (stretched) ImageList_Add(list, stretched.get(), nullptr);
}

}  // namespace

bool CreateViewMenuBar(HWND view, UINT menu_id) {
  // The bar of the previous view goes first. If the new one cannot be made, g_comm.menuBar is
  // null, which EnableLeftSoftKey tests.
  if (g_comm.menuBar) DestroyWindow(g_comm.menuBar);
  g_comm.menuBar = CreateMenuBar(g_comm.resources, view, menu_id);
  if (g_comm.menuBar) return true;
  HandsetMessageBox(view, CommString(kNoMenuBarText), kNoMenuBarCaption, MB_OK | MB_ICONEXCLAMATION);
  return false;
}

void EnableLeftSoftKey(bool enable) {
  if (!g_comm.menuBar) return;
  // TB_ENABLEBUTTON wants a command id and not a position, so the id of button 0 is asked for
  // first.
  TBBUTTON left = {};
  if (SendMessageW(g_comm.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)))
    SendMessageW(g_comm.menuBar, TB_ENABLEBUTTON, left.idCommand, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

void LoadViewArt(const UINT (&button_bitmaps)[3], const UINT (&busy_bitmaps)[3]) {
  // Releases the pictures of the view shown before, whose handles would otherwise be overwritten
  // and lost.
  FreeViewArt();
  const ScreenSize s = GetScreenSize();
  Bitmap strip(SHLoadImageResource(g_comm.resources, IDB_VIEW_BACKGROUND));
  // Scales the strip with the screen but keeps it at least 2 pixels wide: a short side of 240
  // gives 2.016, so 2, and 480 gives 4.032, so 4. Its height is the long side, enough for either
  // orientation.
  const int strip_width = static_cast<int>(s.Short() * 0.0084) > 2 ? static_cast<int>(s.Short() * 0.0084) : 2;
  g_comm.background = StretchBitmap(strip.get(), strip_width, s.Long());
  const int b = ButtonHeight();
  g_comm.buttonSide = b;
  for (int i = 0; i < 3; ++i) {
    // An id of 0 leaves the slot without a list, and DrawPictureButton then draws nothing for it.
    if (!button_bitmaps[i]) continue;
    HIMAGELIST list = ImageList_Create(2 * b, b, ILC_COLOR24, 3, 1);
    if (!list) continue;
    // The list cuts a bitmap into images of its own width, so this strip of 4b becomes image 0
    // (pressed) and image 1 (normal), and the busy picture becomes image 2. With a short side of
    // 240, b is 24: the strip is 96 by 24 and each image 48 by 24.
    AddStretched(list, button_bitmaps[i], 4 * b, b);
    if (busy_bitmaps[i]) AddStretched(list, busy_bitmaps[i], 2 * b, b);
    g_comm.buttons[i].list = list;
    g_comm.buttons[i].hasBusy = busy_bitmaps[i] != 0;
  }
}

void FreeViewArt() {
  for (ButtonArt& art : g_comm.buttons) {
    if (art.list) ImageList_Destroy(art.list);
    // Resetting the entry lets this run again, as LoadViewArt does, without destroying a list
    // twice.
    art = ButtonArt();
  }
  if (g_comm.background) DeleteObject(g_comm.background);
  g_comm.background = nullptr;
}

BOOL EraseViewBackground(HDC dc) {
  PaintTiledBackground(dc, g_comm.background);
  return TRUE;
}

void DrawPictureButton(const DRAWITEMSTRUCT* item, int slot, bool busy) {
  if (slot < 0 || slot >= 3) return;
  const ButtonArt& art = g_comm.buttons[slot];
  if (!art.list) return;
  int image = (item->itemState & ODS_SELECTED) ? 0 : 1;
  // Busy takes precedence over pressed. The hasBusy test keeps image 2 from being asked of a list
  // that has only two.
  if (busy && art.hasBusy) image = 2;
  ImageList_Draw(art.list, image, item->hDC, 0, 0, ILD_NORMAL);
}

void FillScreenWithView(HWND view) {
  if (!view) return;
  RECT caption_free = {0, 0, GetScreenSize().w, FullScreenHeight()};
  MoveWindow(view, 0, 0, caption_free.right, caption_free.bottom, TRUE);
}

RECT AreaOf(HWND view, const Fractions& f) {
  RECT client = {};
  GetClientRect(view, &client);
  const int w = client.right, h = client.bottom;
  // The casts drop the fraction of a pixel: 0.06 of a 240 pixel width is 14.4 and gives 14.
  return RECT{static_cast<LONG>(f.left * w), static_cast<LONG>(f.top * h), static_cast<LONG>(f.right * w),
              static_cast<LONG>(f.bottom * h)};
}

void PlaceControl(HWND view, int id, const Fractions& f) {
  const RECT r = AreaOf(view, f);
  if (HWND control = GetDlgItem(view, id)) MoveWindow(control, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
}

SIZE PictureButtonSize() {
  // Uses the height the pictures were loaded with, so a button matches its pictures; it is
  // computed afresh only before the first load.
  const int b = g_comm.buttonSide ? g_comm.buttonSide : ButtonHeight();
  return SIZE{2 * b, b};
}

void PlacePictureButton(HWND view, int id, double left, double top) {
  // Only the corner of this empty rectangle is used; the size comes from the pictures and not from
  // fractions.
  const RECT r = AreaOf(view, {left, top, left, top});
  const SIZE size = PictureButtonSize();
  if (HWND control = GetDlgItem(view, id)) MoveWindow(control, r.left, r.top, size.cx, size.cy, TRUE);
}

HFONT CreateViewFont(bool bold) {
  const ScreenSize s = GetScreenSize();
  int height = s.Short() / 18;
  if (height < MinimumTextHeight()) height = MinimumTextHeight();
  // The negative height sets the size of the characters and not of the whole cell. A short side of
  // 240 asks for 240 / 18 = 13, raised to the minimum if that is larger.
  return CreateFontW(-height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS,
                     L"Tahoma");
}

void DrawViewText(HWND view, HDC dc, const wchar_t* text, const Fractions& f, UINT format) {
  if (!text || !text[0]) return;
  RECT area = AreaOf(view, f);
  // DT_NOPREFIX keeps an ampersand in a text visible instead of turning it into an underline.
  g_comm.drawn.Draw(dc, text, &area, format | DT_NOPREFIX);
}

void PaintView(HWND view, void (*paint_contents)(HWND view, HDC dc)) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(view, &paint);
  RECT client = {};
  GetClientRect(view, &client);
  {
    // The inner scope ends these objects before EndPaint, in reverse order, so the selections go
    // before the font and the bitmap they refer to. When the memory DC or the bitmap cannot be
    // made, nothing is drawn, but EndPaint still runs.
    MemoryDc memory(dc);
    Bitmap canvas(CreateCompatibleBitmap(dc, client.right, client.bottom));
    Font font(CreateViewFont(true));
    if (memory && canvas) {
      Selected canvas_in(memory.get(), canvas.get());
      Selected font_in(memory.get(), font.get());
      TileStrip(memory.get(), g_comm.background);
      SetBkMode(memory.get(), TRANSPARENT);
      SetTextColor(memory.get(), RGB(16, 40, 84));
      // Emptied at each paint, so the record holds the texts of the latest one only.
      g_comm.drawn.Clear();
      paint_contents(view, memory.get());
      BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
  }
  EndPaint(view, &paint);
}

void FocusFirstChild(HWND view) {
  if (HWND child = view ? GetWindow(view, GW_CHILD) : nullptr) SetFocus(child);
}

int ViewMessageBox(const wchar_t* text, UINT caption_id, UINT type) {
  return HandsetMessageBox(g_comm.view, text, CommString(caption_id), type);
}
