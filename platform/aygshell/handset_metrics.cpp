// The handset's pixel density and the sizes that follow from it.
#include "platform/aygshell/aygshell.h"

namespace {

constexpr int kBaseDpi = 96;            // a 240-pixel-wide (QVGA) handset
constexpr int kBaseShortSide = 240;     // its screen's shorter side
constexpr int kMinimumTextPoints = 8;   // the smallest text a handset shows
constexpr int kMenuBarHeightAtBase = 26;

}  // namespace

int HandsetDpi() {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const int shorter = width < height ? width : height;
  if (shorter <= kBaseShortSide) return kBaseDpi;
  return MulDiv(kBaseDpi, shorter, kBaseShortSide);
}

int ScaleForDpi(int pixels_at_96_dpi) { return MulDiv(pixels_at_96_dpi, HandsetDpi(), kBaseDpi); }

int MinimumTextHeight() { return MulDiv(kMinimumTextPoints, HandsetDpi(), 72); }

int MenuBarHeight() { return ScaleForDpi(kMenuBarHeightAtBase); }

int FullScreenHeight() { return GetSystemMetrics(SM_CYSCREEN) - MenuBarHeight(); }
