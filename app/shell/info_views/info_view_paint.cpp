// The information views' drawing: the about view's banner, version line and
// body, the text views' banner, and the text box's place and colours.
#include "app/shell/drawing.h"
#include "app/shell/info_views/info_view.h"
#include "app/shell/shell_state.h"
#include "platform/aygshell/aygshell.h"
#include "shared/ui/gdi_objects.h"
#include "shared/ui/text_fit.h"

namespace {

constexpr COLORREF kVersionColour = RGB(0, 32, 96);
constexpr COLORREF kBodyColour = RGB(0, 0, 0);

// The banner's bottom edge: 0.185H upright, 0.195H turned.
int BannerBottom(const ScreenSize& s) { return static_cast<int>((s.Landscape() ? 0.195 : 0.185) * s.h); }

RECT Fraction(const ScreenSize& s, double top, double bottom) {
  return {0, static_cast<int>(top * s.h), s.w, static_cast<int>(bottom * s.h)};
}

LOGFONTW TahomaOfHeight(int height, int weight) {
  LOGFONTW font = {};
  font.lfHeight = -height;
  font.lfWeight = weight;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfQuality = ANTIALIASED_QUALITY;
  font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
  lstrcpyW(font.lfFaceName, L"Tahoma");
  return font;
}

// Centred in area: one line when it fits, else broken at words, in the
// largest size of the font that shows it whole (shell's label fitting).
void DrawCentred(HDC dc, DrawnTexts* drawn, const wchar_t* text, const RECT& area, const LOGFONTW& base) {
  FittedText fitted = FitText(dc, text, area, base, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  Font font(fitted.font);
  Selected font_in(dc, font.get());
  fitted.format |= DT_CENTER;
  drawn->Draw(dc, text, &fitted.rect, fitted.format);
}

}  // namespace

void CInfoView::PaintAboutContents(HDC dc, const ScreenSize& s) {
  const bool landscape = s.Landscape();
  DrawStretched(dc, landscape ? landscape_banner_ : portrait_banner_, 0, 0, s.w, BannerBottom(s), HALFTONE);
  SetBkMode(dc, TRANSPARENT);
  const RECT version = landscape ? Fraction(s, 0.21, 0.32) : Fraction(s, 0.23, 0.37);
  const RECT body = landscape ? Fraction(s, 0.35, 0.8) : Fraction(s, 0.4, 0.84);
  SetTextColor(dc, kVersionColour);
  DrawCentred(dc, &drawn_, (landscape ? version_landscape_ : version_portrait_).c_str(), version,
              TahomaOfHeight(ScaleForDpi(15), FW_BOLD));
  SetTextColor(dc, kBodyColour);
  DrawCentred(dc, &drawn_, landscape ? body_landscape_ : body_portrait_, body, TahomaOfHeight(ScaleForDpi(12), FW_NORMAL));
}

INT_PTR CInfoView::OnPaintAbout(HWND window, WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  drawn_.Clear();
  const ScreenSize s = GetScreenSize();
  {
    MemoryDc memory(dc);
    Bitmap canvas(CreateCompatibleBitmap(dc, s.w, s.h));
    if (memory && canvas) {
      Selected canvas_in(memory.get(), canvas.get());
      TileBackground(memory.get());
      PaintAboutContents(memory.get(), s);
      BitBlt(dc, 0, 0, s.w, s.h, memory.get(), 0, 0, SRCCOPY);
    }
  }
  EndPaint(window, &paint);
  return TRUE;
}

INT_PTR CInfoView::OnPaintText(HWND window, WPARAM, LPARAM) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  const ScreenSize s = GetScreenSize();
  DrawStretched(dc, s.Landscape() ? landscape_banner_ : portrait_banner_, 0, 0, s.w, BannerBottom(s), COLORONCOLOR);
  EndPaint(window, &paint);
  return TRUE;
}

// The text box goes below the banner, over the rest of the view, keeping
// its scroll bar on the screen. The about view is drawn anew whole: every
// position is a fraction of the screen.
INT_PTR CInfoView::OnSize(HWND window, WPARAM, LPARAM lparam) {
  InvalidateRect(window, nullptr, TRUE);
  if (!text_box_) return FALSE;
  const ScreenSize s = GetScreenSize();
  const int x = static_cast<int>(0.005 * s.w);
  const int y = BannerBottom(s);
  const int height = HIWORD(lparam) > y ? HIWORD(lparam) - y : 0;
  MoveWindow(text_box_, x, y, s.w - x, height, TRUE);
  return FALSE;
}

// The text box is drawn on the view's background, its pattern lined up
// with the view's own.
INT_PTR CInfoView::OnControlColour(HWND, WPARAM wparam, LPARAM lparam) {
  HDC dc = reinterpret_cast<HDC>(wparam);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBodyColour);
  POINT origin = {0, 0};
  MapWindowPoints(reinterpret_cast<HWND>(lparam), window_, &origin, 1);
  SetBrushOrgEx(dc, -origin.x, -origin.y, nullptr);
  return reinterpret_cast<INT_PTR>(g_shell.backgroundBrush);
}
