// The settings pages as the screen shows them, upright and turned: every
// label the page drew shows where it was drawn, and every control sits
// where the page's layout put it and shows its text.
#include <windows.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell/settings_dialog/settings_dialog.h"
#include "app/shell/settings_dialog/settings_pages.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "testsupport/screen_capture.h"

namespace shelltest {
namespace {

// Adds the three channels, 765 at most, and calls the sum dark below 200. Grey 0x404040 gives 192
// and counts, while 0x434343 gives 201 and does not.
bool Dark(uint32_t pixel) {
  const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
  return r + g + b < 200;
}

// The focused control draws its text on the selection colour.
bool Highlight(uint32_t pixel) {
  const COLORREF h = GetSysColor(COLOR_HIGHLIGHT);
  // GetSysColor keeps red in the low byte, while a captured pixel has it in bits 16 to 23, so the
  // channels are put in the other order first. Only an exact match counts.
  return pixel == ((static_cast<uint32_t>(GetRValue(h)) << 16) | (GetGValue(h) << 8) | GetBValue(h));
}

// Counts the pixels of a screen rectangle that pass the test. The rectangle is clipped to the
// capture, so a part off the screen adds nothing. Right and bottom are exclusive, as in other
// Win32 rectangles.
template <typename Test>
int Pixels(const testsupport::ScreenCapture& c, const RECT& r, Test test) {
  int n = 0;
  for (int y = r.top < 0 ? 0 : r.top; y < r.bottom && y < c.height; ++y)
    for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < c.width; ++x)
      if (test(c.At(x, y))) ++n;
  return n;
}

int DarkPixels(const testsupport::ScreenCapture& c, const RECT& r) { return Pixels(c, r, Dark); }

RECT OnScreen(HWND window, RECT r) {
  // The count of 2 makes the call treat the RECT as two points, its top left and bottom right
  // corners.
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// What one page is expected to show. Only the first controlCount entries of controls are read, and
// a page with more than four needs a larger array.
struct PageLook {
  SettingsPage page;
  const wchar_t* name;
  size_t labels;
  UINT controls[4];
  int controlCount;
};

const PageLook kLooks[] = {
    {kScanPage, L"scan", 3, {IDC_SCAN_FILE_TYPES, IDC_SCAN_HANDLING, IDC_ARCHIVES}, 3},
    {kProtectionPage,
     L"protection",
     3,
     {IDC_PROTECTION_CHECK, IDC_POWER_ON_CHECK, IDC_MONITOR_FILE_TYPES, IDC_MONITOR_HANDLING},
     4},
    {kSchedulePage, L"schedule", 2, {IDC_SCAN_SCHEDULE, IDC_UPDATE_SCHEDULE}, 2},
    {kLogPage, L"log", 2, {IDC_LOG_SIZE}, 1},  // no connections in the test device
};

class SettingsPagesLookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The size is kept before a test can turn the screen, so that TearDown can restore it.
    width_ = GetSystemMetrics(SM_CXSCREEN);
    height_ = GetSystemMetrics(SM_CYSCREEN);
    DeleteProgramFile(L"HalvexDB.cdb");
    ASSERT_TRUE(WriteConfig(ConfigImage()));
    BoxAnswerer answerer(IDNO);
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    SetForegroundWindow(shell_->window());
  }
  void TearDown() override {
    shell_.reset();
    // A quarter turn changes the width unless the screen is square, so the width alone tells
    // whether the screen was turned.
    if (GetSystemMetrics(SM_CXSCREEN) != width_) SetScreen(width_, height_);
  }
  void Turn(int w, int h) {
    ASSERT_TRUE(SetScreen(w, h));
    // WM_SIZE is sent with the new size in lparam, so the main window has handled it before the
    // messages are pumped.
    SendMessageW(shell_->window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(w, h));
    PumpMessages(200);
  }

  // Opens the dialog on each page in turn and checks what the screen shows.
  void CheckEveryPage(const wchar_t* orientation) {
    SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(IDM_SETTINGS, 0), 0);
    CSettingsDialog& dialog = TheSettingsDialog();
    ASSERT_NE(dialog.sheet(), nullptr);
    const ScreenSize s = GetScreenSize();
    for (const PageLook& look : kLooks) {
      // Each wide character is narrowed on its own, which works because the page names are plain
      // ASCII.
      SCOPED_TRACE(std::string(look.name, look.name + wcslen(look.name)));
      // The SettingsPage value serves as the zero-based index in the property sheet. The page is
      // selected before its window is asked for, since a sheet normally creates a page when it is
      // first shown.
      SendMessageW(dialog.sheet(), PSM_SETCURSEL, look.page, 0);
      HWND page = dialog.page(look.page);
      ASSERT_NE(page, nullptr);
      // RDW_UPDATENOW paints the dialog and its children before the call returns, so the capture
      // below does not show the previous page.
      RedrawWindow(dialog.window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
      PumpMessages(150);
      const testsupport::ScreenCapture c = testsupport::CaptureScreen();
      testsupport::SaveCaptureBmp(
          c, ProgramFile((std::wstring(L"settings_") + look.name + L"_" + orientation + L".bmp").c_str()).c_str());

      const auto& drawn = SettingsPageDrawnTexts(look.page);
      // The count has to match exactly. With an empty list the loop below would check nothing and
      // still pass.
      ASSERT_EQ(drawn.size(), look.labels) << "every label is drawn";
      for (const DrawnText& label : drawn) {
        ASSERT_FALSE(label.text.empty());
        const RECT r = OnScreen(page, label.rect);
        EXPECT_GE(r.left, 0);
        EXPECT_LE(r.right, c.width);
        // The width of a text depends on the font, so the label's own font is rebuilt from its
        // LOGFONT and selected for the measurement. The old font goes back first, because a font
        // must not be deleted while a DC holds it.
        HDC dc = GetDC(page);
        HFONT font = CreateFontIndirectW(&label.font);
        HGDIOBJ old = SelectObject(dc, font);
        SIZE extent = {};
        GetTextExtentPoint32W(dc, label.text.c_str(), static_cast<int>(label.text.size()), &extent);
        SelectObject(dc, old);
        DeleteObject(font);
        ReleaseDC(page, dc);
        EXPECT_LE(extent.cx, r.right - r.left) << "the label fits its place";
        // A negative lfHeight gives the character height in pixels, so -12 passes as 12. A
        // positive value would fail here.
        EXPECT_GE(-label.font.lfHeight, 10) << "a readable text";
        // The limit grows with the text: a label of 10 characters needs at least 21 dark pixels.
        EXPECT_GT(DarkPixels(c, r), static_cast<int>(label.text.size()) * 2) << "the label shows on the screen";
      }
      for (int i = 0; i < look.controlCount; ++i) {
        const UINT id = look.controls[i];
        HWND control = GetDlgItem(page, id);
        // This also fails when the page has no such control, since GetDlgItem then returns null.
        ASSERT_TRUE(IsWindowVisible(control)) << id;
        RECT placed = {};
        GetWindowRect(control, &placed);
        // Top, left and right must equal the plan. The bottom only has to stay on the screen, so a
        // control's height may differ from the planned one.
        const RECT planned = OnScreen(page, SettingsControlPlace(look.page, id, s));
        EXPECT_EQ(placed.top, planned.top) << id;
        EXPECT_EQ(placed.left, planned.left) << id;
        EXPECT_EQ(placed.right, planned.right) << id;
        EXPECT_LE(placed.bottom, c.height) << id;
        // Light text on the selection colour leaves few dark pixels, so for the focused control
        // the selection colour counts as ink too.
        const int ink = DarkPixels(c, placed) + (GetFocus() == control ? Pixels(c, placed, Highlight) : 0);
        EXPECT_GT(ink, 20) << "control " << id << " shows its text";
      }
    }
    SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(IDM_SETTINGS_CLOSE, 0), 0);
  }

  std::unique_ptr<RunningShell> shell_;
  int width_ = 0, height_ = 0;
};

TEST_F(SettingsPagesLookTest, PagesUprightShowTheirLabelsAndControls) {
  // A screen of 800 by 480 is turned to 480 by 800. One that is already upright stays as it is.
  if (width_ > height_) Turn(height_, width_);
  CheckEveryPage(L"portrait");
}

TEST_F(SettingsPagesLookTest, PagesTurnedShowTheirLabelsAndControls) {
  // The reverse case: 480 by 800 becomes 800 by 480.
  if (width_ < height_) Turn(height_, width_);
  CheckEveryPage(L"landscape");
}

}  // namespace
}  // namespace shelltest
