/*
 * Checks the soft-key bar, dialog sizing, input panel state, image loading, shortcut files and
 * special folders against real windows, messages and files. The window tests share a fixture whose
 * target window records the WM_COMMAND ids it receives in g_commands; a test clicks the bar, pumps
 * messages and then compares that list. A second fixture builds on it to run the bar through
 * several screen sizes and restores the display afterwards. The shortcut tests need no window and
 * work on files in a temporary directory.
 */
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/shortcuts.h"
#include "testsupport/screen_capture.h"
#include "testsupport/test_support.h"

namespace {

// Shared by the tests of this process, so SetUp empties it, and a test that clicks more than once
// clears it between steps.
std::vector<UINT> g_commands;

LRESULT CALLBACK TargetProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_COMMAND) g_commands.push_back(LOWORD(wparam));
  return DefWindowProcW(window, message, wparam, lparam);
}

// Twenty rounds with a 5 ms sleep keep dispatching for at least about 100 ms, so a command posted
// a little after the click is still delivered before the caller looks at g_commands.
void Pump() {
  MSG message;
  for (int round = 0; round < 20; ++round) {
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    Sleep(5);
  }
}

class AygshellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = TargetProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"AygshellTestTarget";
    // From the second test on the class is already registered and this call fails; the result is
    // ignored because the window creation below shows whether the class is usable.
    RegisterClassW(&wc);
    target = CreateWindowW(L"AygshellTestTarget", L"target", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(target, nullptr);
    g_commands.clear();
  }
  void TearDown() override { DestroyWindow(target); }

  HWND MakeBar(UINT menu, DWORD flags = SHCMBF_HMENU) {
    SHMENUBARINFO info = {};
    info.cbSize = sizeof info;
    info.hwndParent = target;
    info.dwFlags = flags;
    info.nToolBarId = menu;
    info.hInstRes = GetModuleHandleW(nullptr);
    // A non-null marker, so that the null check after a failure proves that SHCreateMenuBar
    // cleared the field and did not merely leave it alone.
    info.hwndMB = reinterpret_cast<HWND>(1);
    if (!SHCreateMenuBar(&info)) {
      EXPECT_EQ(info.hwndMB, nullptr) << "a failed bar leaves no handle";
      return nullptr;
    }
    return info.hwndMB;
  }

  HWND target = nullptr;
};

TEST_F(AygshellTest, MenuBarHasTwoSoftKeysAlongTheBottomWithThePopupInTheRightOnesLParam) {
  HWND bar = MakeBar(1);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0), 2);
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_LPARAM;
  // With TBIF_BYINDEX the 1 is a position, not a command id. The message returns the button's
  // index, or -1 on failure, hence the comparison with 0.
  ASSERT_GE(SendMessageW(bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)), 0);
  HMENU popup = reinterpret_cast<HMENU>(info.lParam);
  ASSERT_TRUE(IsMenu(popup));
  EXPECT_EQ(GetMenuItemCount(popup), 2);
  EXPECT_EQ(GetMenuItemID(popup, 0), 200u);
  EXPECT_EQ(GetMenuItemID(popup, 1), 201u);
  RECT placed;
  GetWindowRect(bar, &placed);
  EXPECT_EQ(placed.bottom, GetSystemMetrics(SM_CYSCREEN));
  // The bar's top must equal FullScreenHeight, so a full-screen dialog and the bar meet without
  // gap or overlap.
  EXPECT_EQ(placed.top, FullScreenHeight());
  EXPECT_EQ(placed.right - placed.left, GetSystemMetrics(SM_CXSCREEN));
  DestroyWindow(bar);
}

TEST_F(AygshellTest, LeftSoftKeySendsItsCommandUnlessDisabled) {
  HWND bar = MakeBar(1);
  ASSERT_NE(bar, nullptr);
  RECT key;
  ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&key)));
  // The middle of the key in the bar's client coordinates, which is what mouse messages carry in
  // lParam.
  const LPARAM at = MAKELPARAM((key.left + key.right) / 2, (key.top + key.bottom) / 2);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(bar, WM_LBUTTONUP, 0, at);
  Pump();
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], 100u);

  g_commands.clear();
  // TB_ENABLEBUTTON takes the command id, here 100, where the rectangle above was asked for by
  // index 0. The same click must now leave the list empty.
  SendMessageW(bar, TB_ENABLEBUTTON, 100, MAKELPARAM(FALSE, 0));
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(bar, WM_LBUTTONUP, 0, at);
  Pump();
  EXPECT_TRUE(g_commands.empty());
  DestroyWindow(bar);
}

TEST_F(AygshellTest, RightSoftKeyWithoutPopupSendsItsOwnCommand) {
  HWND bar = MakeBar(4);
  ASSERT_NE(bar, nullptr);
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_LPARAM | TBIF_COMMAND;
  ASSERT_GE(SendMessageW(bar, TB_GETBUTTONINFOW, 1, reinterpret_cast<LPARAM>(&info)), 0);
  EXPECT_EQ(info.idCommand, 301);
  // An lParam of 0 means that no popup hangs on this key, so the click below has to produce the
  // key's own id.
  EXPECT_EQ(info.lParam, 0);
  RECT key;
  ASSERT_TRUE(SendMessageW(bar, TB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&key)));
  const LPARAM at = MAKELPARAM((key.left + key.right) / 2, (key.top + key.bottom) / 2);
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(bar, WM_LBUTTONUP, 0, at);
  Pump();
  ASSERT_EQ(g_commands.size(), 1u);
  EXPECT_EQ(g_commands[0], 301u);
  DestroyWindow(bar);
}

// The handset's four screens: both sizes, both ways round.
struct ScreenCase {
  int width, height, dpi;
};
const ScreenCase kScreens[] = {{240, 320, 96}, {320, 240, 96}, {480, 640, 192}, {640, 480, 192}};

// The screens of kScreens this display offers; the device's own size and
// its rotation are always among them.
std::vector<ScreenCase> OfferedScreens() {
  std::vector<ScreenCase> offered;
  for (const ScreenCase& screen : kScreens)
    if (testsupport::DisplayOffers(screen.width, screen.height)) offered.push_back(screen);
  return offered;
}

// Puts the screen back as the test found it.
class ScreenSizeTest : public AygshellTest {
 protected:
  void SetUp() override {
    AygshellTest::SetUp();
    original_w_ = GetSystemMetrics(SM_CXSCREEN);
    original_h_ = GetSystemMetrics(SM_CYSCREEN);
    screens_ = OfferedScreens();
    // The second call swaps width and height: a 240x320 device must also offer 320x240. Without
    // both, the tests could not turn the screen.
    ASSERT_TRUE(testsupport::DisplayOffers(original_w_, original_h_) &&
                testsupport::DisplayOffers(original_h_, original_w_))
        << "the device's screen turns both ways";
    ASSERT_GE(screens_.size(), 2u);
  }
  void TearDown() override {
    // The size is restored while the target window still exists. Google Test runs TearDown after a
    // failed assertion in the test body too, so a failing size does not leak into later tests.
    testsupport::SetScreenSize(original_w_, original_h_);
    AygshellTest::TearDown();
  }
  int original_w_ = 0, original_h_ = 0;
  std::vector<ScreenCase> screens_;
};

RECT KeyOnScreen(HWND bar, int index) {
  RECT key = {};
  SendMessageW(bar, TB_GETITEMRECT, index, reinterpret_cast<LPARAM>(&key));
  // A RECT has the layout of two POINTs, so one call with a count of 2 converts both corners from
  // the bar's client area to the screen.
  MapWindowPoints(bar, nullptr, reinterpret_cast<POINT*>(&key), 2);
  return key;
}

// Where the bar's own font puts a key's label, centred in the key.
RECT LabelOnScreen(HWND bar, int index) {
  TBBUTTON button = {};
  SendMessageW(bar, TB_GETBUTTON, index, reinterpret_cast<LPARAM>(&button));
  wchar_t text[64] = L"";
  // The text is looked up by command id, not by index, which is why the button is fetched first.
  SendMessageW(bar, TB_GETBUTTONTEXTW, button.idCommand, reinterpret_cast<LPARAM>(text));
  HDC dc = GetDC(bar);
  // The extent is only right with the bar's own font selected; the previous object goes back
  // before the DC is released.
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)));
  SIZE extent = {};
  GetTextExtentPoint32W(dc, text, lstrlenW(text), &extent);
  SelectObject(dc, old);
  ReleaseDC(bar, dc);
  const RECT key = KeyOnScreen(bar, index);
  // Half of what the label leaves over goes on each side: a key from 0 to 120 with a label 40 wide
  // gives left 40 and right 80.
  const int left = (key.left + key.right - extent.cx) / 2, top = (key.top + key.bottom - extent.cy) / 2;
  return RECT{left, top, left + extent.cx, top + extent.cy};
}

// Shared edges count as inside, so a key that reaches the border of the bar passes.
bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Light pixels only: each of the three low bytes must exceed 200. As they share one threshold, the
// order of the colour channels does not matter.
bool IsLabelPixel(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) > 200 && ((pixel >> 8) & 0xFF) > 200 && (pixel & 0xFF) > 200;
}

// Takes client coordinates of the bar. The messages go straight to the window, so the mouse
// pointer does not move, and the pump lets the resulting command arrive before returning.
void ClickBar(HWND bar, int x, int y) {
  SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
  SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  Pump();
}

// One bar lives through the whole loop, so each pass tests how it adapts to a change and not how a
// new bar is built.
TEST_F(ScreenSizeTest, SoftKeyBarLaysItselfOutAgainAtEveryScreenSize) {
  HWND bar = MakeBar(4);
  ASSERT_NE(bar, nullptr);
  std::string checked;
  for (const ScreenCase& screen : screens_) {
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    ASSERT_TRUE(testsupport::SetScreenSize(screen.width, screen.height)) << size;
    // Paints what is pending now, before the capture further down reads the screen.
    UpdateWindow(bar);
    EXPECT_EQ(HandsetDpi(), screen.dpi) << size;
    // The bar grows with the resolution: 26 * 96 / 96 is 26 pixels, and 26 * 192 / 96 is 52.
    EXPECT_EQ(MenuBarHeight(), 26 * screen.dpi / 96) << size << ": the handset's bar height";
    RECT placed;
    GetWindowRect(bar, &placed);
    // On a 240x320 screen with a bar of 26 the band runs from (0,294) to (240,320).
    const RECT band = {0, screen.height - MenuBarHeight(), screen.width, screen.height};
    EXPECT_TRUE(EqualRect(&placed, &band)) << size << ": bar at " << Describe(placed);

    LOGFONTW font = {};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(bar, WM_GETFONT, 0, 0)), sizeof font, &font);
    // lfHeight is negative when it gives a character height and positive for a cell height, so its
    // magnitude is compared.
    EXPECT_GE(font.lfHeight < 0 ? -font.lfHeight : font.lfHeight, MinimumTextHeight()) << size;

    const testsupport::ScreenCapture shot = testsupport::CaptureScreen();
    for (int index = 0; index < 2; ++index) {
      const RECT key = KeyOnScreen(bar, index);
      EXPECT_TRUE(Inside(key, band)) << size << " key " << index << " at " << Describe(key);
      EXPECT_EQ(key.right - key.left, screen.width / 2) << size << " key " << index;
      // What the screen shows of the label lies where the label belongs,
      // over its own key.
      RECT label = LabelOnScreen(bar, index);
      // Allows the drawn glyphs to reach two pixels beyond the measured extent on each side.
      InflateRect(&label, 2, 2);
      const RECT drawn = shot.Bounds(key, IsLabelPixel);
      EXPECT_FALSE(IsRectEmpty(&drawn)) << size << " key " << index << " shows no label";
      EXPECT_TRUE(Inside(drawn, label)) << size << " key " << index << ": label drawn at " << Describe(drawn)
                                        << ", belongs at " << Describe(label);
    }
    const RECT whole_bar = shot.Bounds(band, IsLabelPixel);
    const RECT both = {KeyOnScreen(bar, 0).left, band.top, KeyOnScreen(bar, 1).right, band.bottom};
    EXPECT_TRUE(Inside(whole_bar, both)) << size;

    // Both bottom corners work: the left key's and the right key's.
    g_commands.clear();
    // The outermost pixels, x 0 and x width - 1 on the bar's last row, must still hit a key. The
    // comparison below demands exactly one command from each click, in click order.
    ClickBar(bar, 0, MenuBarHeight() - 1);
    ClickBar(bar, screen.width - 1, MenuBarHeight() - 1);
    EXPECT_EQ(g_commands, (std::vector<UINT>{300, 301})) << size;
    checked += (checked.empty() ? "" : " ") + size;
  }
  RecordProperty("screens", checked);
  DestroyWindow(bar);
}

TEST_F(AygshellTest, MenuBarIsRefusedWithoutTwoSoftKeysOrTheMenuFlag) {
  // On each refusal MakeBar also checks that the handle was cleared.
  EXPECT_EQ(MakeBar(2), nullptr) << "one item";
  EXPECT_EQ(MakeBar(77), nullptr) << "no such menu";
  EXPECT_EQ(MakeBar(1, 0), nullptr) << "not a menu id";
}

TEST_F(AygshellTest, FullScreenDialogFillsTheScreenAboveTheMenuBar) {
  struct Case {
    DWORD flags;
    int height;
  } cases[] = {{SHIDIF_SIZEDLGFULLSCREEN, FullScreenHeight()},
               {SHIDIF_SIZEDLG, FullScreenHeight()},
               {SHIDIF_FULLSCREENNOMENUBAR, GetSystemMetrics(SM_CYSCREEN)}};
  for (const Case& c : cases) {
    // Moves the window away before each case, so a size left by the previous case cannot make this
    // one pass.
    MoveWindow(target, 5, 5, 50, 50, FALSE);
    SHINITDLGINFO info = {SHIDIM_FLAGS, target, c.flags};
    ASSERT_TRUE(SHInitDialog(&info));
    RECT placed;
    GetWindowRect(target, &placed);
    EXPECT_EQ(placed.left, 0);
    EXPECT_EQ(placed.top, 0);
    EXPECT_EQ(placed.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(placed.bottom - placed.top, c.height) << c.flags;
  }
}

TEST_F(AygshellTest, InputPanelStateFollowsThePreference) {
  SIPINFO info = {};
  info.cbSize = sizeof info;
  ASSERT_TRUE(SHSipPreference(target, SIP_UP));
  ASSERT_TRUE(SipGetInfo(&info));
  EXPECT_EQ(info.fdwFlags & SIPF_ON, SIPF_ON);
  // With the panel up the visible desktop ends above the bar; once it is forced down the two
  // heights must be equal again.
  EXPECT_LT(info.rcVisibleDesktop.bottom, FullScreenHeight());
  ASSERT_TRUE(SHSipPreference(target, SIP_FORCEDOWN));
  ASSERT_TRUE(SipGetInfo(&info));
  EXPECT_EQ(info.fdwFlags & SIPF_ON, 0u);
  EXPECT_EQ(info.rcVisibleDesktop.bottom, FullScreenHeight());
  SIPINFO wrong = {};
  // A cbSize that does not match the structure has to be refused.
  wrong.cbSize = 12;
  EXPECT_FALSE(SipGetInfo(&wrong));
}

TEST_F(AygshellTest, ImagesLoadFromResourcesAndFiles) {
  HBITMAP bitmap = SHLoadImageResource(GetModuleHandleW(nullptr), 3);
  ASSERT_NE(bitmap, nullptr);
  BITMAP info = {};
  GetObjectW(bitmap, sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_EQ(info.bmHeight, 2);
  // The caller owns the loaded bitmap and deletes it.
  DeleteObject(bitmap);
  EXPECT_EQ(SHLoadImageResource(GetModuleHandleW(nullptr), 4), nullptr);
  EXPECT_EQ(SHLoadDIBitmap(L"Z:\\no\\such\\picture.bmp"), nullptr);
}

}  // namespace

// ---- shortcuts and special folders -------------------------------------------

namespace {

// Widens byte by byte, which is right for ASCII text only.
std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

}  // namespace

TEST(ShortcutTest, ShortcutFileIsLengthHashTargetAndReadsBack) {
  testsupport::TempDir dir;
  const std::wstring link = Wide(dir.File("Halvex Anti-Virus.lnk"));
  const wchar_t target[] = L"\"\\Program Files\\Halvex\\Anti-Virus\\HalvexPPC.exe\"";
  ASSERT_TRUE(SHCreateShortcut(link.c_str(), target));
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(dir.File("Halvex Anti-Virus.lnk"), &bytes));
  // The 48 counts the target's characters with both quotes.
  EXPECT_EQ(bytes, "48#\"\\Program Files\\Halvex\\Anti-Virus\\HalvexPPC.exe\"");
  wchar_t read[MAX_PATH] = L"sentinel";
  ASSERT_TRUE(SHGetShortcutTarget(link.c_str(), read, MAX_PATH));
  EXPECT_STREQ(read, target);

  // Created again, it replaces the old target.
  ASSERT_TRUE(SHCreateShortcut(link.c_str(), L"\\Windows\\Cardwake.exe"));
  // The new target has 21 characters, so this also shows that no tail of the longer first one is
  // left in the file.
  ASSERT_TRUE(SHGetShortcutTarget(link.c_str(), read, MAX_PATH));
  EXPECT_STREQ(read, L"\\Windows\\Cardwake.exe");
  // A target that does not fit the caller's buffer is refused.
  wchar_t small[8] = L"unset";
  // 21 characters and the terminator need 22 units, far more than 8.
  EXPECT_FALSE(SHGetShortcutTarget(link.c_str(), small, 8));
}

TEST(ShortcutTest, FilesThatAreNoShortcutsAreRefused) {
  testsupport::TempDir dir;
  struct Case {
    const char* bytes;
    const char* why;
  } cases[] = {
      {"", "empty file"},
      {"\\Windows\\a.exe", "no length"},
      {"#\\Windows\\a.exe", "empty length"},
      {"1x#\\Windows\\a.exe", "length not a number"},
      {"12#", "no target"},
      {"123456#\\Windows\\a.exe", "length field too long"},
  };
  wchar_t read[MAX_PATH];
  // The cases reach different checks of the reader: no "#" at all, a "#" at position 0, a
  // character that is no digit, nothing after the "#", and a "#" at position 6, past the limit of
  // 4.
  for (const Case& c : cases) {
    ASSERT_TRUE(testsupport::WriteFile(dir.File("x.lnk"), c.bytes));
    EXPECT_FALSE(SHGetShortcutTarget(Wide(dir.File("x.lnk")).c_str(), read, MAX_PATH)) << c.why;
  }
  EXPECT_FALSE(SHGetShortcutTarget(Wide(dir.File("missing.lnk")).c_str(), read, MAX_PATH));
  // An empty target is turned down before any file is created.
  EXPECT_FALSE(SHCreateShortcut(Wide(dir.File("y.lnk")).c_str(), L""));
}

TEST(ShortcutTest, SpecialFoldersAreTheHandsetsAndMadeOnRequest) {
  struct Case {
    int id;
    const wchar_t* path;
  } cases[] = {
      {CSIDL_STARTUP, L"\\Windows\\StartUp"},
      {CSIDL_PROGRAMS, L"\\Windows\\Start Menu\\Programs"},
      {CSIDL_STARTMENU, L"\\Windows\\Start Menu"},
  };
  for (const Case& c : cases) {
    wchar_t path[MAX_PATH] = L"sentinel";
    ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, path, c.id, TRUE));
    EXPECT_STREQ(path, c.path);
    EXPECT_EQ(GetFileAttributesW(path) & FILE_ATTRIBUTE_DIRECTORY, static_cast<DWORD>(FILE_ATTRIBUTE_DIRECTORY));
  }
  wchar_t path[MAX_PATH] = L"sentinel";
  // The id is not in the folder table, so the lookup runs to its end and fails.
  EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, path, 0x0005, FALSE)) << "a folder the handset lacks";
}
