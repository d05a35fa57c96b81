// The event log view on the running shell: its rows against the records of
// the store, clearing, details, the way back, and what a capture of the
// screen shows at both handset sizes.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/log/log_view.h"
#include "app/log/write_log.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "testsupport/screen_capture.h"

namespace shelltest {
namespace {

struct Record {
  const char16_t* stamp;
  uint16_t code;
  const char16_t* text;
};

// Written in this order. The store orders by stamp, newest first, and
// records of one second the last written first: the order in which
// `device log` prints them (stamp, then record id, descending).
const Record kRecords[] = {
    {u"2008-01-02 10:00:00", 103, u"Virus scan"},
    {u"2008-01-03 09:00:00", 104, u"\\My Documents\\a.exe: Trojan.Setup"},
    {u"2007-12-31 23:59:59", 130, u"a code outside the table"},
    {u"2008-01-03 09:00:00", 115, u" Feedback succeeded"},
    {u"2008-01-03 08:59:59", 106, u"Change settings"},
};
// The rows the view must show for them.
const struct {
  const wchar_t* name;
  const wchar_t* stamp;
} kRows[] = {
    {L"1.  Feedback succeeded", L"2008-01-03 09:00:00"},
    {L"2. Virus detected", L"2008-01-03 09:00:00"},
    {L"3. Change settings", L"2008-01-03 08:59:59"},
    {L"4. Virus scan", L"2008-01-02 10:00:00"},
    {L"5. Unknown operation", L"2007-12-31 23:59:59"},
};

std::wstring Cell(int row, int column) { return testsupport::ListCellText(TheLogView().list(), row, column); }

int RowCount() { return static_cast<int>(SendMessageW(TheLogView().list(), LVM_GETITEMCOUNT, 0, 0)); }

int NextRow(UINT flags) {
  return static_cast<int>(SendMessageW(TheLogView().list(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), flags));
}

class LogViewTest : public ShellScreenTest {
 protected:
  void Start() {
    ASSERT_TRUE(WriteConfig(ConfigImage{}));
    BoxAnswerer answerer(IDNO);
    shell_ = std::make_unique<RunningShell>();
    ASSERT_TRUE(shell_->started());
  }
  void WriteRecords() {
    EventLog().Clear();
    for (const Record& r : kRecords) ASSERT_TRUE(EventLog().Add(r.stamp, r.code, r.text));
  }
  void Command(UINT id) { SendMessageW(g_shell.mainWindow, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  void ExpectRowsShown(const SIZE& size);
  void ExpectRows() {
    ASSERT_EQ(RowCount(), 5);
    for (int r = 0; r < 5; ++r) {
      EXPECT_EQ(Cell(r, 0), kRows[r].name) << "row " << r;
      EXPECT_EQ(Cell(r, 1), kRows[r].stamp) << "row " << r;
    }
  }

};

TEST_F(LogViewTest, RowsAreTheStoreRecordsNewestFirstNumberedFromOne) {
  Start();
  WriteRecords();
  Command(IDM_LOG);
  ASSERT_NE(TheLogView().window(), nullptr);
  EXPECT_EQ(GetDlgCtrlID(TheLogView().list()), 2000);
  EXPECT_EQ(GetWindowLongPtrW(TheLogView().list(), GWL_STYLE) & 0xFFFF0FFF, 0x50001001 & 0xFFFF0FFF);
  EXPECT_FALSE(IsWindowVisible(g_shell.mainScreen)) << "the view covers the main screen";
  ExpectRows();
  EXPECT_EQ(NextRow(LVNI_FOCUSED), 0);
  EXPECT_EQ(NextRow(LVNI_SELECTED), 0);
  EXPECT_EQ(GetFocus(), TheLogView().list());
  EXPECT_NE(RightMenu(g_shell.menuBar), nullptr);
  EXPECT_NE(GetMenuState(RightMenu(g_shell.menuBar), IDM_LOG_CLEAR, MF_BYCOMMAND), 0xFFFFFFFFu) << "menu bar 120";
}

TEST_F(LogViewTest, FiftyRecordsGiveFiftyRowsNewestNumberedOneOldestFifty) {
  Start();
  EventLog().Clear();
  for (int i = 0; i < 50; ++i) {
    const std::u16string stamp = u"2008-02-01 10:" + std::u16string(1, u'0' + i / 10) +
                                 std::u16string(1, u'0' + i % 10) + u":00";
    ASSERT_TRUE(EventLog().Add(stamp.c_str(), kLogVirusScan, u"Virus scan"));
  }
  Command(IDM_LOG);
  ASSERT_EQ(RowCount(), 50);
  EXPECT_EQ(Cell(0, 0), L"1. Virus scan");
  EXPECT_EQ(Cell(0, 1), L"2008-02-01 10:49:00");
  EXPECT_EQ(Cell(49, 0), L"50. Virus scan");
  EXPECT_EQ(Cell(49, 1), L"2008-02-01 10:00:00");
}

TEST_F(LogViewTest, AnEmptyLogHasNoRowsAndNoSelection) {
  Start();
  EventLog().Clear();
  Command(IDM_LOG);
  EXPECT_EQ(RowCount(), 0);
  EXPECT_EQ(NextRow(LVNI_SELECTED), -1);
  BoxAnswerer answerer(IDOK);
  Command(IDM_LOG_DETAILS);
  EXPECT_TRUE(answerer.Seen().empty()) << "no row, no details";
}

TEST_F(LogViewTest, ClearAllLeavesTheOneClearRecord) {
  Start();
  WriteRecords();
  Command(IDM_LOG);
  ASSERT_EQ(RowCount(), 5);
  Command(IDM_LOG_CLEAR);
  ASSERT_EQ(RowCount(), 1);
  EXPECT_EQ(Cell(0, 0), L"1. Clear all logs");
  EXPECT_EQ(EventLog().GetCount(), 1u);
  EXPECT_EQ(NewestLogRecords(5), std::vector<std::string>{"105 Clear all logs"});
  EXPECT_EQ(NextRow(LVNI_FOCUSED), 0);
}

TEST_F(LogViewTest, DetailsShowTheFocusedRecordsTextEvenAfterNewerRecords) {
  Start();
  WriteRecords();
  Command(IDM_LOG);
  LVITEMW focus = {};
  focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
  focus.state = LVIS_FOCUSED | LVIS_SELECTED;
  SendMessageW(TheLogView().list(), LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&focus));
  // A record written while the page is open (for example by the message
  // check) moves the store's positions, not the page's rows.
  WriteLog(kLogVirusDetected, u"written while the page is open");
  std::vector<SeenBox> seen;
  {
    BoxAnswerer answerer(IDOK);
    Command(IDM_LOG_DETAILS);
    seen = answerer.Seen();
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, ResString(IDS_LOG_DETAILS_CAPTION));
  EXPECT_EQ(seen[0].text, L"\\My Documents\\a.exe: Trojan.Setup");
  EXPECT_EQ(GetFocus(), TheLogView().list()) << "the focus goes back to the list";
  EXPECT_EQ(RowCount(), 5) << "the new record shows when the page opens again";
}

TEST_F(LogViewTest, BackRestoresTheMainScreenAndItsMenuBar) {
  Start();
  WriteRecords();
  Command(IDM_LOG);
  ASSERT_NE(TheLogView().window(), nullptr);
  Command(IDM_LOG_BACK);
  EXPECT_EQ(TheLogView().window(), nullptr);
  EXPECT_EQ(TheLogView().rows(), 0u) << "the rows are freed";
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  ASSERT_NE(g_shell.menuBar, nullptr);
  EXPECT_NE(GetMenuState(RightMenu(g_shell.menuBar), IDM_LOG, MF_BYCOMMAND), 0xFFFFFFFFu) << "menu bar 103";
}

// ---- what the screen shows ------------------------------------------------------

bool Dark(uint32_t pixel) {
  return ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF) < 200;
}

int CountIn(const testsupport::ScreenCapture& c, const RECT& r) {
  int n = 0;
  for (int y = r.top < 0 ? 0 : r.top; y < r.bottom && y < c.height; ++y)
    for (int x = r.left < 0 ? 0 : r.left; x < r.right && x < c.width; ++x) n += Dark(c.At(x, y));
  return n;
}

// The dark pixels of text drawn alone in rect's size, in the list's font
// and colours, single line with an end ellipsis.
int ReferenceCount(const std::wstring& text, const RECT& rect, HFONT font) {
  HWND list = TheLogView().list();
  const testsupport::ScreenCapture alone = testsupport::RenderTextAlone(
      text.c_str(), rect.right - rect.left, rect.bottom - rect.top, font,
      static_cast<COLORREF>(SendMessageW(list, LVM_GETTEXTCOLOR, 0, 0)),
      static_cast<COLORREF>(SendMessageW(list, LVM_GETBKCOLOR, 0, 0)),
      DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  RECT all = {0, 0, alone.width, alone.height};
  return CountIn(alone, all);
}

// A cell's label rectangle as the list measured it, on the screen.
RECT CellRect(int row, int column) {
  RECT r = {};
  r.top = column;
  r.left = LVIR_LABEL;
  SendMessageW(TheLogView().list(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&r));
  if (column == 0) {
    // The first column's label ends where the second begins.
    RECT second = {};
    second.top = 1;
    second.left = LVIR_BOUNDS;
    SendMessageW(TheLogView().list(), LVM_GETSUBITEMRECT, row, reinterpret_cast<LPARAM>(&second));
    if (second.left > r.left && second.left < r.right) r.right = second.left;
  }
  MapWindowPoints(TheLogView().list(), nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// Opened at each handset size the display offers (the device's own and its
// rotation always; 480x640 in a VGA device), every row shows its two texts
// inside the cells the list measured, in the list's font.
TEST_F(LogViewTest, EveryRowShowsItsTextsWhereTheListPutThemAtEveryScreenSize) {
  const SIZE sizes[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}};
  ASSERT_TRUE(testsupport::DisplayOffers(original_w_, original_h_) && testsupport::DisplayOffers(original_h_, original_w_));
  int checked = 0;
  for (const SIZE& size : sizes) {
    if (!testsupport::DisplayOffers(size.cx, size.cy)) continue;
    SCOPED_TRACE(std::to_string(size.cx) + "x" + std::to_string(size.cy));
    ASSERT_TRUE(SetScreen(size.cx, size.cy));
    ExpectRowsShown(size);
    shell_.reset();
    ++checked;
  }
  EXPECT_GE(checked, 2);
}

// The emulator turns the screen without resizing the main window: the open
// view and its list follow the turned screen, the columns share its width.
TEST_F(LogViewTest, TurningTheScreenLaysTheOpenViewOutAgain) {
  Start();
  WriteRecords();
  Command(IDM_LOG);
  ASSERT_TRUE(SetScreen(original_h_, original_w_));
  PumpMessages(300);
  RECT list = {};
  GetWindowRect(TheLogView().list(), &list);
  EXPECT_EQ(list.right - list.left, original_h_) << "the list spans the turned screen";
  EXPECT_EQ(list.bottom - list.top, FullScreenHeight());
  const int name = static_cast<int>(SendMessageW(TheLogView().list(), LVM_GETCOLUMNWIDTH, 0, 0));
  EXPECT_EQ(name, static_cast<int>(0.45 * original_h_));
  EXPECT_LE(name + SendMessageW(TheLogView().list(), LVM_GETCOLUMNWIDTH, 1, 0), original_h_);
}

void LogViewTest::ExpectRowsShown(const SIZE& size) {
  Start();
  WriteRecords();
  SetForegroundWindow(shell_->window());
  Command(IDM_LOG);
  ASSERT_NE(TheLogView().window(), nullptr);
  RECT page = {};
  GetWindowRect(TheLogView().window(), &page);
  EXPECT_EQ(page.right - page.left, size.cx) << "the page fills the screen's width";
  EXPECT_EQ(page.bottom - page.top, FullScreenHeight()) << "and the height above the soft-key bar";
  RECT list = {};
  GetWindowRect(TheLogView().list(), &list);
  EXPECT_TRUE(EqualRect(&list, &page)) << "the list covers the page";
  TEXTMETRICW metrics = {};
  {
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, TheLogView().font());
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
  }
  EXPECT_GE(metrics.tmHeight - metrics.tmInternalLeading, MinimumTextHeight()) << "readable at this density";

  RedrawWindow(TheLogView().window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  PumpMessages(200);
  const testsupport::ScreenCapture capture = testsupport::CaptureScreen();
  const std::wstring file = L"log_view_" + std::to_wstring(size.cx) + L"x" + std::to_wstring(size.cy) + L".bmp";
  testsupport::SaveCaptureBmp(capture, ProgramFile(file.c_str()).c_str());
  // Row 0 is selected (drawn in the highlight colours); the other rows are
  // drawn in the list's own colours.
  for (int row = 1; row < 5; ++row)
    for (int column = 0; column < 2; ++column) {
      const RECT cell = CellRect(row, column);
      ASSERT_LE(cell.bottom, page.bottom) << "row " << row << " is on the screen";
      const int expected = ReferenceCount(Cell(row, column), cell, TheLogView().font());
      ASSERT_GT(expected, 0) << "row " << row << " column " << column;
      const int shown = CountIn(capture, cell);
      EXPECT_GE(shown * 4, expected * 3)
          << "row " << row << " column " << column << ": " << shown << " dark pixels, " << expected << " drawn alone";
      EXPECT_LE(shown, expected * 2) << "nothing else drawn over the cell";
    }
}

}  // namespace

// For the end-to-end test: opens the log view on the device's own log and
// prints each row's two cells, tab-separated, one row a line (UTF-8).
int PrintLogViewRows() {
  int rows = -1;
  {
    BoxAnswerer answerer(IDNO);
    RunningShell shell;
    if (!shell.started()) return 2;
    SendMessageW(g_shell.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_LOG, 0), 0);
    if (!TheLogView().window()) return 3;
    rows = RowCount();
    std::string out;
    for (int r = 0; r < rows; ++r)
      out += halvex::Utf16ToUtf8(AsU16(Cell(r, 0).c_str())) + "\t" + halvex::Utf16ToUtf8(AsU16(Cell(r, 1).c_str())) +
             "\n";
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), out.data(), static_cast<DWORD>(out.size()), &written, nullptr);
  }
  return rows >= 0 ? 0 : 1;
}

}  // namespace shelltest
