// The recommendation view as a capture of the screen shows it on every
// screen the display offers (240x320 and 480x640 devices, both turned): every row's image, name and number where the list
// says it drew them, in the list's colour, over the screen above the menu
// bar.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/messaging/recommend/recommend_view.h"
#include "app/messaging/recommend/tests/recommend_cells.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/aygshell/aygshell.h"
#include "platform/poom/contact_store.h"
#include "resources/halvex_rc_ids.h"
#include "testsupport/screen_capture.h"

namespace shelltest {
namespace {

constexpr uint32_t kListColour = 0xCAA677;  // 0x00RRGGBB of the list's background

bool Dark(uint32_t p) { return ((p >> 16) & 0xFF) < 100 && ((p >> 8) & 0xFF) < 100 && (p & 0xFF) < 100; }
bool Green(uint32_t p) {
  const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
  return g > r + 50 && g > b + 20;
}

template <typename Condition>
bool PumpUntil(Condition condition) {
  for (int waited = 0; waited < 10000; waited += 20) {
    if (condition()) return true;
    PumpMessages(20);
  }
  return condition();
}

RECT OnScreen(HWND window, RECT r) {
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A cell's rectangle as the list reports it (LVIR_ICON or LVIR_LABEL), on
// the screen.
RECT Cell(int row, int column, int part) {
  RECT r = {};
  r.top = column;
  r.left = part;
  SendMessageW(TheRecommendView().list(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  return OnScreen(TheRecommendView().list(), r);
}

// The width of a text in the list's font.
int TextWidth(const std::wstring& text) {
  HWND list = TheRecommendView().list();
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  SIZE size = {};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  return size.cx;
}

int Distance(uint32_t p, uint32_t q) {
  int d = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const int a = (p >> shift) & 0xFF, b = (q >> shift) & 0xFF;
    d += a > b ? a - b : b - a;
  }
  return d;
}

// Pixels that stand out from the list's colour and from a cell's own
// background (its corner pixel, the highlight of a selected row).
struct Ink {
  uint32_t back;
  bool operator()(uint32_t p) const { return Distance(p, back) > 150 && Distance(p, kListColour) > 150; }
};

class RecommendScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    original_ = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    CreateDirectoryW(L"\\Windows", nullptr);
    DeleteFileW(L"\\Windows\\Contacts.db");
    for (const poom::ContactRecord& c : {poom::ContactRecord{u"Ann", u"Lee", u"13800000001"},
                                         poom::ContactRecord{u"Bob", u"", u"+8613800000002"},
                                         poom::ContactRecord{u"Carla", u"Mendes", u"13800000003"}})
      ASSERT_TRUE(poom::AddContact(u"\\Windows\\Contacts.db", c));
    DeleteProgramFile(L"HalvexDB.cdb");
    ASSERT_TRUE(WriteConfig(ConfigImage()));
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    SetForegroundWindow(shell_->window());
    // The images are made for the screen the view opens on.
    image_height_ = static_cast<int>(0.083 * (original_.cx < original_.cy ? original_.cx : original_.cy));
    {
      BoxAnswerer yes(IDYES);
      SendMessageW(shell_->window(), WM_COMMAND, IDM_RECOMMEND, 0);
    }
    ASSERT_TRUE(PumpUntil([] { return TheRecommendView().window() && !TheRecommendView().busy(); }));
    NMITEMACTIVATE tap = {};
    tap.hdr.hwndFrom = TheRecommendView().list();
    tap.hdr.idFrom = IDC_CONTACT_LIST;
    tap.hdr.code = NM_CLICK;
    tap.iItem = 1;
    SendMessageW(TheRecommendView().window(), WM_NOTIFY, IDC_CONTACT_LIST, reinterpret_cast<LPARAM>(&tap));
  }
  void TearDown() override {
    shell_.reset();
    DeleteFileW(L"\\Windows\\Contacts.db");
    if (GetSystemMetrics(SM_CXSCREEN) != original_.cx) SetScreen(original_.cx, original_.cy);
  }
  // Turns the screen and lays the views out as the main window does when
  // the screen changes.
  bool Turn(int width, int height) {
    if (!SetScreen(width, height)) return false;
    SendMessageW(shell_->window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(width, height));
    return PumpUntil([width] {
      RECT r = {};
      GetWindowRect(TheRecommendView().list(), &r);
      return r.right - r.left == width;
    });
  }
  void ExpectDrawn();

  SIZE original_ = {};
  int image_height_ = 0;
  std::unique_ptr<RunningShell> shell_;
};

void RecommendScreenTest::ExpectDrawn() {
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  HWND list = TheRecommendView().list();
  RECT placed = {};
  GetWindowRect(list, &placed);
  EXPECT_EQ(placed.left, 0);
  EXPECT_EQ(placed.top, 0);
  EXPECT_EQ(placed.right, w);
  EXPECT_EQ(placed.bottom, FullScreenHeight()) << "the list ends at the menu bar";

  RedrawWindow(TheRecommendView().window(), nullptr, nullptr,
               RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(200);
  const testsupport::ScreenCapture c = testsupport::CaptureScreen();
  ASSERT_EQ(c.width, w);
  const std::wstring name = L"recommend_" + std::to_wstring(w) + L"x" + std::to_wstring(h) + L".bmp";
  testsupport::SaveCaptureBmp(c, ProgramFile(name.c_str()).c_str());

  for (int row = 0; row < 3; ++row) {
    const RECT icon = Cell(row, 0, LVIR_ICON);
    EXPECT_GE(icon.right - icon.left, static_cast<int>(0.7 * image_height_)) << "row " << row;
    const RECT frame = c.Bounds(icon, Dark);
    EXPECT_FALSE(IsRectEmpty(&frame)) << "row " << row << ": the box of the image";
    const RECT tick = c.Bounds(icon, Green);
    EXPECT_EQ(!IsRectEmpty(&tick), row == 1) << "row " << row << ": only the tapped row is ticked";

    for (int column = 0; column < 2; ++column) {
      RECT label = Cell(row, column, LVIR_LABEL);
      InflateRect(&label, 0, -2);  // inside the focused row's dotted frame
      const RECT ink = c.Bounds(label, Ink{c.At(label.left + 1, label.top + 1)});
      const std::wstring text = CellText(row, column);
      const std::string what = "row " + std::to_string(row) + " column " + std::to_string(column) + " (" +
                               std::string(text.begin(), text.end()) + ")";
      ASSERT_FALSE(IsRectEmpty(&ink)) << what;
      if (row == 0) continue;  // the selected row: white text on the highlight, framed
      const int width = TextWidth(text);
      EXPECT_LE(ink.right - ink.left, width + 2) << what;
      EXPECT_GE(2 * (ink.right - ink.left), width) << what << ": the whole text shows";
    }
  }
  // The list's colour below the rows, down to the menu bar.
  const RECT last = Cell(2, 0, LVIR_BOUNDS);
  EXPECT_EQ(c.At(w / 2, (last.bottom + FullScreenHeight()) / 2), kListColour);
  EXPECT_EQ(c.At(w - 3, last.bottom + 2), kListColour);
}

TEST_F(RecommendScreenTest, RowsShowTheirImageNameAndNumberWhereTheListDrewThemOnEveryScreen) {
  const SIZE screens[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}};
  int shown = 0;
  for (const SIZE& screen : screens) {
    if (!testsupport::DisplayOffers(screen.cx, screen.cy)) continue;
    SCOPED_TRACE(std::to_string(screen.cx) + "x" + std::to_string(screen.cy));
    ASSERT_TRUE(Turn(screen.cx, screen.cy));
    ExpectDrawn();
    ++shown;
  }
  EXPECT_GE(shown, 2) << "the device's screen both ways round";
}

}  // namespace
}  // namespace shelltest
