// The handset's message box as the programs and a user's finger meet it:
// its answers, and how it sits on every screen the handset has.
#include "platform/aygshell/message_box.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/aygshell/aygshell.h"
#include "testsupport/screen_capture.h"

namespace {

// ShownBox finds its window by the dialog class and this caption, so only one box with it may be
// up at a time.
const wchar_t kCaption[] = L"Look test";
const wchar_t kLongText[] =
    L"Halvex Anti-Virus is running for the first time. Do you want to update the virus definitions now? "
    L"The update connects to the Internet.";

// A box shown on a thread of its own, as another program's would be, and
// worked from outside as hxctl does.
class ShownBox {
 public:
  // The lambda keeps the text pointer, not a copy, so the text must outlive the box; the tests
  // pass literals or constants.
  ShownBox(const wchar_t* text, UINT type, HWND owner = nullptr)
      : thread_([this, text, type, owner] { answer_ = HandsetMessageBox(owner, text, kCaption, type); }) {}
  // Still joinable means that the test left early, without Answer. The box is then told to cancel
  // and the thread joined, because destroying a joinable std::thread ends the process.
  ~ShownBox() {
    if (thread_.joinable()) {
      if (HWND box = Window(0)) PostMessageW(box, WM_COMMAND, IDCANCEL, 0);
      thread_.join();
    }
  }
  // The box's window once it is up (or null after ms milliseconds). This
  // thread keeps answering meanwhile: the box talks to an owner made here.
  HWND Window(int ms = 5000) const {
    // The window is looked for before the time is checked, so Window(0) looks exactly once and
    // does not wait.
    for (int waited = 0;; waited += 20) {
      HWND box = FindWindowW(L"#32770", kCaption);
      if (box && IsWindowVisible(box)) return box;
      if (waited >= ms) return nullptr;
      testsupport::PumpFor(20);
    }
  }
  // Presses a button the way hxctl's click does.
  int Press(int id) {
    HWND box = Window();
    if (!box) return -1;
    // Posted, not sent: this thread must not block in the box's thread, because Answer has to go
    // on pumping messages here. A box that never appeared gives -1, which is no button's id.
    PostMessageW(GetDlgItem(box, id), BM_CLICK, 0, 0);
    return Answer();
  }
  int Answer() {
    // Waits up to about ten seconds while pumping, and joins only after that, since a thread
    // blocked in join could not serve an owner window it created. Call it once per box; a second
    // join would throw.
    for (int waited = 0; answer_ < 0 && waited < 10000; waited += 20) testsupport::PumpFor(20);
    thread_.join();
    return answer_;
  }
  bool Ended() const { return answer_ >= 0; }

 private:
  // -1 means not answered yet. This member must stay declared before thread_: members are
  // initialised in order of declaration, and the new thread may store its answer at once.
  std::atomic<int> answer_{-1};
  std::thread thread_;
};

std::wstring Text(HWND window) {
  wchar_t text[512] = L"";
  GetWindowTextW(window, text, 512);
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = L"";
  GetClassNameW(window, name, 64);
  return name;
}

TEST(MessageBoxTest, EveryButtonSetShowsItsButtonsAndAnswersWithThePressedOne) {
  struct Case {
    UINT type;
    std::vector<std::pair<int, std::wstring>> buttons;
  } cases[] = {
      {MB_OK, {{IDOK, L"OK"}}},
      {MB_OKCANCEL, {{IDOK, L"OK"}, {IDCANCEL, L"Cancel"}}},
      {MB_ABORTRETRYIGNORE, {{IDABORT, L"Abort"}, {IDRETRY, L"Retry"}, {IDIGNORE, L"Ignore"}}},
      {MB_YESNOCANCEL, {{IDYES, L"Yes"}, {IDNO, L"No"}, {IDCANCEL, L"Cancel"}}},
      {MB_YESNO, {{IDYES, L"Yes"}, {IDNO, L"No"}}},
      {MB_RETRYCANCEL, {{IDRETRY, L"Retry"}, {IDCANCEL, L"Cancel"}}},
      {MB_CANCELTRYCONTINUE, {{IDCANCEL, L"Cancel"}, {IDTRYAGAIN, L"Try Again"}, {IDCONTINUE, L"Continue"}}},
  };
  for (const Case& c : cases) {
    for (const auto& pressed : c.buttons) {
      // A box ends with its first answer, so a new one is shown for every button: a set of three
      // is shown three times.
      ShownBox shown(L"Pick one.", c.type | MB_ICONQUESTION);
      HWND box = shown.Window();
      ASSERT_NE(box, nullptr) << c.type;
      EXPECT_EQ(ClassOf(box), L"#32770");
      EXPECT_EQ(Text(box), kCaption);
      EXPECT_EQ(Text(GetDlgItem(box, 0xFFFF)), L"Pick one.");
      // Starts at -1 so that a first button at the very left edge still counts as further right.
      int left = -1;
      for (const auto& button : c.buttons) {
        HWND control = GetDlgItem(box, button.first);
        ASSERT_NE(control, nullptr) << c.type << " " << button.first;
        EXPECT_EQ(ClassOf(control), L"Button");
        EXPECT_EQ(Text(control), button.second);
        RECT r;
        GetWindowRect(control, &r);
        EXPECT_GT(r.left, left) << "buttons left to right";
        left = r.left;
      }
      EXPECT_EQ(shown.Press(pressed.first), pressed.first) << c.type;
    }
  }
}

TEST(MessageBoxTest, EscapeAnswersCancelOrALoneOkAndIsIgnoredOtherwise) {
  struct Case {
    UINT type;
    int answer;  // 0: the box stays up
  } cases[] = {{MB_OK, IDOK}, {MB_OKCANCEL, IDCANCEL}, {MB_YESNOCANCEL, IDCANCEL}, {MB_YESNO, 0},
               {MB_ABORTRETRYIGNORE, 0}};
  for (const Case& c : cases) {
    ShownBox shown(L"Close me.", c.type);
    HWND box = shown.Window();
    ASSERT_NE(box, nullptr);
    // The request to close arrives as WM_CLOSE, posted from outside the box's thread.
    PostMessageW(box, WM_CLOSE, 0, 0);
    if (c.answer) {
      EXPECT_EQ(shown.Answer(), c.answer) << c.type;
      continue;
    }
    // Gives a box that wrongly accepts the request time to end, before the checks that it is still
    // there.
    Sleep(300);
    EXPECT_FALSE(shown.Ended()) << c.type;
    EXPECT_TRUE(IsWindow(box));
    EXPECT_EQ(shown.Press(GetDlgItem(box, IDNO) ? IDNO : IDIGNORE), GetDlgItem(box, IDNO) ? IDNO : IDIGNORE);
  }
}

TEST(MessageBoxTest, DefaultButtonHasTheFocusAndEnterPressesIt) {
  ShownBox shown(L"Second is default.", MB_YESNO | MB_DEFBUTTON2);
  HWND box = shown.Window();
  ASSERT_NE(box, nullptr);
  // The low word of the reply is the default button's id; the high word only tells that there is
  // one.
  EXPECT_EQ(LOWORD(SendMessageW(box, DM_GETDEFID, 0, 0)), IDNO);
  // The key goes to the No button's own window, as it would if that button had the focus.
  PostMessageW(GetDlgItem(box, IDNO), WM_KEYDOWN, VK_RETURN, 0);
  EXPECT_EQ(shown.Answer(), IDNO);
}

TEST(MessageBoxTest, OwnerIsDisabledWhileTheBoxIsUp) {
  HWND owner = CreateWindowW(L"STATIC", L"owner", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(owner, nullptr);
  {
    // The inner block ends the box and its thread before the owner is checked again and destroyed.
    ShownBox shown(L"Modal.", MB_OK, owner);
    HWND box = shown.Window();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(GetWindow(box, GW_OWNER), owner);
    EXPECT_FALSE(IsWindowEnabled(owner));
    EXPECT_EQ(shown.Press(IDOK), IDOK);
  }
  EXPECT_TRUE(IsWindowEnabled(owner));
  DestroyWindow(owner);
}

TEST(MessageBoxTest, AnUnknownButtonSetShowsNothing) {
  // Runs on the test's own thread, without ShownBox, since a refused type has to return at once
  // with 0.
  EXPECT_EQ(HandsetMessageBox(nullptr, L"x", kCaption, 0x0000000F), 0);
  EXPECT_EQ(FindWindowW(L"#32770", kCaption), nullptr);
}

// ---- on the screen -------------------------------------------------------------

struct ScreenCase {
  int width, height;
};
const ScreenCase kScreens[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}};


RECT OnScreen(HWND window) {
  RECT r = {};
  GetWindowRect(window, &r);
  return r;
}

bool Inside(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

bool Overlap(const RECT& a, const RECT& b) {
  RECT both;
  // IntersectRect reports nothing for rectangles that only touch, so controls may lie edge to
  // edge.
  return IntersectRect(&both, &a, &b) != FALSE;
}

std::string Describe(const RECT& r) {
  return "(" + std::to_string(r.left) + "," + std::to_string(r.top) + ")-(" + std::to_string(r.right) + "," +
         std::to_string(r.bottom) + ")";
}

// Dark pixels by the sum of the three channels: 49 in each makes 147 and counts as text, 50 in
// each makes 150 and does not.
bool IsTextPixel(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 150;
}

// The character height (em) of a control's font.
int FontHeight(HWND control) {
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  // The cell height without its internal leading is the character height, the measure that the
  // tests compare with MinimumTextHeight.
  return metrics.tmHeight - metrics.tmInternalLeading;
}

// The height the control's own font needs for its whole text at its width.
int WrappedHeight(HWND control) {
  RECT r = {};
  GetClientRect(control, &r);
  HDC dc = GetDC(control);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)));
  const std::wstring text = Text(control);
  // DT_CALCRECT draws nothing: it keeps the width and moves the bottom to where the wrapped text
  // ends. DT_NOPREFIX makes an ampersand count as an ordinary character.
  DrawTextW(dc, text.c_str(), -1, &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL | DT_NOPREFIX);
  SelectObject(dc, old);
  ReleaseDC(control, dc);
  return r.bottom - r.top;
}

void SaveShot(const testsupport::ScreenCapture& shot, const std::string& size) {
  wchar_t folder[MAX_PATH] = L"";
  // Without the environment variable no picture is saved, and the test runs the same.
  if (!GetEnvironmentVariableW(L"HALVEX_SCREENSHOT_DIR", folder, MAX_PATH)) return;
  const std::wstring path = std::wstring(folder) + L"\\message_box_" + std::wstring(size.begin(), size.end()) + L".bmp";
  testsupport::SaveCaptureBmp(shot, path.c_str());
}

// One box stays up while the screen turns through the sizes the display
// offers (the device's own and its rotation always among them).
TEST(MessageBoxScreenTest, BoxSpansTheScreenWrapsItsTextAndKeepsItsButtonsInsideAtEverySize) {
  const int original_w = GetSystemMetrics(SM_CXSCREEN), original_h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_TRUE(testsupport::DisplayOffers(original_h, original_w));
  ShownBox shown(kLongText, MB_YESNO | MB_ICONQUESTION);
  HWND box = shown.Window();
  ASSERT_NE(box, nullptr);
  int checked = 0;
  for (const ScreenCase& screen : kScreens) {
    if (!testsupport::DisplayOffers(screen.width, screen.height)) continue;
    const std::string size = std::to_string(screen.width) + "x" + std::to_string(screen.height);
    ASSERT_TRUE(testsupport::SetScreenSize(screen.width, screen.height)) << size;
    // The box runs on another thread, so it gets 200 ms to take in the new size before it is
    // measured.
    testsupport::PumpFor(200);
    ++checked;
    const RECT placed = OnScreen(box);
    EXPECT_EQ(placed.left, 0) << size;
    EXPECT_EQ(placed.right, screen.width) << size << ": the box spans the screen";
    EXPECT_GE(placed.top, 0) << size;
    EXPECT_LE(placed.bottom, FullScreenHeight()) << size << ": the box stays above the soft-key bar";

    HWND text = GetDlgItem(box, 0xFFFF);
    const RECT text_rect = OnScreen(text);
    EXPECT_TRUE(Inside(text_rect, placed)) << size << ": text at " << Describe(text_rect);
    EXPECT_GE(FontHeight(text), MinimumTextHeight()) << size;
    EXPECT_GT(text_rect.bottom - text_rect.top, 2 * FontHeight(text)) << size << ": the long text wraps";
    EXPECT_LE(WrappedHeight(text), text_rect.bottom - text_rect.top) << size << ": all of the text shows";

    // Collects the rectangles already placed. Each button is compared with those before it and
    // then added, so every pair is tested once; the pixel scan below uses the finished list.
    std::vector<RECT> parts = {text_rect};
    for (int id : {IDYES, IDNO}) {
      HWND button = GetDlgItem(box, id);
      const RECT r = OnScreen(button);
      EXPECT_TRUE(Inside(r, placed)) << size << " button " << id << " at " << Describe(r);
      for (const RECT& other : parts) EXPECT_FALSE(Overlap(r, other)) << size << " button " << id;
      EXPECT_GE(FontHeight(button), MinimumTextHeight()) << size;
      parts.push_back(r);
    }

    // Dark (text) pixels of the box's body lie in its text, its buttons
    // or its picture, and the text shows.
    const testsupport::ScreenCapture shot = testsupport::CaptureScreen();
    SaveShot(shot, size);
    const RECT drawn = shot.Bounds(text_rect, IsTextPixel);
    EXPECT_FALSE(IsRectEmpty(&drawn)) << size << ": no text on the screen";
    const int icon = ScaleForDpi(32), margin = ScaleForDpi(6);
    // The place where the icon is expected: one margin from the left, level with the top of the
    // text.
    const RECT picture = {margin, text_rect.top, margin + icon, text_rect.top + icon};
    const int body_top = text_rect.top;
    // Starts at the top of the text, below the caption, and leaves out a thin strip along the
    // sides and bottom, where the frame's own dark pixels would count as text.
    for (int y = body_top; y < placed.bottom - ScaleForDpi(1); ++y)
      for (int x = ScaleForDpi(1); x < placed.right - ScaleForDpi(1); ++x) {
        if (!IsTextPixel(shot.At(x, y))) continue;
        const POINT at = {x, y};
        bool placed_well = PtInRect(&picture, at) != FALSE;
        for (const RECT& part : parts) placed_well = placed_well || PtInRect(&part, at);
        if (!placed_well) {
          ADD_FAILURE() << size << ": text pixel out of place at " << x << "," << y;
          // Ends the outer loop as well, so a misplaced text is reported once per screen size and
          // not once per pixel.
          y = placed.bottom;
          break;
        }
      }
  }
  // Sizes that the display lacks are skipped, so this keeps the test from passing with hardly any
  // checked.
  EXPECT_GE(checked, 2);
  testsupport::SetScreenSize(original_w, original_h);
  // After the turns, and back at the original size, the same box must still answer.
  EXPECT_EQ(shown.Press(IDYES), IDYES);
}

}  // namespace
