#include "app/shell/summary_view.h"

#include "app/shell/command_table.h"
#include "app/shell/drawing.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"

namespace {

// What the open view shows; one view at a time.
struct SummaryArt {
  ScanSummary counts;
  bool open = false;
  HBITMAP portraitBanner = nullptr;
  HBITMAP landscapeBanner = nullptr;
  HBITMAP pictures[3] = {};  // messages, files, detections
  const wchar_t* title = L"";
  const wchar_t* labels[3] = {L"", L"", L""};
  const wchar_t* note = L"";
};

SummaryArt g_summary;

void FreeArt() {
  HBITMAP* bitmaps[] = {&g_summary.portraitBanner, &g_summary.landscapeBanner, &g_summary.pictures[0],
                        &g_summary.pictures[1], &g_summary.pictures[2]};
  for (HBITMAP* bitmap : bitmaps) {
    if (*bitmap) DeleteObject(*bitmap);
    *bitmap = nullptr;
  }
}

void LoadArt() {
  FreeArt();
  g_summary.title = ResString(IDS_SUMMARY_TITLE);
  g_summary.labels[0] = ResString(IDS_SUMMARY_MESSAGES_LABEL);
  g_summary.labels[1] = ResString(IDS_FILES_LABEL);
  g_summary.labels[2] = ResString(IDS_DETECTIONS_LABEL);
  g_summary.note = ResString(IDS_SUMMARY_NOTE);
  g_summary.landscapeBanner = SHLoadImageResource(g_shell.resources, IDB_BANNER_LANDSCAPE);
  g_summary.portraitBanner = SHLoadImageResource(g_shell.resources, IDB_BANNER_PORTRAIT);
  const UINT pictures[] = {IDB_SUMMARY_MESSAGES, IDB_SUMMARY_FILES, IDB_SUMMARY_VIRUSES};
  for (int i = 0; i < 3; ++i) g_summary.pictures[i] = SHLoadImageResource(g_shell.resources, pictures[i]);
}

void DrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int width, int height) {
  BITMAP info = {};
  if (!bitmap || !GetObjectW(bitmap, sizeof info, &info)) return;
  HDC from = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(from, bitmap);
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, x, y, width, height, from, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
  SelectObject(from, old);
  DeleteDC(from);
}

void DrawText(HDC dc, const wchar_t* text, int left, int top, int right, int bottom, UINT format) {
  RECT area = {left, top, right, bottom};
  DrawTextW(dc, text, -1, &area, format | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
}

// Banner, title, one row per count (picture, label, number), and the note.
void PaintSummary(HDC dc, const ScreenSize& s) {
  const bool landscape = s.Landscape();
  const int banner_bottom = static_cast<int>((landscape ? 0.195 : 0.185) * s.h);
  DrawBitmap(dc, landscape ? g_summary.landscapeBanner : g_summary.portraitBanner, 0, 0, s.w, banner_bottom);
  const int row = static_cast<int>(0.12 * s.h);
  const int side = static_cast<int>(0.133 * s.Short());
  const int margin = static_cast<int>(0.08 * s.w);
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, g_summary.title, margin, banner_bottom, s.w - margin, banner_bottom + row, DT_LEFT);
  const wchar_t* values[] = {g_summary.counts.messagesScanned, g_summary.counts.filesScanned,
                             g_summary.counts.detectionCount};
  for (int i = 0; i < 3; ++i) {
    const int top = banner_bottom + row * (i + 1);
    DrawBitmap(dc, g_summary.pictures[i], margin, top + (row - side) / 2, side, side);
    DrawText(dc, g_summary.labels[i], margin + side + margin / 2, top, s.w - margin, top + row, DT_LEFT);
    DrawText(dc, values[i], margin, top, s.w - margin, top + row, DT_RIGHT);
  }
  const int note_top = banner_bottom + row * 4;
  DrawText(dc, g_summary.note, 0, note_top, s.w, note_top + row, DT_CENTER);
}

void OnPaint(HWND view) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(view, &paint);
  const ScreenSize s = GetScreenSize();
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP canvas = CreateCompatibleBitmap(dc, s.w, s.h);
  HGDIOBJ old = SelectObject(memory, canvas);
  TileBackground(memory);
  HFONT font = CreateFontW(-(s.h * 7 / 200), 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Tahoma");
  HGDIOBJ old_font = SelectObject(memory, font);
  PaintSummary(memory, s);
  BitBlt(dc, 0, 0, s.w, s.h, memory, 0, 0, SRCCOPY);
  SelectObject(memory, old_font);
  DeleteObject(font);
  SelectObject(memory, old);
  DeleteObject(canvas);
  DeleteDC(memory);
  EndPaint(view, &paint);
}

INT_PTR CALLBACK SummaryProc(HWND view, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_INITDIALOG:
      if (!ReplaceCurrentMenuBar(view, IDM_SUMMARY_MENU_BAR)) {
        DestroyWindow(view);
        return FALSE;
      }
      LoadArt();
      return TRUE;
    case WM_COMMAND:
      RouteCommand(view, wparam, lparam);
      return TRUE;
    case WM_ERASEBKGND:
      SetWindowLongPtrW(view, DWLP_MSGRESULT, EraseWithBackground(view, reinterpret_cast<HDC>(wparam)));
      return TRUE;
    case WM_PAINT:
      OnPaint(view);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

bool OpenSummaryView(const ScanSummary& summary) {
  g_summary.counts = summary;
  g_summary.open = true;
  if (OpenView(IDD_SCAN_SUMMARY, SummaryProc, &g_shell.summaryView)) return true;
  g_summary.open = false;
  return false;
}

void DiscardSummaryView() {
  FreeArt();
  g_summary.open = false;
  HWND view = g_shell.summaryView;
  g_shell.summaryView = nullptr;
  if (view) DestroyWindow(view);
}

void CloseSummaryView() {
  if (!g_shell.summaryView) return;
  FreeFinishedJob();
  DiscardSummaryView();
  ReturnToMainScreen();
}

void OnCloseSummaryCommand(HWND, UINT, LPARAM, UINT) { CloseSummaryView(); }

const ScanSummary* SummaryViewCounts() { return g_summary.open && g_shell.summaryView ? &g_summary.counts : nullptr; }
