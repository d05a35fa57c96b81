/*
 * Holds the main screen's pictures and draws its picture buttons. LoadMainScreenArt fills the
 * shared g_art with banners and with image lists sized by the screen, and FreeMainScreenArt
 * empties it. DrawMainScreenButton picks a list and an image from the button, its state and
 * whether a scan runs, then puts the caption and the focus frame on top. Each caption drawing is
 * also recorded in a slot per button, from which MainScreenButtonCaption answers.
 */
#include "app/shell/main_screen_art.h"

#include "app/shell/drawing.h"
#include "app/shell/main_screen.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/drawn_texts.h"
#include "shared/ui/gdi_objects.h"

MainScreenArt g_art;
const COLORREF kFocusColour = RGB(255, 176, 0);
IdleLabels g_labels;

namespace {

// Adds a resource bitmap, stretched to width x b, to an image list.
void AddStretched(HIMAGELIST list, UINT id, int width, int b) {
  Bitmap source(SHLoadImageResource(g_shell.resources, id));
  Bitmap stretched(StretchBitmap(source.get(), width, b));
  if (stretched) ImageList_Add(list, stretched.get(), nullptr);
}

// A list of the pressed and normal looks, plus the disabled look when given.
HIMAGELIST MakeButtonList(UINT strip, UINT disabled, int b) {
  HIMAGELIST list = ImageList_Create(2 * b, b, ILC_COLOR24, 3, 1);
  if (!list) return nullptr;
  // The list cuts a bitmap into images of its own width. With b = 23 the strip is 92 wide and
  // gives images 0 (pressed) and 1 (normal) of 46 each; the disabled picture becomes image 2.
  AddStretched(list, strip, 4 * b, b);
  if (disabled) AddStretched(list, disabled, 2 * b, b);
  return list;
}

// The caption of each picture button: the control's own text, and for the
// scan button while a job runs the word of its stop picture.
struct ButtonCaption {
  UINT id;
  const wchar_t* whileScanning;  // nullptr: the control's text throughout
};
constexpr ButtonCaption kCaptions[] = {{IDC_SCAN_BUTTON, L"Stop"},
                                       {IDC_SETTINGS_BUTTON, nullptr},
                                       {IDC_UPDATE_BUTTON, nullptr},
                                       {IDC_PAUSE_BUTTON, nullptr},
                                       {IDC_RESUME_BUTTON, nullptr}};
constexpr int kCaptionCount = sizeof kCaptions / sizeof kCaptions[0];
// Runs parallel to kCaptions: CaptionSlot gives the index for both.
DrawnTexts g_captions[kCaptionCount];  // what each button's last drawing wrote

int CaptionSlot(UINT id) {
  for (int i = 0; i < kCaptionCount; ++i)
    if (kCaptions[i].id == id) return i;
  return -1;
}

HFONT CaptionFont(int height, bool bold) {
  return CreateFontW(height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS,
                     L"Tahoma");
}

int TextWidth(HDC dc, HFONT font, const wchar_t* text) {
  Selected font_in(dc, font);
  SIZE size = {};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &size);
  return size.cx;
}

// The largest caption font up to half the button's height whose text fits
// the button's face, bold where it fits, never below the handset's smallest
// text height.
HFONT FittedCaptionFont(HDC dc, const wchar_t* text, int face_width, int button_height) {
  const int smallest = MinimumTextHeight();
  const bool weights[] = {true, false};
  // Starts at six tenths of the button's height, 27 for a button of 46, or at the smallest height
  // if that is more. Each height is tried bold and then normal before the next smaller one, so a
  // larger normal font wins over a smaller bold one.
  for (int height = button_height * 6 / 10 > smallest ? button_height * 6 / 10 : smallest; height >= smallest;
       --height) {
    for (bool bold : weights) {
      HFONT font = CaptionFont(height, bold);
      if (!font) continue;
      // The last resort is returned without measuring, so a very long caption may be wider than
      // the face. The caller owns the font it gets; those that did not fit are deleted here.
      if (height == smallest && !bold) return font;
      if (TextWidth(dc, font, text) <= face_width) return font;
      DeleteObject(font);
    }
  }
  return CaptionFont(smallest, false);
}

// The caption in white (light grey when disabled) across the button's face,
// following the face down by a pixel or two when pressed.
void DrawCaption(const DRAWITEMSTRUCT* item, bool pressed, bool disabled) {
  const int slot = CaptionSlot(item->CtlID);
  if (slot < 0) return;
  // Cleared before the text is looked at, so that a button without a caption does not keep the
  // record of its last one.
  g_captions[slot].Clear();
  wchar_t text[32] = L"";
  if (kCaptions[slot].whileScanning && g_shell.scanRunning)
    lstrcpynW(text, kCaptions[slot].whileScanning, 32);
  else
    GetWindowTextW(item->hwndItem, text, 32);
  if (!text[0]) return;
  const RECT& r = item->rcItem;
  const int width = r.right - r.left, height = r.bottom - r.top;
  // A button of 46x23 gets an inset of 2, which leaves 42 for the text, and moves its caption down
  // by 1 when pressed; one of 92x46 gets 4 and 2.
  const int inset = width / 24 + 1;
  const int shift = pressed ? height / 32 + 1 : 0;
  Font font(FittedCaptionFont(item->hDC, text, width - 2 * inset, height));
  Selected font_in(item->hDC, font.get());
  SetBkMode(item->hDC, TRANSPARENT);
  SetTextColor(item->hDC, disabled ? RGB(228, 230, 234) : RGB(255, 255, 255));
  RECT face = {r.left + inset, r.top + shift, r.right - inset, r.bottom - height / 16 + shift};
  g_captions[slot].Draw(item->hDC, text, &face, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The keyboard focus: an amber frame round the button's face, as a
// handset marks the item the joystick's press acts on.
void DrawFocusFrame(const DRAWITEMSTRUCT* item) {
  const RECT& r = item->rcItem;
  const int thickness = (r.bottom - r.top) / 12 > 2 ? (r.bottom - r.top) / 12 : 2;
  // PS_INSIDEFRAME keeps the thick line within the button, and the null brush below leaves its
  // picture visible. Locals end in reverse order, so pen_in goes before the pen, which must not be
  // deleted while a device context holds it.
  Pen pen(CreatePen(PS_INSIDEFRAME, thickness, kFocusColour));
  Selected pen_in(item->hDC, pen.get());
  Selected brush_in(item->hDC, GetStockObject(NULL_BRUSH));
  const int round = (r.bottom - r.top) / 3;
  RoundRect(item->hDC, r.left, r.top, r.right, r.bottom, round, round);
}

// The handle is set to null afterwards, so FreeMainScreenArt can run again, or before anything was
// loaded.
void DestroyList(HIMAGELIST* list) {
  if (*list) ImageList_Destroy(*list);
  *list = nullptr;
}

void DeleteBitmap(HBITMAP* bitmap) {
  if (*bitmap) DeleteObject(*bitmap);
  *bitmap = nullptr;
}

}  // namespace

void LoadMainScreenArt() {
  // Releases what an earlier load left, so that loading again does not leak it.
  FreeMainScreenArt();
  g_art.landscapeBanner = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE);
  g_art.portraitBanner = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT);
  g_art.landscapeBannerOff = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE_OFF);
  g_art.portraitBannerOff = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT_OFF);
  // Taken from the short side, so the size stays the same when the screen turns: 240x320 and
  // 320x240 both give 23.
  const int b = static_cast<int>(0.096 * GetScreenSize().Short());
  g_art.b = b;
  g_art.scan = MakeButtonList(IDB_SCAN, IDB_SCAN_DISABLED, b);
  g_art.stop = MakeButtonList(IDB_STOP, 0, b);
  g_art.update = MakeButtonList(IDB_UPDATE, IDB_UPDATE_DISABLED, b);
  g_art.settings = MakeButtonList(IDB_SETTINGS, 0, b);
  g_art.pause = MakeButtonList(IDB_PAUSE, 0, b);
  g_art.resume = MakeButtonList(IDB_RESUME, 0, b);
}

void FreeMainScreenArt() {
  DeleteBitmap(&g_art.portraitBanner);
  DeleteBitmap(&g_art.landscapeBanner);
  DeleteBitmap(&g_art.portraitBannerOff);
  DeleteBitmap(&g_art.landscapeBannerOff);
  DestroyList(&g_art.scan);
  DestroyList(&g_art.stop);
  DestroyList(&g_art.update);
  DestroyList(&g_art.settings);
  DestroyList(&g_art.pause);
  DestroyList(&g_art.resume);
}

void LoadIdleLabels() {
  g_labels.title = ResString(IDS_LABEL_STATUS_TITLE);
  g_labels.clientId = ResString(IDS_LABEL_CLIENT_ID);
  g_labels.version = ResString(IDS_LABEL_VERSION);
  g_labels.protection = ResString(IDS_LABEL_PROTECTION);
  g_labels.lastScan = ResString(IDS_LABEL_LAST_SCAN);
}

void DrawMainScreenButton(const DRAWITEMSTRUCT* item) {
  const bool pressed = (item->itemState & ODS_SELECTED) != 0;
  const bool selection_change = (item->itemAction & ODA_SELECT) != 0;
  const bool idle = !g_shell.scanRunning;
  HIMAGELIST list = nullptr;
  int image = pressed ? 0 : 1;
  switch (item->CtlID) {
    case IDC_SCAN_BUTTON:
      list = idle ? g_art.scan : g_art.stop;
      // A disabled scan button shows the scan list even during a job, because the stop list has no
      // disabled image. When enabled, it shows the pressed look just for a drawing caused by a
      // selection change.
      if (!ScanButtonEnabled()) {
        list = g_art.scan;
        image = 2;
      } else if (!selection_change) {
        image = 1;
      }
      break;
    case IDC_SETTINGS_BUTTON:
      list = g_art.settings;
      break;
    case IDC_PAUSE_BUTTON:
      list = g_art.pause;
      break;
    case IDC_RESUME_BUTTON:
      list = g_art.resume;
      break;
    case IDC_UPDATE_BUTTON:
      list = g_art.update;
      // The update button looks disabled while a scan runs, whatever its own state says.
      if (!idle) image = 2;
      break;
    default:
      return;
  }
  if (!list) return;
  ImageList_Draw(list, image, item->hDC, 0, 0, ILD_NORMAL);
  // The caption follows the image finally chosen and not the item's state, so text and picture
  // agree.
  DrawCaption(item, image == 0, image == 2);
  if (item->itemState & ODS_FOCUS) DrawFocusFrame(item);
}

const DrawnText* MainScreenButtonCaption(UINT id) {
  // Null stands for an unknown button and for one whose last drawing wrote no caption. The pointer
  // leads into the slot, so it holds until that button is drawn again.
  const int slot = CaptionSlot(id);
  if (slot < 0 || g_captions[slot].texts().empty()) return nullptr;
  return &g_captions[slot].texts().back();
}
