// The about, partners, thanks and licence views as a user sees them, and
// the help key: what the views show at 240x320, 480x640 and turned, what
// the information files give, and which help the main window starts.
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/messaging/recommend/recommend_view.h"
#include "app/shell/chooser/ScanDirSettingsWindows.h"
#include "app/shell/info_list/info_list.h"
#include "app/shell/info_views/info_view.h"
#include "app/shell/menu_bar.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/screen_check.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/aygshell/aygshell.h"
#include "platform/programs/launch_record.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace shelltest {
namespace {

struct Screen {
  int w, h;
};
// The handset sizes upright and turned; a display offers the sizes that fit
// it (a 240x320 handset's turns to 320x240 and 640x480, not to 480x640).
const Screen kScreens[] = {{240, 320}, {320, 240}, {480, 640}, {640, 480}};

bool DisplayOffers(const Screen& screen) {
  // A display can list one size several times with other colour depths or rates, so the first
  // match settles it. dmSize has to be filled in before the call, and the loop ends when there is
  // no mode of that index.
  DEVMODEW mode = {};
  mode.dmSize = sizeof mode;
  for (DWORD i = 0; EnumDisplaySettingsW(nullptr, i, &mode); ++i)
    if (static_cast<int>(mode.dmPelsWidth) == screen.w && static_cast<int>(mode.dmPelsHeight) == screen.h) return true;
  return false;
}

std::string Describe(const Screen& screen) { return std::to_string(screen.w) + "x" + std::to_string(screen.h); }

// The left soft key's command of the current menu bar.
int LeftSoftKey() {
  TBBUTTON button = {};
  // Button 0 of the bar is the left key. The result is -1 both without a menu bar and when the bar
  // has no such button, so a comparison with a real command fails instead of reading an unfilled
  // button.
  if (!g_shell.menuBar || !SendMessageW(g_shell.menuBar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&button))) return -1;
  return button.idCommand;
}

std::wstring InfoFile(const wchar_t* name) { return ProgramFile(L"HalvexInformation\\") + name; }

bool WriteFileBytes(const std::wstring& path, const std::string& bytes) {
  // The call fails when the folder is there already, so its result is not looked at; a folder that
  // could not be made shows itself when the file does not open.
  CreateDirectoryW(ProgramFile(L"HalvexInformation").c_str(), nullptr);
  FILE* file = _wfopen(path.c_str(), L"wb");
  if (!file) return false;
  const bool ok = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // Closing comes first in the condition so that the file is closed after a short write too, and a
  // failure to flush the last bytes still counts.
  return fclose(file) == 0 && ok;
}

// The UTF-16LE bytes of text, without a byte-order mark.
std::string Utf16Bytes(std::u16string_view text) {
  std::string bytes;
  for (char16_t unit : text) {
    // Low byte first: u'<' is 0x003C and becomes the bytes 3C 00.
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::wstring WindowText(HWND window) {
  // The length leaves out the terminating null that GetWindowTextW writes, hence one more; the
  // resize after the call drops it again.
  std::wstring text(GetWindowTextLengthW(window) + 1, L'\0');
  text.resize(GetWindowTextW(window, &text[0], static_cast<int>(text.size())));
  return text;
}

// A line of the text box as the control laid it out: its text, where its
// first character is and the box's font, to be rendered alone for a check.
DrawnText TextBoxLine(HWND box, int line) {
  DrawnText drawn = {};
  const int index = static_cast<int>(SendMessageW(box, EM_LINEINDEX, line, 0));
  // EM_LINELENGTH takes the index of a character in the line, not the line's number, which is why
  // the line's first index is looked up before it.
  const int length = static_cast<int>(SendMessageW(box, EM_LINELENGTH, index, 0));
  // EM_GETLINE reads the size of the buffer from its first WORD and adds no terminating null. The
  // string has room for that word even when the line is empty, and is cut to the count the message
  // returns.
  std::wstring text(length + 2, L'\0');
  *reinterpret_cast<WORD*>(&text[0]) = static_cast<WORD>(length + 1);
  text.resize(SendMessageW(box, EM_GETLINE, line, reinterpret_cast<LPARAM>(&text[0])));
  drawn.text = text;
  const LRESULT position = SendMessageW(box, EM_POSFROMCHAR, index, 0);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(box, WM_GETFONT, 0, 0));
  GetObjectW(font, sizeof drawn.font, &drawn.font);
  HDC dc = GetDC(box);
  HGDIOBJ old = SelectObject(dc, font);
  TEXTMETRICW metrics = {};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, old);
  ReleaseDC(box, dc);
  RECT client = {};
  GetClientRect(box, &client);
  // Both halves are read as signed: a line scrolled out above or to the left has negative
  // coordinates, which would otherwise become values near 65535. They are relative to the box's
  // client area, so the check has to be given the box as its window.
  const int x = static_cast<short>(LOWORD(position)), y = static_cast<short>(HIWORD(position));
  drawn.rect = {x, y, client.right, y + metrics.tmHeight};
  drawn.format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;
  drawn.colour = RGB(0, 0, 0);
  return drawn;
}

// A LOGFONT height is negative when it gives the character height and positive when it gives the
// cell height; the sign is dropped, so -16 and 16 both give 16.
int EmHeight(const LOGFONTW& font) { return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight; }

class InfoViewTest : public ShellScreenTest {
 protected:
  // The database is deleted and the configuration written before the shell is created, so that
  // start-up finds this state and not what an earlier test left. The answerer has to be there by
  // then too, for the question start-up asks; it ends with this method.
  void Start() {
    DeleteProgramFile(L"HalvexDB.cdb");
    ASSERT_TRUE(WriteConfig(ConfigImage()));
    BoxAnswerer answerer(IDNO);
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    SetForegroundWindow(shell_->window());
    PumpMessages(200);
  }
  void StartOn(const Screen& screen) {
    // A failed ASSERT leaves just this method, so a caller that wants to stop has to ask
    // HasFatalFailure, as OnEveryScreen does.
    ASSERT_TRUE(SetScreen(screen.w, screen.h)) << screen.w << "x" << screen.h;
    Start();
  }
  // SendMessageW returns after the command has been handled, so a test can look at the view right
  // after it.
  void Command(UINT id) { SendMessageW(shell_->window(), WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  HWND View() const { return TheInfoView().window(); }
  // Paints the view and its children at once, then lets messages run for a while, so that the
  // screen holds the finished picture when it is captured.
  void RedrawView() {
    RedrawWindow(View(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PumpMessages(150);
  }
  // Swaps width and height, sends the main window its new size and waits for the view to take the
  // new width. From 240x320 the desktop becomes 320x240, and the wait is over when the view is 320
  // wide.
  void Rotate() {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    ASSERT_TRUE(SetScreen(h, w)) << "the desktop turns to " << h << "x" << w;
    SendMessageW(shell_->window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(h, w));
    PumpUntil([this, h] {
      RECT r = {};
      GetWindowRect(View(), &r);
      return r.right - r.left == h;
    });
    RedrawView();
  }
  // Starts the shell on every screen size the display offers and runs
  // check(capture name) there; at least three of them are offered.
  template <typename Check>
  void OnEveryScreen(const wchar_t* name, Check check) {
    int checked = 0;
    for (const Screen& screen : kScreens) {
      if (!DisplayOffers(screen)) continue;
      SCOPED_TRACE(Describe(screen));
      ++checked;
      StartOn(screen);
      // A failed ASSERT inside check ends that call alone; the failure is noticed here, at the
      // next size. Returning skips the TearDown below, which googletest runs after the test.
      if (HasFatalFailure()) return;
      check(std::wstring(name) + L"_" + std::to_wstring(screen.w) + L"x" + std::to_wstring(screen.h) + L".bmp");
      // Ends this size's shell before the next one starts. Googletest calls TearDown once more
      // after the test, so it has to bear being run again.
      TearDown();
    }
    EXPECT_GE(checked, 3) << "upright, turned and at the higher density";
  }
  // The text a text view of the command shows (the view stays open).
  std::wstring OpenedText(UINT command) {
    Command(command);
    HWND box = TheInfoView().textBox();
    // The placeholder keeps a view without a text box apart from one whose text is empty, which
    // several cases expect.
    return box ? WindowText(box) : L"<no text box>";
  }

};

// ---- about -------------------------------------------------------------------

// The banner over the top, the version line and the body in their parts of
// the screen, each shown whole in at least the handset's smallest text.
void ExpectAboutShown(const Capture& c, const wchar_t* version, const wchar_t* body, double version_top,
                      double version_bottom, double body_top, double body_bottom) {
  const int w = c.width, h = c.height;
  // The fractions have to match the view's own layout. At 240x320 the banner ends at row 59 (0.185
  // * 320 = 59.2), and more than 7080 of its 14160 pixels have to be bluish.
  const int banner_bottom = static_cast<int>((w > h ? 0.195 : 0.185) * h);
  EXPECT_GT(c.Count(0, 0, w, banner_bottom, Bluish), w * banner_bottom / 2) << "banner";
  const std::vector<DrawnText>& drawn = TheInfoView().drawnTexts();
  // Both texts are indexed below, so another number ends the check here. The version line has to
  // be drawn before the body, in the order of parts.
  ASSERT_EQ(drawn.size(), 2u);
  struct Part {
    const wchar_t* text;
    double top, bottom;
    const char* what;
  } parts[] = {{version, version_top, version_bottom, "version line"}, {body, body_top, body_bottom, "body"}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(parts[i].what);
    EXPECT_EQ(drawn[i].text, parts[i].text);
    // The fractions are cut to whole rows: on an upright screen 320 high, the version line has to
    // lie between row 73 (0.23) and row 118 (0.37).
    EXPECT_GE(drawn[i].rect.top, static_cast<int>(parts[i].top * h));
    EXPECT_LE(drawn[i].rect.bottom, static_cast<int>(parts[i].bottom * h));
    EXPECT_GE(EmHeight(drawn[i].font), MinimumTextHeight());
    ExpectTextShown(c, drawn, TheInfoView().window(), parts[i].text, Dark, parts[i].what);
  }
}

// The version line and body of the screen's orientation.
struct AboutTexts {
  std::wstring version;
  const wchar_t* body;
};
AboutTexts AboutTextsFor(bool landscape) {
  wchar_t version[256];
  wsprintfW(version, ResString(landscape ? IDS_ABOUT_VERSION_LANDSCAPE : IDS_ABOUT_VERSION_PORTRAIT),
            g_shell.programVersion);
  // The version is copied out of the local buffer, while body stays the pointer that ResString
  // gave.
  return {version, ResString(landscape ? IDS_ABOUT_BODY_LANDSCAPE : IDS_ABOUT_BODY_PORTRAIT)};
}

void ExpectAboutShownFor(const Capture& c) {
  const bool landscape = c.width > c.height;
  const AboutTexts texts = AboutTextsFor(landscape);
  // Checked first because an empty version would be found in any line, and the next check would
  // then prove nothing.
  ASSERT_NE(g_shell.programVersion[0], L'\0');
  ASSERT_NE(texts.version.find(g_shell.programVersion), std::wstring::npos) << "the version line carries the version";
  if (landscape)
    ExpectAboutShown(c, texts.version.c_str(), texts.body, 0.21, 0.32, 0.35, 0.8);
  else
    ExpectAboutShown(c, texts.version.c_str(), texts.body, 0.23, 0.37, 0.4, 0.84);
}

TEST_F(InfoViewTest, AboutShowsBannerVersionAndBodyOnEveryScreen) {
  OnEveryScreen(L"about", [this](const std::wstring& capture_name) {
    Command(IDM_ABOUT);
    ASSERT_NE(View(), nullptr);
    EXPECT_FALSE(IsWindowVisible(g_shell.mainScreen)) << "the view covers the main screen";
    RedrawView();
    const Capture c = CaptureScreen();
    SaveCapture(c, capture_name.c_str());
    ExpectAboutShownFor(c);
  });
}

TEST_F(InfoViewTest, AboutIsDrawnAnewWhenTheScreenTurns) {
  Start();
  Command(IDM_ABOUT);
  ASSERT_NE(View(), nullptr);
  RedrawView();
  ExpectAboutShownFor(CaptureScreen());
  // Turned with the view open: the layout moves the view, which paints
  // itself whole in the other orientation.
  const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
  ASSERT_TRUE(SetScreen(h, w));
  SendMessageW(shell_->window(), WM_SIZE, SIZE_RESTORED, MAKELPARAM(h, w));
  // There is no RedrawView here, unlike in Rotate: a forced repaint would hide a view that does
  // not paint itself after the turn.
  PumpMessages(300);
  ExpectAboutShownFor(CaptureScreen());
}

// ---- the text views ------------------------------------------------------------

TEST_F(InfoViewTest, PartnersAndThanksShowTheFilesItemsOneALine) {
  Start();
  ASSERT_TRUE(WriteFileBytes(InfoFile(L"Partners.txt"), halvex::EncodeInfoList({u"A", u"B"})));
  ASSERT_TRUE(WriteFileBytes(InfoFile(L"Thanks.txt"), halvex::EncodeInfoList({u"Thanks to you", u"and to them", u"3"})));
  EXPECT_EQ(OpenedText(IDM_PARTNERS), L"A\r\nB\r\n");
  EXPECT_EQ(TheInfoView().kind(), InfoKind::kPartners);
  // Chosen while the partners view is still open, so the text and kind() also show that the new
  // view took its place.
  EXPECT_EQ(OpenedText(IDM_THANKS), L"Thanks to you\r\nand to them\r\n3\r\n");
  EXPECT_EQ(TheInfoView().kind(), InfoKind::kThanks);
  HWND box = TheInfoView().textBox();
  EXPECT_EQ(GetDlgCtrlID(box), IDC_INFO_TEXT);
  const LONG style = GetWindowLongW(box, GWL_STYLE);
  EXPECT_TRUE(style & ES_READONLY);
  EXPECT_TRUE(style & ES_MULTILINE);
  EXPECT_TRUE(style & WS_VSCROLL);
}

// The count is an upper limit on the items shown: with 9 and two items both appear, with 1 just
// the first. Reading ends at an item without its close tag, and a missing or unreadable count
// gives an empty text. A stray last byte changes nothing, and an item of 300 units is cut to 127.
// Each item shown ends in a line break.
TEST_F(InfoViewTest, MissingOrBrokenFilesGiveWhatTheyReallyHold) {
  Start();
  struct Case {
    const char* what;
    std::string bytes;  // empty: no file
    std::wstring shown;
  } cases[] = {
      {"no file", "", L""},
      {"count 0", Utf16Bytes(u"<Count>0</Count>"), L""},
      {"count larger than the items", Utf16Bytes(u"<Count>9</Count><Item>A</Item><Item>B</Item>"), L"A\r\nB\r\n"},
      {"count smaller than the items", Utf16Bytes(u"<Count>1</Count><Item>A</Item><Item>B</Item>"), L"A\r\n"},
      {"missing close tag", Utf16Bytes(u"<Count>2</Count><Item>A</Item><Item>B"), L"A\r\n"},
      {"count no number", Utf16Bytes(u"<Count>two</Count><Item>A</Item>"), L""},
      {"no count at all", Utf16Bytes(u"<Item>A</Item>"), L""},
      {"odd byte count", Utf16Bytes(u"<Count>1</Count><Item>A</Item>") + "x", L"A\r\n"},
      {"eight-bit text", "<Count>1</Count><Item>A</Item>", L""},
      {"item over 127 units", Utf16Bytes(u"<Count>1</Count><Item>" + std::u16string(300, u'z') + u"</Item>"),
       std::wstring(127, L'z') + L"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Removes the file of the case before, or of an earlier test, so that empty bytes really mean
    // no file.
    DeleteFileW(InfoFile(L"Partners.txt").c_str());
    if (!c.bytes.empty()) {
      ASSERT_TRUE(WriteFileBytes(InfoFile(L"Partners.txt"), c.bytes));
    }
    EXPECT_EQ(OpenedText(IDM_PARTNERS), c.shown);
    // Closing between the cases makes each one open its view from nothing.
    Command(IDM_CLOSE_INFO);
    EXPECT_EQ(View(), nullptr);
  }
}

TEST_F(InfoViewTest, OpeningThePartnersAgainReadsTheFileAgain) {
  Start();
  ASSERT_TRUE(WriteFileBytes(InfoFile(L"Partners.txt"), halvex::EncodeInfoList({u"Before"})));
  EXPECT_EQ(OpenedText(IDM_PARTNERS), L"Before\r\n");
  Command(IDM_CLOSE_INFO);
  ASSERT_TRUE(WriteFileBytes(InfoFile(L"Partners.txt"), halvex::EncodeInfoList({u"After", u"Changed"})));
  EXPECT_EQ(OpenedText(IDM_PARTNERS), L"After\r\nChanged\r\n");
  // Chosen again while it is open, from its own menu: the file is read again.
  ASSERT_TRUE(WriteFileBytes(InfoFile(L"Partners.txt"), halvex::EncodeInfoList({u"Third"})));
  // Sent to the view's own window, so the view has to see to the command itself or pass it on. The
  // text box is asked for again afterwards, because the reopened view may have a new one.
  SendMessageW(View(), WM_COMMAND, MAKEWPARAM(IDM_PARTNERS, 0), 0);
  ASSERT_NE(TheInfoView().textBox(), nullptr);
  EXPECT_EQ(WindowText(TheInfoView().textBox()), L"Third\r\n");
}

TEST_F(InfoViewTest, LicenceShowsTheLicenceAgreement) {
  Start();
  const std::wstring shown = OpenedText(IDM_LICENCE);
  EXPECT_EQ(shown, ResString(IDS_LICENCE_TEXT));
  // Searching backwards from position 0 can match at the very start alone, so this tests how the
  // text begins.
  EXPECT_EQ(shown.rfind(L"HALVEX ANTI-VIRUS END-USER LICENCE AGREEMENT\r\n", 0), 0u) << "begins with its title";
  EXPECT_NE(shown.find(L"13. Whole agreement."), std::wstring::npos) << "ends with its last term";
}

// The first lines of the text box, as the box laid them out, appear on the
// screen below the banner, in at least the handset's smallest text.
void ExpectTextBoxShown(const Capture& c, const char* what) {
  HWND box = TheInfoView().textBox();
  ASSERT_NE(box, nullptr);
  RECT box_rect = {};
  GetWindowRect(box, &box_rect);
  // The box's top is compared exactly, so the view has to cut to a whole row in the same way: 46
  // at 320x240 (0.195 * 240 = 46.8). GetWindowRect gives screen coordinates, like those of the
  // screen capture.
  const int banner_bottom = static_cast<int>((c.width > c.height ? 0.195 : 0.185) * c.height);
  EXPECT_EQ(box_rect.top, banner_bottom) << what << ": the text box starts below the banner";
  EXPECT_LE(box_rect.right, c.width) << what << ": its scroll bar stays on the screen";
  EXPECT_GT(c.Count(0, 0, c.width, banner_bottom, Bluish), c.width * banner_bottom / 2) << what << ": banner";
  // A text checked here needs two lines that are not empty, counted as the box wrapped them; a
  // long first item may fill both.
  for (int line = 0; line < 2; ++line) {
    SCOPED_TRACE(std::string(what) + ", line " + std::to_string(line));
    const DrawnText drawn = TextBoxLine(box, line);
    ASSERT_FALSE(drawn.text.empty());
    EXPECT_GE(EmHeight(drawn.font), MinimumTextHeight());
    ExpectDrawnTextShown(c, drawn, box, Dark, what);
  }
}

TEST_F(InfoViewTest, TextViewsShowTheirLinesOnEveryScreen) {
  OnEveryScreen(L"text_view", [this](const std::wstring& capture_name) {
    ASSERT_TRUE(WriteFileBytes(InfoFile(L"Partners.txt"),
                               halvex::EncodeInfoList({u"Halvex Mobile Security Laboratory", u"Northwind Handsets"})));
    const struct {
      UINT command;
      const char* what;
    } views[] = {{IDM_PARTNERS, "partners"}, {IDM_LICENCE, "licence"}};
    for (const auto& view : views) {
      Command(view.command);
      ASSERT_NE(View(), nullptr);
      RedrawView();
      const Capture c = CaptureScreen();
      SaveCapture(c, capture_name.c_str());
      ExpectTextBoxShown(c, view.what);
    }
  });
}

TEST_F(InfoViewTest, TheTextBoxFollowsTheScreenWhenItTurns) {
  Start();
  Command(IDM_LICENCE);
  ASSERT_NE(View(), nullptr);
  RedrawView();
  ExpectTextBoxShown(CaptureScreen(), "upright");
  Rotate();
  const Capture turned = CaptureScreen();
  // Makes sure that the second check uses the landscape fractions. A desktop that was wide at the
  // start would now be upright and end the test here.
  ASSERT_GT(turned.width, turned.height);
  ExpectTextBoxShown(turned, "turned");
}

// ---- opening and closing --------------------------------------------------------

TEST_F(InfoViewTest, CloseGoesBackToTheMainScreenAndItsMenuBar) {
  Start();
  HWND main_bar = g_shell.menuBar;
  ASSERT_NE(main_bar, nullptr);
  Command(IDM_ABOUT);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(LeftSoftKey(), IDM_CLOSE_INFO) << "the view's own menu bar";
  // Kept so that the old window can still be asked about once View() gives the new one.
  HWND about = View();
  Command(IDM_LICENCE);  // another kind replaces the open view
  ASSERT_NE(View(), nullptr);
  EXPECT_FALSE(IsWindow(about));
  EXPECT_EQ(TheInfoView().kind(), InfoKind::kLicence);
  EXPECT_EQ(LeftSoftKey(), IDM_CLOSE_INFO);

  Command(IDM_CLOSE_INFO);
  EXPECT_EQ(View(), nullptr);
  EXPECT_EQ(TheInfoView().textBox(), nullptr);
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  ASSERT_NE(g_shell.menuBar, nullptr);
  EXPECT_TRUE(IsWindow(g_shell.menuBar));
  EXPECT_EQ(LeftSoftKey(), IDM_SCAN) << "menu bar 103 of the main screen";
  // GetMenuState gives 0xFFFFFFFF for a command the menu does not have, so this asks whether the
  // update command is in the right menu.
  EXPECT_NE(GetMenuState(RightMenu(g_shell.menuBar), IDM_UPDATE, MF_BYCOMMAND), 0xFFFFFFFFu);

  // The same handle afterwards shows that a second close does not build the menu bar again.
  HWND bar = g_shell.menuBar;
  Command(IDM_CLOSE_INFO);  // nothing open: nothing changes
  EXPECT_EQ(g_shell.menuBar, bar);
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
}

TEST_F(InfoViewTest, TheTextBoxTakesTheFocusForTheView) {
  Start();
  Command(IDM_THANKS);
  ASSERT_NE(TheInfoView().textBox(), nullptr);
  // The focus is first moved off the view; otherwise the check could pass without the message
  // doing anything.
  SetFocus(g_shell.mainWindow);
  SendMessageW(shell_->window(), WM_FOCUS_CURRENT_VIEW, 0, 0);
  EXPECT_EQ(GetFocus(), TheInfoView().textBox());
}

// ---- the help key ---------------------------------------------------------------

constexpr char16_t kLaunchRecord[] = u"\\Windows\\Launches.db";

bool HelpViewerRuns() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  // Without a snapshot the viewer counts as not running, so HelpStarts stops waiting and reads
  // what has been recorded so far.
  if (snapshot == INVALID_HANDLE_VALUE) return false;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  bool found = false;
  for (BOOL more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
    found = lstrcmpiW(entry.szExeFile, L"peghelp.exe") == 0;
  CloseHandle(snapshot);
  return found;
}

// The arguments of the help viewer's starts once every started one has
// recorded its start and ended, sorted (two started at once may record in
// either order).
std::vector<std::u16string> HelpStarts() {
  // Waits up to 600 rounds of 50 ms, pumping messages so that the shell goes on working. After
  // that the record is read as it is.
  for (int waited = 0; waited < 30000 && HelpViewerRuns(); waited += 50) PumpMessages(50);
  std::vector<programs::Launch> launches;
  EXPECT_TRUE(programs::ReadLaunches(kLaunchRecord, &launches));
  std::vector<std::u16string> arguments;
  for (const programs::Launch& launch : launches) {
    EXPECT_EQ(launch.program, u"peghelp.exe");
    arguments.push_back(launch.argument);
  }
  // "file:hxwm.htm" is the beginning of "file:hxwm.htm#About" and sorts before it, which is the
  // order the expected lists are written in.
  std::sort(arguments.begin(), arguments.end());
  return arguments;
}

TEST_F(InfoViewTest, HelpKeyStartsTheHelpFileAndTheOpenViewsAnchor) {
  Start();
  struct Case {
    const char* what;
    UINT open;          // 0: no view
    bool in_text_box;   // the key pressed in the view's text box, else on the main window
    std::vector<std::u16string> starts;
  } cases[] = {
      {"no view", 0, false, {u"file:hxwm.htm"}},
      {"about", IDM_ABOUT, false, {u"file:hxwm.htm", u"file:hxwm.htm#About"}},
      {"licence", IDM_LICENCE, false, {u"file:hxwm.htm", u"file:hxwm.htm#About"}},
      {"in the partners' text box", IDM_PARTNERS, true, {u"file:hxwm.htm", u"file:hxwm.htm#About"}},
      {"closed again", IDM_CLOSE_INFO, false, {u"file:hxwm.htm"}},
  };
  // The order of the cases matters: a view opened by one stays open until the next replaces it,
  // and the last one closes it. The help file itself is expected in each case, and the anchor as a
  // second start while a view is open.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Leaves just this case's starts in the record. HelpStarts has waited for the viewers of the
    // case before, so that they do not add a late entry.
    DeleteFileW(AsWide(kLaunchRecord));
    if (c.open) Command(c.open);
    // With the focus in the text box the key arrives there and not at the main window, and it has
    // to lead to the same starts.
    HWND target = c.in_text_box ? TheInfoView().textBox() : shell_->window();
    ASSERT_NE(target, nullptr);
    HELPINFO help = {};
    help.cbSize = sizeof help;
    help.iContextType = HELPINFO_WINDOW;
    help.hItemHandle = target;
    SendMessageW(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&help));
    EXPECT_EQ(HelpStarts(), c.starts);
  }
}

// The other views of the program name their anchors too; a chooser that
// was closed (hidden) counts no more.
TEST_F(InfoViewTest, HelpKeyOverTheRecommendationViewAndTheChooserOpensTheirAnchors) {
  Start();
  {
    BoxAnswerer yes(IDYES);  // the confirmation before the view
    Command(IDM_RECOMMEND);
  }
  ASSERT_NE(TheRecommendView().window(), nullptr);
  DeleteFileW(AsWide(kLaunchRecord));
  // No HELPINFO is passed here, so the main window has to manage with a zero lparam.
  SendMessageW(shell_->window(), WM_HELP, 0, 0);
  EXPECT_EQ(HelpStarts(), (std::vector<std::u16string>{u"file:hxwm.htm", u"file:hxwm.htm#Recommend"}));
  // Closed before the chooser opens, so that the next anchor can come from the chooser alone.
  TheRecommendView().Close();

  Command(IDM_SCAN_FOLDER);
  ASSERT_NE(TheScanDirView().window(), nullptr);
  DeleteFileW(AsWide(kLaunchRecord));
  SendMessageW(shell_->window(), WM_HELP, 0, 0);
  EXPECT_EQ(HelpStarts(), (std::vector<std::u16string>{u"file:hxwm.htm", u"file:hxwm.htm#ScanVirus"}));
  TheScanDirView().Close();
  ASSERT_NE(TheScanDirView().dialog(), nullptr) << "hidden, not destroyed";
  DeleteFileW(AsWide(kLaunchRecord));
  SendMessageW(shell_->window(), WM_HELP, 0, 0);
  EXPECT_EQ(HelpStarts(), (std::vector<std::u16string>{u"file:hxwm.htm"}));
}

}  // namespace
}  // namespace shelltest
