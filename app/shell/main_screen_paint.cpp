// The main screen's paint: banner, framed status box, idle rows and the
// last-scan line, drawn off screen and copied in one go.
#include <cwchar>

#include "app/shell/drawing.h"
#include "shared/ui/drawn_texts.h"
#include "app/shell/main_screen.h"
#include "app/shell/main_screen_art.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "resources/halvex_rc_ids.h"
#include "shared/ui/gdi_objects.h"
#include "shared/ui/text_fit.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The texts of the last paint, for checks of what the screen shows.
DrawnTexts g_drawn;
ProgressSource g_progress_source = nullptr;  // set at start-up, read by the paint (UI thread)

// The fractions of one orientation.
struct StatusGeometry {
  int bannerBottom, top, row, margin, boxRight, boxBottom, valueLeft, lastScanLabelY, lastScanY, lastScanRight;
  HBITMAP banner;
  int bannerWidth;
};

// With protection off the banner's shield is grey and crossed out.
HBITMAP BannerFor(HBITMAP on, HBITMAP off) { return g_shell.protection || !off ? on : off; }

StatusGeometry GeometryFor(const ScreenSize& s) {
  StatusGeometry g = {};
  g.margin = static_cast<int>(0.04 * s.w);
  if (!s.Landscape()) {
    g.bannerBottom = static_cast<int>(0.185 * s.h);
    g.top = static_cast<int>(0.195 * s.h);
    g.row = static_cast<int>(0.07 * s.h);
    g.boxRight = s.w - g.margin;
    g.boxBottom = static_cast<int>(0.615 * s.h);
    g.valueLeft = static_cast<int>(0.47 * s.w);
    g.lastScanLabelY = static_cast<int>(0.62 * s.h);
    g.lastScanY = static_cast<int>(0.68 * s.h);
    g.lastScanRight = s.w;
    g.banner = BannerFor(g_art.portraitBanner, g_art.portraitBannerOff);
    g.bannerWidth = 241;
  } else {
    // The status box keeps left of the button column at 0.8W.
    g.bannerBottom = static_cast<int>(0.195 * s.h);
    g.top = static_cast<int>(0.23 * s.h);
    g.row = static_cast<int>(0.071 * s.h);
    g.boxRight = static_cast<int>(0.77 * s.w);
    g.boxBottom = g.top + static_cast<int>(4.5 * g.row);
    g.valueLeft = static_cast<int>(0.4 * s.w);
    g.lastScanLabelY = g.boxBottom + g.row / 3;
    g.lastScanY = g.lastScanLabelY + g.row;
    g.lastScanRight = static_cast<int>(0.79 * s.w);
    g.banner = BannerFor(g_art.landscapeBanner, g_art.landscapeBannerOff);
    g.bannerWidth = 320;
  }
  return g;
}

void DrawBanner(HDC dc, const ScreenSize& s, const StatusGeometry& g) {
  if (!g.banner) return;
  MemoryDc from(dc);
  Selected banner(from.get(), g.banner);
  SetStretchBltMode(dc, HALFTONE);
  SetBrushOrgEx(dc, 0, 0, nullptr);
  StretchBlt(dc, 0, 0, s.w, g.bannerBottom, from.get(), 0, 0, g.bannerWidth, 58, SRCCOPY);
}

void DrawFrame(HDC dc, const ScreenSize& s, const StatusGeometry& g, const wchar_t* title_text) {
  const int m = g.margin;
  const int frame_top = g.top + g.row / 2 - (s.Landscape() ? 0 : 0);
  const POINT points[] = {{m + static_cast<int>(0.03 * s.w), frame_top},
                          {m, frame_top},
                          {m, g.boxBottom},
                          {g.boxRight, g.boxBottom},
                          {g.boxRight, frame_top},
                          {m + static_cast<int>(0.3 * s.w), frame_top}};
  Pen pen(CreatePen(PS_SOLID, 1, RGB(70, 110, 170)));
  {
    Selected pen_in(dc, pen.get());
    Polyline(dc, points, 6);
  }
  RECT title = {m + static_cast<int>(0.04 * s.w), g.top, m + static_cast<int>(0.3 * s.w), g.top + g.row};
  g_drawn.Draw(dc, title_text, &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// A label shown whole in its part of the row: a little smaller, or on two
// lines, where the row font would cut it ("Virus definitions:" at 240x320).
void DrawFittedLabel(HDC dc, const wchar_t* text, const RECT& area) {
  LOGFONTW base = {};
  GetObjectW(GetCurrentObject(dc, OBJ_FONT), sizeof base, &base);
  FittedText fitted = FitText(dc, text, area, base, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  Font font(fitted.font);
  Selected font_in(dc, font.get());
  g_drawn.Draw(dc, text, &fitted.rect, fitted.format);
}

}  // namespace

std::wstring LastScanLine() {
  if (!g_shell.detectionsLeft) return g_shell.lastScanText;
  wchar_t line[128] = L"";
  wsprintfW(line, ResString(IDS_LAST_SCAN_DETECTIONS_LEFT), g_shell.lastScanText, g_shell.detectionsLeft);
  return line;
}

namespace {

void DrawIdleRows(HDC dc, const ScreenSize& s, const StatusGeometry& g) {
  StatusRow rows[3];
  const int count = IdleStatusRows(rows);
  for (int i = 0; i < count; ++i) {
    const int y = g.top + g.row * (i + 1);
    RECT label = {static_cast<int>(0.08 * s.w), y, g.valueLeft, y + g.row};
    RECT value = {g.valueLeft, y, g.boxRight - 2, y + g.row};
    SetTextColor(dc, kBlack);
    DrawFittedLabel(dc, rows[i].label, label);
    SetTextColor(dc, rows[i].colour);
    g_drawn.Draw(dc, rows[i].value, &value, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  }
  SetTextColor(dc, kBlack);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  const int line = metrics.tmHeight;
  RECT label = {static_cast<int>(0.08 * s.w), g.lastScanLabelY, g.lastScanRight, g.lastScanLabelY + line};
  g_drawn.Draw(dc, g_labels.lastScan, &label, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  RECT text = {0, g.lastScanY, g.lastScanRight, g.lastScanY + line};
  const std::wstring last_scan = LastScanLine();
  if (g_shell.detectionsLeft) SetTextColor(dc, kRed);
  g_drawn.Draw(dc, last_scan.c_str(), &text, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SetTextColor(dc, kBlack);
}

// The current item is three lines of the row font below the three rows.
int ItemBottom(HDC dc, const StatusGeometry& g) {
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  return g.top + 4 * g.row + 3 * metrics.tmHeight;
}

// While a job runs the box holds the current item whole: in landscape its
// idle height ends half a row below the rows, so it grows down into the
// room the idle last-scan lines leave.
void FitBoxToTheItem(HDC dc, const ScreenSize& s, StatusGeometry* g) {
  const int wanted = ItemBottom(dc, *g) + g->row / 4;
  if (wanted > g->boxBottom) g->boxBottom = wanted < s.h - 2 ? wanted : s.h - 2;
}

// A running job: its counters in the rows of the box, and the current item
// below them, three lines tall, broken at words with an ellipsis.
void DrawProgressRows(HDC dc, const ScreenSize& s, const StatusGeometry& g, const ProgressTexts& texts) {
  const int split = static_cast<int>((s.Landscape() ? 0.35 : 0.6) * s.w);
  const int left = static_cast<int>(0.08 * s.w);
  const std::wstring* rows[][2] = {{&texts.counterLabel, &texts.counter},
                                   {&texts.detectionsLabel, &texts.detections},
                                   {&texts.itemLabel, nullptr}};
  SetTextColor(dc, kBlack);
  for (int i = 0; i < 3; ++i) {
    const int y = g.top + g.row * (i + 1);
    RECT label = {left, y, split, y + g.row};
    g_drawn.Draw(dc, rows[i][0]->c_str(), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (!rows[i][1]) continue;
    RECT value = {split, y, g.boxRight - 2, y + g.row};
    g_drawn.Draw(dc, rows[i][1]->c_str(), &value, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  const int top = g.top + 4 * g.row;
  RECT item = {g.margin + static_cast<int>(0.04 * s.w), top, g.boxRight - 2, ItemBottom(dc, g)};
  g_drawn.Draw(dc, texts.item.c_str(), &item, DT_LEFT | DT_WORDBREAK | DT_EDITCONTROL | DT_WORD_ELLIPSIS | DT_NOPREFIX);
}

HFONT StatusFont(const StatusGeometry& g, bool bold) {
  return CreateFontW(-(g.row * 11 / 20), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS,
                     L"Tahoma");
}

}  // namespace

int IdleStatusRows(StatusRow rows[3]) {
  rows[0] = {g_labels.clientId, g_shell.clientId, kBlack};
  rows[1] = {g_labels.version, g_shell.version, g_shell.outOfDate ? kRed : kBlack};
  // Protection off is a state the user must notice: its value turns red.
  rows[2] = {g_labels.protection, g_shell.protection ? L"Open" : L"Stop", g_shell.protection ? kBlack : kRed};
  return 3;
}

HBITMAP MainScreenBanner() { return GeometryFor(GetScreenSize()).banner; }

const std::vector<DrawnText>& MainScreenDrawnTexts() { return g_drawn.texts(); }

void SetProgressSource(ProgressSource source) { g_progress_source = source; }

void PaintMainScreen(HWND screen) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(screen, &paint);
  g_drawn.Clear();
  const ScreenSize s = GetScreenSize();
  StatusGeometry g = GeometryFor(s);
  {
    MemoryDc memory(dc);
    Bitmap canvas(CreateCompatibleBitmap(dc, s.w, s.h));
    Font bold(StatusFont(g, true));
    Font normal(StatusFont(g, false));
    if (memory && canvas) {
      HDC m = memory.get();
      Selected canvas_in(m, canvas.get());
      TileBackground(m);
      DrawBanner(m, s, g);
      SetBkMode(m, TRANSPARENT);
      Selected font_in(m, bold.get());
      ProgressTexts progress;
      const bool scanning = g_progress_source && g_progress_source(&progress);
      if (scanning) {
        Selected row_font(m, normal.get());
        FitBoxToTheItem(m, s, &g);
      }
      DrawFrame(m, s, g, scanning ? progress.title.c_str() : g_labels.title);
      SelectObject(m, normal.get());
      if (scanning)
        DrawProgressRows(m, s, g, progress);
      else if (!g_shell.scanRunning)
        DrawIdleRows(m, s, g);
      BitBlt(dc, 0, 0, s.w, s.h, m, 0, 0, SRCCOPY);
    }
  }
  EndPaint(screen, &paint);
}
