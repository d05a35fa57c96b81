// The main screen as a user sees it: its layout in both orientations and
// what a capture of the screen shows.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/main_screen.h"
#include "app/shell/menu_bar.h"
#include "app/shell/service_commands.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "resources/halvex_rc_ids.h"

namespace shelltest {
namespace {

// The screen's pixels, top-down, 32 bits each.
struct Capture {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  int R(int x, int y) const { return (pixels[y * width + x] >> 16) & 0xFF; }
  int G(int x, int y) const { return (pixels[y * width + x] >> 8) & 0xFF; }
  int B(int x, int y) const { return pixels[y * width + x] & 0xFF; }
  // Pixels in the rectangle matching a test.
  template <typename Test>
  int Count(int x0, int y0, int x1, int y1, Test test) const {
    int n = 0;
    for (int y = y0; y < y1 && y < height; ++y)
      for (int x = x0; x < x1 && x < width; ++x)
        if (test(R(x, y), G(x, y), B(x, y))) ++n;
    return n;
  }
};

Capture CaptureScreen() {
  Capture c;
  c.width = GetSystemMetrics(SM_CXSCREEN);
  c.height = GetSystemMetrics(SM_CYSCREEN);
  c.pixels.assign(static_cast<size_t>(c.width) * c.height, 0);
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = c.width;
  info.bmiHeader.biHeight = -c.height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(memory, dib);
  BitBlt(memory, 0, 0, c.width, c.height, screen, 0, 0, SRCCOPY);
  GdiFlush();
  memcpy(c.pixels.data(), bits, c.pixels.size() * 4);
  SelectObject(memory, old);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return c;
}

// Keeps a copy of the capture beside the test program for a person to look at.
void SaveCapture(const Capture& c, const wchar_t* name) {
  FILE* file = _wfopen(ProgramFile(name).c_str(), L"wb");
  if (!file) return;
  const uint32_t image = static_cast<uint32_t>(c.pixels.size() * 4);
  uint8_t header[54] = {'B', 'M'};
  auto put32 = [&header](int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) header[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  put32(2, 54 + image);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(c.width));
  put32(22, static_cast<uint32_t>(-c.height));
  header[26] = 1;
  header[28] = 32;
  put32(34, image);
  fwrite(header, 1, sizeof header, file);
  fwrite(c.pixels.data(), 4, c.pixels.size(), file);
  fclose(file);
}

// Pumps messages until the condition holds, for at most five seconds: a
// display change and the repaints it causes take longer on a loaded machine.
template <typename Condition>
bool PumpUntil(Condition condition) {
  for (int waited = 0; waited < 5000; waited += 50) {
    if (condition()) return true;
    PumpMessages(50);
  }
  return condition();
}

// Paints the main screen and its buttons now, so a capture shows them.
void RedrawNow() {
  RedrawWindow(g_shell.mainScreen, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(100);
}

RECT ButtonRect(UINT id) {
  RECT r = {};
  GetWindowRect(GetDlgItem(g_shell.mainScreen, id), &r);
  return r;
}

auto kBluish = [](int r, int g, int b) { return b > r + 60 && b > 120; };
auto kGreenish = [](int r, int g, int b) { return g > r + 50 && g > b + 20; };
auto kDark = [](int r, int g, int b) { return r + g + b < 150; };
auto kRed = [](int r, int g, int b) { return r > 200 && g < 80 && b < 80; };

// The pixels matching a test when one drawn text is rendered again, the same
// way, on white: what the capture must show in its place.
template <typename Test>
int ReferenceCount(const DrawnText& drawn, Test test) {
  const int w = drawn.rect.right - drawn.rect.left, h = drawn.rect.bottom - drawn.rect.top;
  if (w <= 0 || h <= 0) return 0;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = w;
  info.bmiHeader.biHeight = -h;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old_bitmap = SelectObject(memory, dib);
  RECT all = {0, 0, w, h};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HFONT font = CreateFontIndirectW(&drawn.font);
  HGDIOBJ old_font = SelectObject(memory, font);
  SetBkMode(memory, TRANSPARENT);
  SetTextColor(memory, drawn.colour);
  DrawTextW(memory, drawn.text.c_str(), -1, &all, drawn.format);
  GdiFlush();
  Capture reference;
  reference.width = w;
  reference.height = h;
  reference.pixels.assign(static_cast<const uint32_t*>(bits), static_cast<const uint32_t*>(bits) + w * h);
  SelectObject(memory, old_font);
  SelectObject(memory, old_bitmap);
  DeleteObject(font);
  DeleteObject(dib);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return reference.Count(0, 0, w, h, test);
}

// The last paint drew the text, and the capture shows it where it was drawn:
// at least most of the pixels the same text rendered alone shows.
template <typename Test>
void ExpectTextShown(const Capture& c, const wchar_t* text, Test test, const char* what) {
  const DrawnText* drawn = nullptr;
  for (const DrawnText& t : MainScreenDrawnTexts())
    if (t.text == text) drawn = &t;
  ASSERT_NE(drawn, nullptr) << what << " was drawn";
  RECT on_screen = drawn->rect;
  MapWindowPoints(g_shell.mainScreen, nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
  EXPECT_GE(on_screen.left, 0) << what;
  EXPECT_LE(on_screen.right, c.width) << what;
  const int expected = ReferenceCount(*drawn, test);
  ASSERT_GT(expected, 0) << what << ": the text renders to some pixels in its font";
  const int shown = c.Count(on_screen.left, on_screen.top, on_screen.right, on_screen.bottom, test);
  EXPECT_GE(shown * 4, expected * 3) << what << ": " << shown << " pixels shown, " << expected << " when drawn alone";
}

class MainScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_w_ = GetSystemMetrics(SM_CXSCREEN);
    original_h_ = GetSystemMetrics(SM_CYSCREEN);
    DeleteProgramFile(L"HalvexDB.cdb");
    ConfigImage config;
    config.due = {0, 0, 1, 1, 2001};  // out of date: the version shows red
    config.lastScan = u"2008-05-06 07:08";
    ASSERT_TRUE(WriteConfig(config));
    BoxAnswerer answerer(IDNO);
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    SetForegroundWindow(shell_->window());
    PumpMessages(300);
    RedrawNow();
  }
  void TearDown() override {
    shell_.reset();
    if (GetSystemMetrics(SM_CXSCREEN) != original_w_) SetScreen(original_w_, original_h_);
  }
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
    if (g_shell.protection)
      ExpectTextShown(c, rows[2].value, kDark, "protection value");
    else
      ExpectTextShown(c, rows[2].value, kRed, "protection off in red");
  }

  std::unique_ptr<RunningShell> shell_;
  int original_w_ = 0, original_h_ = 0;
};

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
  for (int turn = 0; turn < 2; ++turn) {
    SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(IDM_TRAY_PROTECTION, 0), 0);
    PumpMessages(100);
    RedrawNow();
    ASSERT_NE(g_shell.protection, turn == 0 ? was_on : !was_on) << "the command switches it";
    ExpectDrawn(CaptureScreen());
  }
}

TEST_F(MainScreenTest, RotationMovesTheButtonsToTheRightColumnAndRedrawsInLandscape) {
  Rotate();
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

TEST_F(MainScreenTest, DisabledScanButtonShowsTheDisabledPicture) {
  const RECT scan = ButtonRect(IDC_SCAN_BUTTON);
  const int green_before = CaptureScreen().Count(scan.left, scan.top, scan.right, scan.bottom, kGreenish);
  DisableCommands();  // as while Communication runs
  PumpMessages(300);
  RedrawNow();
  const int green_after = CaptureScreen().Count(scan.left, scan.top, scan.right, scan.bottom, kGreenish);
  EXPECT_GT(green_before, 50);
  EXPECT_LT(green_after, green_before / 4) << "grey, not green";
}

}  // namespace
}  // namespace shelltest
