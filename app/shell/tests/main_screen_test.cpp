// The main screen as a user sees it: its layout in both orientations and
// what a capture of the screen shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/shell/main_screen.h"
#include "app/shell/main_screen_art.h"
#include "app/shell/menu_bar.h"
#include "app/shell/service_commands.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/screen_check.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"

namespace shelltest {
namespace {

// Paints the main screen and its buttons now, so a capture shows them.
void RedrawNow() {
  RedrawWindow(g_shell.mainScreen, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(100);
}

// Window rectangles are in screen coordinates, the same ones the tests hand to Count on a capture
// of the screen. Without such a button the rectangle stays all zero.
RECT ButtonRect(UINT id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(g_shell.mainScreen, id), &r);
  return r;
}

constexpr PixelTest kBluish = Bluish;
constexpr PixelTest kGreenish = Greenish;
constexpr PixelTest kDark = Dark;
constexpr PixelTest kRed = Red;

void ExpectTextShown(const Capture& c, const wchar_t* text, PixelTest test, const char* what) {
  shelltest::ExpectTextShown(c, MainScreenDrawnTexts(), g_shell.mainScreen, text, test, what);
}

// Gives each test a started shell in the foreground, drawn and ready to capture. The configuration
// is written before the shell is made, so start-up sees its past due date and the red version text
// can be expected.
class MainScreenTest : public ShellScreenTest {
 protected:
  void SetUp() override {
    ShellScreenTest::SetUp();
    DeleteProgramFile(L"HalvexDB.cdb");
    ConfigImage config;
    config.due = {0, 0, 1, 1, 2001};  // out of date: the version shows red
    config.lastScan = u"2008-05-06 07:08";
    ASSERT_TRUE(WriteConfig(config));
    // In place before the shell starts, so a box raised during start-up is answered No and does
    // not hold the test up.
    BoxAnswerer answerer(IDNO);
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    SetForegroundWindow(shell_->window());
    PumpMessages(300);
    RedrawNow();
  }
  // w and h are the sizes before the turn, so h is the new width: 240x320 becomes 320x240. WM_SIZE
  // is sent by hand, and the pump waits until the main screen is as wide as h before the redraw; a
  // capture taken sooner could show the old layout.
  void Rotate() {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_TRUE(SetScreen(h, w)) << "the desktop turns to " << h << "x" << w;
    SendMessageW(shell_->window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(h, w));
    PumpUntil([h] {
      RECT r = {};
      GetWindowRect(g_shell.mainScreen, &r);
      return r.right - r.left == h;
    });
    RedrawNow();
  }
  // Works in both orientations because it takes sizes from the capture and positions from the live
  // buttons. About half the banner has to be bluish: at 240x320 its 57 rows hold 13,680 pixels and
  // over 6,912 must match.
  void ExpectDrawn(const Capture& c) {
    const int w = c.width, h = c.height;
    EXPECT_GT(c.Count(0, 0, w, h * 18 / 100, kBluish), w * h * 18 / 100 / 2) << "banner";
    const RECT scan = ButtonRect(IDC_SCAN_BUTTON);
    EXPECT_GT(c.Count(scan.left, scan.top, scan.right, scan.bottom, kGreenish), 50) << "scan button picture";
    const RECT update = ButtonRect(IDC_UPDATE_BUTTON);
    EXPECT_GT(c.Count(update.left, update.top, update.right, update.bottom, kBluish), 50) << "update button picture";
    StatusRow rows[3];
    ASSERT_EQ(IdleStatusRows(rows), 3);
    ExpectTextShown(c, rows[0].label, kDark, "client id label");
    ExpectTextShown(c, rows[1].value, kRed, "version in red");
    // The expected colour follows the current state, so tests can call this before and after
    // switching protection.
    if (g_shell.protection)
      ExpectTextShown(c, rows[2].value, kDark, "protection value");
    else
      ExpectTextShown(c, rows[2].value, kRed, "protection off in red");
  }

};

// At 240x320, b is 23, so the buttons measure 46x23. Scan starts at 31 across (0.13 * 240 = 31.2,
// cut) and 236 down; the next ones start at 98 and 165, which leaves gaps between them.
TEST_F(MainScreenTest, PortraitLayoutPutsTheButtonsInARowBelowTheStatus) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_LT(w, h);
  const int b = static_cast<int>(0.096 * w);
  struct Case {
    UINT id;
    double x, y;
  } cases[] = {{IDC_SCAN_BUTTON, 0.13, 0.74}, {IDC_SETTINGS_BUTTON, 0.41, 0.74}, {IDC_UPDATE_BUTTON, 0.69, 0.74}};
  for (const Case& c : cases) {
    const RECT r = ButtonRect(c.id);
    EXPECT_EQ(r.left, static_cast<int>(c.x * w)) << c.id;
    EXPECT_EQ(r.top, static_cast<int>(c.y * h)) << c.id;
    EXPECT_EQ(r.right - r.left, 2 * b);
    EXPECT_EQ(r.bottom - r.top, b);
  }
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(g_shell.mainScreen, IDC_PAUSE_BUTTON)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(g_shell.mainScreen, IDC_RESUME_BUTTON)));
}

TEST_F(MainScreenTest, PortraitScreenShowsBannerStatusAndButtons) {
  const Capture c = CaptureScreen();
  SaveCapture(c, L"main_screen_portrait.bmp");
  ExpectDrawn(c);
}

TEST_F(MainScreenTest, ProtectionSwitchedOffShowsStopInRedAndOnAgainInBlack) {
  const bool was_on = g_shell.protection;
  // Two turns pass through both states whatever the start-up state was, and the second brings the
  // first state back: turn 0 must differ from was_on, turn 1 from its opposite.
  for (int turn = 0; turn < 2; ++turn) {
    SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(IDM_TRAY_PROTECTION, 0), 0);
    PumpMessages(100);
    RedrawNow();
    ASSERT_NE(g_shell.protection, turn == 0 ? was_on : !was_on) << "the command switches it";
    ExpectDrawn(CaptureScreen());
  }
}

// Off, the banner's shield is grey and crossed out in red above a red foot
// line; on, the banner carries no red at all.
TEST_F(MainScreenTest, ProtectionOffShowsItsOwnBanner) {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  const int banner_bottom = static_cast<int>(0.18 * h);
  for (int turn = 0; turn < 2; ++turn) {
    SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(IDM_TRAY_PROTECTION, 0), 0);
    PumpMessages(100);
    RedrawNow();
    const bool on = g_shell.protection;
    ASSERT_NE(MainScreenBanner(), nullptr);
    EXPECT_EQ(MainScreenBanner(), on ? g_art.portraitBanner : g_art.portraitBannerOff);
    // Distinct handles, or the comparison above would hold in both states without proving a
    // switch.
    EXPECT_NE(g_art.portraitBanner, g_art.portraitBannerOff);
    // On needs zero red pixels; off needs more than one full line of them, over 240 on a screen
    // 240 wide, so a foot line one pixel high would not do alone.
    const int red = CaptureScreen().Count(0, 0, w, banner_bottom, kRed);
    if (on)
      EXPECT_EQ(red, 0) << "protection on";
    else
      EXPECT_GT(red, w) << "protection off: a red cross and foot line";
  }
}

TEST_F(MainScreenTest, RotationMovesTheButtonsToTheRightColumnAndRedrawsInLandscape) {
  Rotate();
  // Read again after the turn. At 320x240 the column starts at 256, with tops at 64, 100 and 136.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_GT(w, h);
  struct Case {
    UINT id;
    double x, y;
  } cases[] = {{IDC_SCAN_BUTTON, 0.8, 0.27}, {IDC_SETTINGS_BUTTON, 0.8, 0.42}, {IDC_UPDATE_BUTTON, 0.8, 0.57}};
  for (const Case& c : cases) {
    const RECT r = ButtonRect(c.id);
    EXPECT_EQ(r.left, static_cast<int>(c.x * w)) << c.id;
    EXPECT_EQ(r.top, static_cast<int>(c.y * h)) << c.id;
  }
  RECT screen = {};
  GetWindowRect(g_shell.mainScreen, &screen);
  EXPECT_EQ(screen.right - screen.left, w) << "the main screen fills the turned screen";
  const Capture c = CaptureScreen();
  SaveCapture(c, L"main_screen_landscape.bmp");
  ExpectDrawn(c);
}

// Each visible button's caption: drawn over its picture in white, at least
// the handset's smallest text height, inside the button, in both
// orientations.
TEST_F(MainScreenTest, ButtonCaptionsAreReadableInBothOrientations) {
  const PixelTest white = [](int r, int g, int b) { return r > 225 && g > 225 && b > 225; };
  const struct {
    UINT id;
    const wchar_t* caption;
  } buttons[] = {{IDC_SCAN_BUTTON, L"Scan"}, {IDC_SETTINGS_BUTTON, L"Settings"}, {IDC_UPDATE_BUTTON, L"Update"}};
  for (int turn = 0; turn < 2; ++turn) {
    if (turn == 1) Rotate();
    RedrawNow();
    const Capture c = CaptureScreen();
    for (const auto& b : buttons) {
      const DrawnText* drawn = MainScreenButtonCaption(b.id);
      ASSERT_NE(drawn, nullptr) << b.caption;
      EXPECT_EQ(drawn->text, b.caption);
      HDC dc = GetDC(nullptr);
      // Built from the font recorded with the drawn text, so the measured size is that of the
      // caption on screen.
      HFONT font = CreateFontIndirectW(&drawn->font);
      HGDIOBJ old = SelectObject(dc, font);
      TEXTMETRICW metrics = {};
      GetTextMetricsW(dc, &metrics);
      SIZE extent = {};
      GetTextExtentPoint32W(dc, drawn->text.c_str(), static_cast<int>(drawn->text.size()), &extent);
      // The font has to leave the DC before it is deleted.
      SelectObject(dc, old);
      DeleteObject(font);
      ReleaseDC(nullptr, dc);
      EXPECT_GE(metrics.tmHeight, MinimumTextHeight()) << b.caption;
      const RECT button = ButtonRect(b.id);
      EXPECT_LE(extent.cx, button.right - button.left) << b.caption << " fits its button";
      // The recorded rectangle is relative to the button; mapped as two points to a null window,
      // it becomes screen coordinates and can be compared with ButtonRect.
      RECT on_screen = drawn->rect;
      HWND button_window = GetDlgItem(g_shell.mainScreen, b.id);
      MapWindowPoints(button_window, nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
      EXPECT_GE(on_screen.left, button.left) << b.caption;
      EXPECT_LE(on_screen.right, button.right) << b.caption;
      ExpectDrawnTextShown(c, *drawn, button_window, white, "caption", BLACK_BRUSH);
    }
  }
}

// The button with the keyboard focus carries the focus frame; the others
// do not, and the frame follows the focus.
TEST_F(MainScreenTest, TheFocusedButtonShowsItsFocus) {
  // The lambda below has no captures, so it reads the colour from a static variable.
  static COLORREF focus;
  focus = kFocusColour;
  const PixelTest framed = [](int r, int g, int b) {
    return abs(r - GetRValue(focus)) < 12 && abs(g - GetGValue(focus)) < 12 && abs(b - GetBValue(focus)) < 12;
  };
  const UINT ids[] = {IDC_SETTINGS_BUTTON, IDC_UPDATE_BUTTON};
  for (UINT focused : ids) {
    SetFocus(GetDlgItem(g_shell.mainScreen, focused));
    PumpMessages(100);
    RedrawNow();
    // SetFocus fails on a disabled button, so the focus is confirmed before the pixels are judged.
    ASSERT_EQ(GetFocus(), GetDlgItem(g_shell.mainScreen, focused));
    const Capture c = CaptureScreen();
    for (UINT id : {static_cast<UINT>(IDC_SCAN_BUTTON), static_cast<UINT>(IDC_SETTINGS_BUTTON),
                    static_cast<UINT>(IDC_UPDATE_BUTTON)}) {
      const RECT r = ButtonRect(id);
      const int frame = c.Count(r.left, r.top, r.right, r.bottom, framed);
      // A one-pixel frame round a 46x23 button has 134 pixels, well over the width of 46, while a
      // single edge would not pass.
      if (id == focused)
        EXPECT_GT(frame, r.right - r.left) << id << " has the focus";
      else
        EXPECT_EQ(frame, 0) << id << " has not";
    }
  }
}

TEST_F(MainScreenTest, DisabledScanButtonShowsTheDisabledPicture) {
  const RECT scan = ButtonRect(IDC_SCAN_BUTTON);
  const int green_before = CaptureScreen().Count(scan.left, scan.top, scan.right, scan.bottom, kGreenish);
  DisableCommands();  // as while Communication runs
  PumpMessages(300);
  RedrawNow();
  const int green_after = CaptureScreen().Count(scan.left, scan.top, scan.right, scan.bottom, kGreenish);
  // The first check gives the second its meaning: with 400 green pixels before, fewer than 100 may
  // remain, but with none before nothing could be shown.
  EXPECT_GT(green_before, 50);
  EXPECT_LT(green_after, green_before / 4) << "grey, not green";
}

}  // namespace
}  // namespace shelltest
