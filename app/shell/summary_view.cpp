/*
 * Shows the counts of a finished scan as a dialog over the main screen, through one view object
 * that stays alive between openings. Opening stores the counts before it creates the dialog;
 * WM_INITDIALOG then ties the window to the view, replaces the menu bar and loads texts and
 * bitmaps. Painting composes the screen in a memory bitmap and copies it over in one step, with
 * rows placed by functions of the screen size that PictureRect shares. Closing frees the finished
 * job, then the bitmaps and the window, and returns to the main screen last.
 */
#include "app/shell/summary_view.h"

#include "app/help/help_anchors.h"
#include "app/shell/command_router.h"
#include "app/shell/drawing.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/gdi_objects.h"

namespace {

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  DrawStretched(dc, bitmap, x, y, width, height, HALFTONE);
}

// The count pictures are drawn on pure green, which stays out: the
// background shows around them.
constexpr COLORREF kPictureMask = RGB(0, 255, 0);

// GetObjectW supplies the bitmap's own size, so a picture of whatever size is scaled to the
// square. A null bitmap draws nothing, which leaves the row with just its label and number.
void DrawMaskedBitmap(HDC dc, HBITMAP bitmap, int x, int y, int side) {
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  MemoryDc from(dc);
  Selected picture(from.get(), bitmap);
  TransparentBlt(dc, x, y, side, side, from.get(), 0, 0, info.bmWidth, info.bmHeight, kPictureMask);
}

void DrawText(HDC dc, const wchar_t* text, int left, int top, int right, int bottom, UINT format) {
  RECT area = {left, top, right, bottom};
  DrawTextW(dc, text, -1, &area, format | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

}  // namespace

CSummaryView& TheSummaryView() {
  static CSummaryView view;
  return view;
}

const char16_t* CSummaryView::HelpAnchor() const { return help::kScanVirus; }

void CSummaryView::FreeArt() {
  HBITMAP* bitmaps[] = {&portrait_banner_, &landscape_banner_, &pictures_[0], &pictures_[1], &pictures_[2]};
  // Clearing the handles lets this run again without a double delete: LoadArt calls it before
  // loading and Discard when the view goes.
  for (HBITMAP* bitmap : bitmaps) {
    if (*bitmap) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
}

void CSummaryView::LoadArt() {
  FreeArt();
  title_ = ResString(IDS_SUMMARY_TITLE);
  labels_[0] = ResString(IDS_SUMMARY_MESSAGES_LABEL);
  labels_[1] = ResString(IDS_FILES_LABEL);
  labels_[2] = ResString(IDS_DETECTIONS_LABEL);
  note_ = ResString(IDS_SUMMARY_NOTE);
  // Both banners are loaded at once, so a turned screen needs only a repaint: PaintContents picks
  // the one that fits.
  landscape_banner_ = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE);
  portrait_banner_ = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT);
  const UINT pictures[] = {IDB_SUMMARY_MESSAGES, IDB_SUMMARY_FILES, IDB_SUMMARY_VIRUSES};
  for (int i = 0; i < 3; ++i) pictures_[i] = SHLoadImageResource(g_shell.resources, pictures[i]);
}

namespace {

int BannerBottom(const ScreenSize& s) { return static_cast<int>((s.Landscape() ? 0.195 : 0.185) * s.h); }
int RowHeight(const ScreenSize& s) { return static_cast<int>(0.12 * s.h); }
int PictureSide(const ScreenSize& s) { return static_cast<int>(0.133 * s.Short()); }
int Margin(const ScreenSize& s) { return static_cast<int>(0.08 * s.w); }

}  // namespace

// Row 0 under the banner belongs to the title, hence index + 1. On a 240x320 screen the banner
// ends at 59 and rows are 38 high; with a side of 31, picture 1 starts at 59 + 76 + 3 = 138,
// centred in its row.
RECT CSummaryView::PictureRect(int index, const ScreenSize& s) {
  const int row = RowHeight(s), side = PictureSide(s);
  const int top = BannerBottom(s) + row * (index + 1) + (row - side) / 2;
  return RECT{Margin(s), top, Margin(s) + side, top + side};
}

// Banner, title, one row per count (picture, label, number), and the note.
void CSummaryView::PaintContents(HDC dc, const ScreenSize& s) {
  const bool landscape = s.Landscape();
  const int banner_bottom = BannerBottom(s);
  DrawBitmap(dc, landscape ? landscape_banner_ : portrait_banner_, 0, 0, s.w, banner_bottom);
  const int row = RowHeight(s);
  const int side = PictureSide(s);
  const int margin = Margin(s);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, title_, margin, banner_bottom, s.w - margin, banner_bottom + row, DT_LEFT);
  const wchar_t* values[] = {counts_.messagesScanned, counts_.filesScanned, counts_.detectionCount};
  for (int i = 0; i < 3; ++i) {
    const int top = banner_bottom + row * (i + 1);
    const RECT picture = PictureRect(i, s);
    DrawMaskedBitmap(dc, pictures_[i], picture.left, picture.top, side);
    DrawText(dc, labels_[i], margin + side + margin / 2, top, s.w - margin, top + row, DT_LEFT);
    DrawText(dc, values[i], margin, top, s.w - margin, top + row, DT_RIGHT);
  }
  const int note_top = banner_bottom + row * 4;
  DrawText(dc, note_, 0, note_top, s.w, note_top + row, DT_CENTER);
}

void CSummaryView::Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const ScreenSize s = GetScreenSize();
  {
    // This block ends before EndPaint, so the memory DC, canvas and font are gone while dc is
    // still valid; the selections, declared last, end first.
    MemoryDc memory(dc);
    Bitmap canvas(CreateCompatibleBitmap(dc, s.w, s.h));
    Font font(CreateFontW(-(s.h * 7 / 200), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
    if (memory && canvas) {
      Selected canvas_in(memory.get(), canvas.get());
      Selected font_in(memory.get(), font.get());
      TileBackground(memory.get());
      PaintContents(memory.get(), s);
      BitBlt(dc, 0, 0, s.w, s.h, memory.get(), 0, 0, SRCCOPY);
    }
  }
  EndPaint(window, &paint);
}

bool CSummaryView::Initialise(HWND window) {
  if (!ReplaceCurrentMenuBar(window, IDM_SUMMARY_MENU_BAR)) return false;
  LoadArt();
  return true;
}

INT_PTR CALLBACK CSummaryView::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // Messages that come before WM_INITDIALOG find no view pointer and get FALSE, the default
  // handling.
  if (message == WM_INITDIALOG) SetWindowLongPtrW(window, GWLP_USERDATA, lparam);
  auto* view = reinterpret_cast<CSummaryView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!view) return FALSE;
  switch (message) {
    case WM_INITDIALOG:
      if (!view->Initialise(window)) {
        DestroyWindow(window);
        return FALSE;
      }
      return TRUE;
    case WM_COMMAND:
      RouteToCommands(window, wparam, lparam);
      return TRUE;
    case WM_ERASEBKGND:
      // A dialog procedure's return value only says that the message was handled; the real result
      // goes through DWLP_MSGRESULT.
      SetWindowLongPtrW(window, DWLP_MSGRESULT, EraseWithBackground(window, reinterpret_cast<HDC>(wparam)));
      return TRUE;
    case WM_PAINT:
      view->Paint(window);
      return TRUE;
    default:
      return FALSE;
  }
}

bool CSummaryView::Open(const ScanSummary& summary) {
  // Set before OpenView, since the dialog receives messages while it is being created.
  counts_ = summary;
  window_ = OpenView(IDD_SCAN_SUMMARY, Procedure, reinterpret_cast<LPARAM>(this));
  return window_ != nullptr;
}

// window_ is cleared before DestroyWindow, so code that runs during the destruction already sees
// the view as closed.
void CSummaryView::Discard() {
  FreeArt();
  HWND window = window_;
  window_ = nullptr;
  if (window) DestroyWindow(window);
}

void CSummaryView::Close() {
  if (!window_) return;
  FreeFinishedJob();
  Discard();
  ReturnToMainScreen();
}

bool OpenSummaryView(const ScanSummary& summary) { return TheSummaryView().Open(summary); }

void OnCloseSummaryCommand(HWND, UINT, LPARAM, UINT) { TheSummaryView().Close(); }

const ScanSummary* SummaryViewCounts() { return TheSummaryView().counts(); }
