// Scan jobs started through the main window's commands, their completion
// step, and the detection view's commands on what they found.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "testsupport/cab_builder.h"
#include "app/shell/main_screen.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/summary_view.h"
#include "app/shell/tests/scan_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/virusdb/shared_store_lock.h"
#include "testsupport/screen_capture.h"
#include "testsupport/test_support.h"

namespace shelltest {
namespace {

// Both values are single bits of ConfigImage::word1, so a test can set one alone, as the tests
// here do, or OR them together.
constexpr uint16_t kExtractCabinets = 1u << 8;  // word 1: archives index 1 (301)
constexpr uint16_t kAutoDelete = 1u << 14;      // word 1: scan handling index 1 (401)

// Signatures recorded by earlier tests can still be in the store, so a clean file must not reuse
// the size and seed of an infected one: the same bytes would match that old signature.
std::string Noise(size_t size, uint32_t seed) { return cabtest::NoiseBytes(size, seed); }

// GetFileAttributesW succeeds for folders too, so true means only that something has this name.
bool Exists(const wchar_t* path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

// Both parts must occur in the same record; a path in one record and a name in another do not
// count.
bool Contains(const std::vector<std::string>& records, const std::string& a, const std::string& b) {
  return std::any_of(records.begin(), records.end(), [&](const std::string& r) {
    return r.find(a) != std::string::npos && r.find(b) != std::string::npos;
  });
}

// The helpers plant files and messages first and start the shell second. StartShell writes the
// signatures collected so far into the store, so anything planted as infected after it would have
// no signature there and would pass as clean.
class ScanCommandsTest : public ScanFixture {
 protected:
  const std::wstring sms_text_ = L"Free ringtone! Reply YES to get it now at the special price today only";
  // A scan of a clean folder with one infected message in the store.
  void ScanAFolderWithAnInfectedMessage(const wchar_t* folder) {
    PlantCleanFolder(folder, 1);
    StoreMessage(sms_text_, u"SMS.Ringtone");
    StartShell(ConfigImage{});
    CopyText(g_shell.scanTarget, MAX_PATH, folder);
    Command(IDM_SCAN, g_shell.mainWindow);
    WaitForScanEnd();
  }

  // A folder of clean files only.
  void PlantCleanFolder(const wchar_t* folder, int files) {
    CreateDirectoryW(folder, nullptr);
    for (int i = 0; i < files; ++i)
      Plant(std::wstring(folder) + L"\\clean" + std::to_wstring(i) + L".exe", Noise(3000, 500 + i), nullptr);
  }

  // Scans a new folder holding one infected file to its end: the detection
  // list is then open.
  void ScanOneInfectedFile(const wchar_t* folder, uint32_t seed) {
    CreateDirectoryW(folder, nullptr);
    Plant(std::wstring(folder) + L"\\bad.exe", Noise(2500, seed), u"Listed.Virus");
    StartShell(ConfigImage{});
    CopyText(g_shell.scanTarget, MAX_PATH, folder);
    Command(IDM_SCAN, g_shell.mainWindow);
    WaitForScanEnd();
  }

  // Starts a scan of a clean folder while the test holds the store, so the
  // scan thread waits in its first matcher call; returns the held call.
  std::unique_ptr<CStoreCall> StartHeldScan(const wchar_t* folder, int files) {
    PlantCleanFolder(folder, files);
    StartShell(ConfigImage{});
    CopyText(g_shell.scanTarget, MAX_PATH, folder);
    // The lock is taken before the command is sent, since a scan of a few small files could
    // otherwise be over before the test holds it. The caller must reset the returned pointer
    // before WaitForScanEnd, or that wait runs into its limit while the scan thread stands still.
    auto hold = std::make_unique<CStoreCall>(SharedStoreLock());
    Command(IDC_SCAN_BUTTON);
    return hold;
  }
};

// This test leaves scanTarget as the start of the shell set it, while the others name a folder.
// The expected rows therefore span \HxTree, \Storage Card and the Inbox.
TEST_F(ScanCommandsTest, WholeDeviceScanByCommandFindsEveryPlantedItemAndActsOnThem) {
  CreateDirectoryW(L"\\HxTree", nullptr);
  CreateDirectoryW(L"\\HxTree\\sub", nullptr);
  // The upper-case extension here and the name without a dot below are both expected among the
  // rows, so the choice of files to scan must neither depend on letter case nor require a dot.
  Plant(L"\\HxTree\\setup.EXE", Noise(5000, 1), u"Trojan.Setup");
  Plant(L"\\HxTree\\sub\\mydll", Noise(2048, 2), u"Worm.NoDot");
  Plant(L"\\HxTree\\readme.txt", Noise(3000, 3), u"Text.Readme");  // not an executable: not scanned
  Plant(L"\\HxTree\\lib.dll", Noise(4096, 4), nullptr);
  Plant(L"\\Storage Card\\card.exe", Noise(2049, 5), u"Card.Virus");
  const std::string m1 = Noise(2100, 10), m2 = Noise(3000, 11), m3 = Noise(2500, 12);
  cabtest::Cabinet cab;
  // The three members lie end to end in one folder of 7600 bytes. The sizes given to Files must
  // follow the same order, which puts m2 at bytes 2100 to 5099.
  cab.folders.push_back(cabtest::StoredFolder(m1 + m2 + m3, 32768));
  cab.files = cabtest::Files({2100, 3000, 2500});
  // The cabinet is planted without a name, so its own bytes get no signature. Only m2 is recorded,
  // and the row for this path can come only from looking at the members.
  Plant(L"\\HxTree\\payload", cabtest::Build(cab), nullptr);
  RecordSignature(m2, u"Cab.Member");
  StoreMessage(L"See you at eight", nullptr);
  StoreMessage(sms_text_, u"SMS.Ringtone");
  ConfigImage config;
  config.word1 = kExtractCabinets;
  StartShell(config);

  Command(IDC_SCAN_BUTTON);
  // These checks stand before WaitForScanEnd begins to pump: the end of the job reaches this
  // thread as a message, and after it the controls are idle again.
  EXPECT_TRUE(g_shell.scanRunning);
  EXPECT_TRUE(MenuBarHas(IDM_PAUSE)) << "menu bar 115 while scanning";
  EXPECT_TRUE(Visible(IDC_PAUSE_BUTTON));
  EXPECT_FALSE(Visible(IDC_SETTINGS_BUTTON));
  EXPECT_FALSE(Enabled(IDC_UPDATE_BUTTON));
  const auto logged_at_start = NewestLogRecords(20);
  EXPECT_NE(std::find(logged_at_start.begin(), logged_at_start.end(), "103 Virus scan"), logged_at_start.end())
      << "the scan is logged as it starts";
  WaitForScanEnd();

  // Keys have the form name@item that Rows() builds. Comparing whole maps catches missing and
  // extra rows in whatever order they were found, but two equal rows would fold into one, so the
  // list's item count is checked as well.
  const std::map<std::wstring, uint32_t> expected = {
      {L"SMS.Ringtone@Inbox", kDetectionTextMessage},
      {L"Trojan.Setup@\\HxTree\\setup.EXE", kDetectionFile},
      {L"Worm.NoDot@\\HxTree\\sub\\mydll", kDetectionFile},
      {L"Card.Virus@\\Storage Card\\card.exe", kDetectionFile},
      {L"Cab.Member@\\HxTree\\payload", kDetectionCabinetMember},
  };
  EXPECT_EQ(Rows(), expected) << "every planted item and no clean file";
  const auto found = LogRecordsOfLastScan(104);
  EXPECT_EQ(found.size(), 5u);
  EXPECT_TRUE(Contains(found, "\\HxTree\\setup.EXE", "Trojan.Setup"));
  EXPECT_TRUE(Contains(found, "\\Storage Card\\card.exe", "Card.Virus"));
  EXPECT_TRUE(Contains(found, "\\HxTree\\payload", "Cab.Member"));
  EXPECT_TRUE(Contains(found, "Inbox", "SMS.Ringtone"));

  std::string bytes;
  ASSERT_TRUE(ReadConfigBytes(&bytes));
  std::wstring stored;
  // The text is read back as 19 characters of two bytes each from offset 34, the last one at 34 +
  // 2 * 18 = 70. Index 4 is the dash after a four-digit year, and index 13 is the colon after the
  // hour.
  for (size_t i = 0; i < 19; ++i) stored += static_cast<wchar_t>(ConfigWord(bytes, 34 + 2 * i));
  EXPECT_EQ(stored, std::wstring(g_shell.lastScanText));
  EXPECT_EQ(stored.size(), 19u);
  EXPECT_EQ(stored[4], L'-');
  EXPECT_EQ(stored[13], L':');

  // The detection view: its rows through the list's callbacks, menu bar 113.
  ASSERT_NE(Scan().view.window(), nullptr);
  EXPECT_FALSE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_TRUE(MenuBarHas(IDM_DELETE_CHECKED));
  EXPECT_EQ(ListView_GetItemCount(Scan().view.window()), 5);
  // Column 0 carries a row number that starts at one. The message in row 0 shows that it was added
  // before the files.
  EXPECT_EQ(CellText(0, 0), L"1. SMS.Ringtone");
  EXPECT_EQ(CellText(0, 1).rfind(L"Sender: ", 0), 0u) << "a message row starts with its sender";
  // L" (Inbox)" is 8 characters long. If the cell were shorter, the unsigned subtraction would
  // wrap and substr would throw, which also fails the test.
  EXPECT_EQ(CellText(0, 1).substr(CellText(0, 1).size() - 8), L" (Inbox)");

  // Repair the cabinet's row, then delete everything else.
  int cabinet_row = -1;
  // The row is looked up by its status because the order in which the files are found is not fixed
  // by this test. If none matches, the index stays -1 and the ASSERT stops the test before it is
  // used.
  for (uint32_t i = 0; i < Scan().detections.count(); ++i)
    if (Scan().detections.status(i) == kDetectionCabinetMember) cabinet_row = static_cast<int>(i);
  ASSERT_GE(cabinet_row, 0);
  // The toggle command acts on the focused row, so the focus has to be set first. The checked
  // count of 1 confirms that just this row was taken.
  FocusRow(cabinet_row);
  Command(IDM_TOGGLE_CHECK, g_shell.mainWindow);
  EXPECT_EQ(Scan().rows.checkedCount, 1u);
  Command(IDM_REPAIR_CHECKED, g_shell.mainWindow);
  EXPECT_EQ(Scan().rows.handling[cabinet_row], kRowRepaired);
  std::string repaired;
  ASSERT_TRUE(testsupport::ReadFile("\\HxTree\\payload", &repaired));
  // A repair overwrites the member in place. The expected file is the same cabinet with the 3000
  // bytes of m2 set to zero, so the lengths stay equal and m1 and m3 are unchanged. The whole file
  // is compared, headers included.
  EXPECT_EQ(repaired, cabtest::Build([&] {
              cabtest::Cabinet zeroed = cab;
              zeroed.folders[0] = cabtest::StoredFolder(m1 + std::string(3000, '\0') + m3, 32768);
              return zeroed;
            }()));
  EXPECT_EQ(LogRecordsOfLastScan(109).size(), 1u);

  // All five rows are candidates here, but the cabinet's row is already repaired and is passed
  // over. Three files and one message remain, hence the four 107 records below.
  Command(IDM_CHECK_ALL, g_shell.mainWindow);
  Command(IDM_DELETE_CHECKED, g_shell.mainWindow);
  EXPECT_FALSE(Exists(L"\\HxTree\\setup.EXE"));
  EXPECT_FALSE(Exists(L"\\HxTree\\sub\\mydll"));
  EXPECT_FALSE(Exists(L"\\Storage Card\\card.exe"));
  EXPECT_TRUE(Exists(L"\\HxTree\\payload")) << "a repaired cabinet is not deleted";
  EXPECT_TRUE(Exists(L"\\HxTree\\lib.dll"));
  // Two messages were stored after SetUp emptied the Inbox, so the one left is the clean one.
  EXPECT_EQ(InboxCount(), 1u) << "the infected message is gone";
  EXPECT_EQ(LogRecordsOfLastScan(107).size(), 4u);

  Command(IDM_CLOSE_DETECTIONS, g_shell.mainWindow);
  EXPECT_EQ(Scan().view.window(), nullptr);
  EXPECT_EQ(Scan().job, nullptr) << "the job's data are freed";
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_TRUE(MenuBarHas(IDM_SCAN_FOLDER)) << "menu bar 103 again";
}

TEST_F(ScanCommandsTest, CleanFolderShowsTheSummaryUntilItIsClosed) {
  PlantCleanFolder(L"\\HxClean", 3);
  // A fourth file that is not an executable; the count of 3 below shows that it is not included.
  Plant(L"\\HxClean\\notes.txt", Noise(100, 9), nullptr);
  StartShell(ConfigImage{});
  CopyText(g_shell.scanTarget, MAX_PATH, L"\\HxClean");
  Command(IDM_SCAN, g_shell.mainWindow);
  WaitForScanEnd();

  const ScanSummary* counts = SummaryViewCounts();
  // This is an ASSERT because the pointer is dereferenced next. It is valid only while the view is
  // open: after the close command SummaryViewCounts() returns null.
  ASSERT_NE(counts, nullptr) << "the summary view is open";
  EXPECT_STREQ(counts->filesScanned, L"3");
  EXPECT_STREQ(counts->messagesScanned, L"0");
  EXPECT_STREQ(counts->detectionCount, L"0");
  EXPECT_TRUE(MenuBarHas(IDM_CLOSE_SUMMARY)) << "menu bar 111";
  EXPECT_FALSE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_TRUE(Visible(IDC_SETTINGS_BUTTON)) << "idle controls are back";
  EXPECT_FALSE(Visible(IDC_PAUSE_BUTTON));
  EXPECT_TRUE(Enabled(IDC_SCAN_BUTTON));
  EXPECT_TRUE(Enabled(IDC_UPDATE_BUTTON));

  // The count pictures stand on the background: no white square around
  // them and none of the green their files leave out.
  RedrawWindow(TheSummaryView().window(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpMessages(100);
  // Up to ReleaseDC the checks are all EXPECTs, which do not leave the function, so a wrong pixel
  // cannot leak the device context.
  HDC screen = GetDC(nullptr);
  for (int i = 0; i < 3; ++i) {
    const RECT r = CSummaryView::PictureRect(i, GetScreenSize());
    // The right and bottom edges of a RECT lie outside it. For a picture from 10 to 42 the last
    // column is 41, hence the - 1.
    const POINT corners[] = {{r.left, r.top}, {r.right - 1, r.top}, {r.left, r.bottom - 1}, {r.right - 1, r.bottom - 1}};
    for (const POINT& p : corners) {
      const COLORREF pixel = GetPixel(screen, p.x, p.y);
      EXPECT_NE(pixel, RGB(255, 255, 255)) << "picture " << i << " at " << p.x << "," << p.y;
      EXPECT_NE(pixel, RGB(0, 255, 0)) << "picture " << i << " at " << p.x << "," << p.y;
    }
    const COLORREF middle = GetPixel(screen, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    // The background is sampled two pixels left of the picture at the same height, so a middle
    // pixel of another colour means that something was drawn there.
    const COLORREF background = GetPixel(screen, r.left - 2, (r.top + r.bottom) / 2);
    EXPECT_NE(middle, background) << "picture " << i << " is drawn";
  }
  ReleaseDC(nullptr, screen);

  Command(IDM_CLOSE_SUMMARY, TheSummaryView().window());
  EXPECT_EQ(TheSummaryView().window(), nullptr);
  EXPECT_EQ(SummaryViewCounts(), nullptr);
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  EXPECT_TRUE(MenuBarHas(IDM_SCAN_FOLDER));
}

// The pause takes hold in the first matcher call, and a stop ends the job
// after that item.
// In landscape the status box is short; while a job runs it holds the
// current item whole, and no text crosses its bottom line.
TEST_F(ScanCommandsTest, TheCurrentItemStaysInsideTheStatusBoxInLandscape) {
  auto hold = StartHeldScan(L"\\HxLandscapeItem", 3);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  // Swapping width and height turns the screen. The scan is held in its first matcher call
  // meanwhile, so the current item cannot change between the drawing and the capture.
  ASSERT_TRUE(SetScreen(h, w));
  PumpMessages(200);
  RedrawWindow(g_shell.mainScreen, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  PumpMessages(100);
  ProgressTexts progress;
  ASSERT_TRUE(CurrentProgressTexts(&progress));
  // If no drawn text equals the current item, the rectangle stays empty. Mapping moves it but
  // gives it no size, so the IsRectEmpty check below still reports it.
  RECT item = {};
  for (const DrawnText& drawn : MainScreenDrawnTexts())
    if (drawn.text == progress.item) item = drawn.rect;
  // The text's rectangle is relative to the main screen window while the capture is in screen
  // coordinates. A RECT is passed as its two corner points, hence the count of 2.
  MapWindowPoints(g_shell.mainScreen, nullptr, reinterpret_cast<POINT*>(&item), 2);
  const testsupport::ScreenCapture capture = testsupport::CaptureScreen();
  const RECT left_strip = {0, 0, capture.width / 10, capture.height};
  const RECT frame = capture.Bounds(left_strip, [](uint32_t p) { return p == 0x00466EAAu; });
  // The screen is turned back and the job is run to its end before the remaining checks, because a
  // failing ASSERT leaves the test at once and would hand the next one a turned screen and a
  // running scan.
  const bool turned_back = SetScreen(w, h);
  hold.reset();
  WaitForScanEnd();
  EXPECT_FALSE(progress.item.empty());
  ASSERT_FALSE(IsRectEmpty(&item)) << "the current item was drawn";
  ASSERT_FALSE(IsRectEmpty(&frame)) << "the status box's frame is on the screen";
  EXPECT_LT(item.bottom, frame.bottom) << "the item ends above the box's bottom line";
  EXPECT_TRUE(turned_back);
}

TEST_F(ScanCommandsTest, PauseResumeAndStopThroughTheCommands) {
  auto first_call = StartHeldScan(L"\\HxMany", 30);
  // The pause is given while the scan thread still waits for the store. The window must show the
  // paused state at once, though the thread parks only after first_call is released.
  Command(IDC_PAUSE_BUTTON);
  EXPECT_TRUE(MenuBarHas(IDM_RESUME)) << "menu bar 116 while paused";
  EXPECT_TRUE(Visible(IDC_RESUME_BUTTON));
  EXPECT_FALSE(Visible(IDC_PAUSE_BUTTON));
  ProgressTexts texts;
  ASSERT_TRUE(CurrentProgressTexts(&texts));
  EXPECT_EQ(texts.title, std::wstring(ResString(IDS_SCAN_PAUSED_TITLE))) << "the status box says it is paused";
  first_call.reset();
  // The wait is at most 500 * 10 ms, five seconds. It sleeps without pumping messages, so the scan
  // thread has to park without an answer from this thread.
  for (int i = 0; i < 500 && !SharedStoreLock().scan_parked(); ++i) Sleep(10);
  ASSERT_TRUE(SharedStoreLock().scan_parked());
  { CStoreCall incoming_check(SharedStoreLock()); }  // a paused scan keeps nobody waiting

  // The store is taken again while the scan is parked, so after the resume the thread cannot go
  // past its current item. That makes the count below exact: of 30 files only the first is
  // finished when the stop takes effect.
  auto second_call = std::make_unique<CStoreCall>(SharedStoreLock());
  Command(IDC_RESUME_BUTTON);
  EXPECT_TRUE(MenuBarHas(IDM_PAUSE)) << "menu bar 115 again";
  EXPECT_TRUE(Visible(IDC_PAUSE_BUTTON));
  EXPECT_FALSE(Scan().job->paused());
  ASSERT_TRUE(CurrentProgressTexts(&texts));
  EXPECT_EQ(texts.title, std::wstring(ResString(40107)));
  Command(IDM_PAUSE, g_shell.mainWindow);
  Command(IDM_SCAN_STOP, g_shell.mainWindow);  // stops a paused job
  EXPECT_FALSE(Enabled(IDC_SCAN_BUTTON));
  EXPECT_FALSE(Enabled(IDC_RESUME_BUTTON));
  second_call.reset();
  WaitForScanEnd();

  const ScanSummary* counts = SummaryViewCounts();
  ASSERT_NE(counts, nullptr);
  EXPECT_STREQ(counts->filesScanned, L"1") << "the job ended after its current item";
  EXPECT_TRUE(Enabled(IDC_SCAN_BUTTON));
}

// The left soft key of the paused menu bar resumes the job; the bar that
// was pressed goes away inside its own click.
TEST_F(ScanCommandsTest, PressingTheResumeSoftKeyReplacesItsOwnMenuBar) {
  auto hold = StartHeldScan(L"\\HxKeys", 5);
  Command(IDC_PAUSE_BUTTON);
  // The handle is kept because g_shell.menuBar is replaced during the click; the old window can be
  // checked afterwards only through this copy.
  HWND paused_bar = g_shell.menuBar;
  RECT key = {};
  // Index 0 is the left key. The click goes to the middle of its rectangle, so a key from 0 to 60
  // across and 0 to 26 down is pressed at (30, 13).
  ASSERT_TRUE(SendMessageW(paused_bar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&key)));
  const LPARAM at = MAKELPARAM((key.left + key.right) / 2, (key.top + key.bottom) / 2);
  SendMessageW(paused_bar, WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageW(paused_bar, WM_LBUTTONUP, 0, at);
  PumpMessages(50);
  EXPECT_FALSE(IsWindow(paused_bar));
  EXPECT_TRUE(MenuBarHas(IDM_PAUSE)) << "menu bar 115 after the resume key";
  EXPECT_FALSE(Scan().job->paused());
  hold.reset();
  WaitForScanEnd();
  ASSERT_NE(SummaryViewCounts(), nullptr);
  EXPECT_STREQ(SummaryViewCounts()->filesScanned, L"5");
}

// Exit while a job runs: the shutdown stops the job and takes its summary;
// the finish time is stored as the last-scan text all the same.
TEST_F(ScanCommandsTest, AJobEndedByTheShutdownStoresItsLastScanText) {
  auto hold = StartHeldScan(L"\\HxExit", 5);
  // The pause comes before the store is released. In the other order the scan could finish its
  // five files, and the exit would find no job to stop.
  Command(IDC_PAUSE_BUTTON);
  hold.reset();
  for (int i = 0; i < 500 && !SharedStoreLock().scan_parked(); ++i) Sleep(10);
  ASSERT_TRUE(SharedStoreLock().scan_parked());
  // SendMessageW returns only when the command has been handled, so the job must be over at the
  // next line without any wait.
  Command(IDM_TRAY_EXIT, g_shell.mainWindow);
  EXPECT_FALSE(g_shell.scanRunning);
  std::string bytes;
  ASSERT_TRUE(ReadConfigBytes(&bytes));
  std::wstring stored;
  for (size_t i = 0; i < 19; ++i) stored += static_cast<wchar_t>(ConfigWord(bytes, 34 + 2 * i));
  EXPECT_EQ(stored[4], L'-') << "a date is stored";
  EXPECT_EQ(stored[13], L':');
  EXPECT_EQ(stored, std::wstring(g_shell.lastScanText));
}

TEST_F(ScanCommandsTest, AutoDeleteRemovesEveryDetectionAtTheEnd) {
  CreateDirectoryW(L"\\HxAuto", nullptr);
  const wchar_t* infected[] = {L"\\HxAuto\\a.exe", L"\\HxAuto\\b.exe", L"\\HxAuto\\c.dll"};
  // The three files share a name but have different seeds, so each needs and gets its own
  // signature record.
  for (int i = 0; i < 3; ++i) Plant(infected[i], Noise(2500, 40 + i), u"Auto.Virus");
  Plant(L"\\HxAuto\\clean.exe", Noise(2500, 50), nullptr);
  ConfigImage config;
  config.word1 = kAutoDelete;
  StartShell(config);
  CopyText(g_shell.scanTarget, MAX_PATH, L"\\HxAuto");
  Command(IDM_SCAN, g_shell.mainWindow);
  WaitForScanEnd();

  for (const wchar_t* path : infected) EXPECT_FALSE(Exists(path));
  EXPECT_TRUE(Exists(L"\\HxAuto\\clean.exe"));
  // Deleted files keep their rows; only the handling state and the text beside the name change.
  ASSERT_EQ(Scan().rows.size(), 3u);
  for (uint32_t row = 0; row < 3; ++row) {
    EXPECT_EQ(Scan().rows.handling[row], kRowDeleted) << row;
    const std::wstring path(AsWide(Scan().detections.path(row)));
    EXPECT_EQ(CellText(static_cast<int>(row), 1), std::wstring(ResString(40093)) + L": " + path.substr(8) + L" (\\HxAuto)")
        << "the outcome beside the name";
  }
  EXPECT_EQ(LogRecordsOfLastScan(107).size(), 3u);
}

// The list appears when the job ends, under a finger that may be about to
// tap "Stop": its left key ("Check") takes taps only a moment later.
TEST_F(ScanCommandsTest, TheListsLeftKeyWaitsAMomentAfterTheJobEnds) {
  ScanOneInfectedFile(L"\\HxGuard", 62);
  ASSERT_NE(Scan().view.window(), nullptr);
  TBBUTTON left = {};
  ASSERT_TRUE(SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)));
  EXPECT_EQ(left.idCommand, IDM_TOGGLE_CHECK);
  // WaitForScanEnd has already pumped messages for a further 50 ms after the job ended, so the key
  // has to stay disabled longer than that and be enabled within the next second.
  EXPECT_FALSE(SendMessageW(g_shell.menuBar, TB_ISBUTTONENABLED, left.idCommand, 0)) << "right after the end";
  PumpMessages(1000);
  EXPECT_TRUE(SendMessageW(g_shell.menuBar, TB_ISBUTTONENABLED, left.idCommand, 0)) << "a moment later";
}

// Turning the handset with the detection list open: the list and the
// soft-key bar take the new screen without anything sending WM_SIZE.
TEST_F(ScanCommandsTest, TheDetectionListFollowsATurnOfTheScreen) {
  ScanOneInfectedFile(L"\\HxTurn", 60);
  ASSERT_NE(Scan().view.window(), nullptr);
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_TRUE(SetScreen(h, w));
  PumpMessages(200);
  // Both rectangles are read while the screen is still turned. The screen is then h wide and w
  // high: a 240 by 320 display gives a list 320 wide and a bar ending at 240.
  RECT list = {}, bar = {};
  GetWindowRect(Scan().view.window(), &list);
  GetWindowRect(g_shell.menuBar, &bar);
  const bool turned_back = SetScreen(w, h);
  EXPECT_EQ(list.right - list.left, h) << "the list spans the turned screen";
  EXPECT_EQ(list.bottom, bar.top) << "and ends where the soft-key bar begins";
  EXPECT_EQ(bar.bottom, w);
  EXPECT_TRUE(turned_back);
}

// Closed with a detection untreated, the list leaves its sign on the main
// screen: the last-scan line, in red, says how many are left; the next
// scan clears it.
TEST_F(ScanCommandsTest, ClosingTheListWithDetectionsLeftSaysSoOnTheMainScreen) {
  ScanAFolderWithAnInfectedMessage(L"\\HxLeft");
  ASSERT_EQ(Scan().detections.count(), 1u);
  Command(IDM_CLOSE_DETECTIONS, g_shell.mainWindow);
  EXPECT_EQ(g_shell.detectionsLeft, 1u);
  EXPECT_EQ(LastScanLine(), std::wstring(g_shell.lastScanText) + L", viruses left: 1");
  RedrawWindow(g_shell.mainScreen, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  PumpMessages(100);
  bool shown = false;
  // The line is searched for by its full text, and only its own colour counts; if it is not drawn
  // at all, shown stays false.
  for (const DrawnText& t : MainScreenDrawnTexts())
    if (t.text == LastScanLine()) shown = t.colour == RGB(255, 0, 0);
  EXPECT_TRUE(shown) << "the main screen draws the line in red";

  PlantCleanFolder(L"\\HxLeftClean", 1);
  CopyText(g_shell.scanTarget, MAX_PATH, L"\\HxLeftClean");
  Command(IDM_SCAN, g_shell.mainWindow);
  // This is checked before the wait, so the count must be cleared when the scan starts and not by
  // its result.
  EXPECT_EQ(g_shell.detectionsLeft, 0u) << "a new scan starts afresh";
  WaitForScanEnd();
  EXPECT_EQ(LastScanLine(), std::wstring(g_shell.lastScanText));
}

TEST_F(ScanCommandsTest, AMessageRowIsDeletedFromTheStoreAndLetGo) {
  ScanAFolderWithAnInfectedMessage(L"\\HxMsg");
  ASSERT_EQ(Scan().detections.count(), 1u);
  ASSERT_EQ(Scan().detections.status(0), kDetectionTextMessage);

  FocusRow(0);
  Command(IDM_TOGGLE_CHECK, g_shell.mainWindow);
  TBBUTTON left = {};
  // The button is read again after each command, since the left key's command changes with the
  // checked state of the focused row.
  ASSERT_TRUE(SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)));
  EXPECT_EQ(left.idCommand, IDM_TOGGLE_UNCHECK) << "the soft key now unchecks";
  Command(IDM_DELETE_CHECKED, g_shell.mainWindow);
  EXPECT_EQ(InboxCount(), 0u);
  EXPECT_EQ(CellText(0, 1).rfind(std::wstring(ResString(40093)) + L": Sender: ", 0), 0u);
  ASSERT_TRUE(SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)));
  EXPECT_EQ(left.idCommand, IDM_TOGGLE_CHECK) << "nothing is checked after the delete";
  EXPECT_EQ(NewestLogRecords(1), std::vector<std::string>{"107 Deleted Inbox (SMS.Ringtone)"});
  // The entry stays in the vector after the delete and only its handle becomes 0, so the number of
  // entries does not change.
  ASSERT_EQ(Scan().job->infectedMessages().size(), 1u);
  EXPECT_EQ(Scan().job->infectedMessages()[0].handle, 0u) << "the deleted message is let go";

  Command(IDM_CLOSE_DETECTIONS, g_shell.mainWindow);
  EXPECT_EQ(Scan().job, nullptr);
  EXPECT_EQ(Scan().sms, nullptr) << "the message store object goes with the results";
}

}  // namespace
}  // namespace shelltest
