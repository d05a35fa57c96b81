/*
 * Drives a running shell with the messages its main window receives from menus, the tray and the
 * update process, then compares g_shell, the configuration file, the log and the menus with what
 * should have changed. Start writes the configuration before it creates the shell, because
 * start-up reads it, and answers boxes raised meanwhile; other files a test depends on have to be
 * in place before that call. Tests judge the log by its newest records. TearDown ends the shell,
 * so the next test begins with a fresh one.
 */
#include <windows.h>
#include <commctrl.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>

#include <string>

#include "app/scanning/results/detection_actions.h"
#include "app/shell/main_screen.h"
#include "app/shell/menu_bar.h"
#include "app/shell/service_commands.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/shutdown.h"
#include "app/shell/tests/shell_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "shared/info_files/info_files.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace shelltest {
namespace {

class MainWindowTest : public ::testing::Test {
 protected:
  void Start(const ConfigImage& config, int answer = IDNO) {
    DeleteProgramFile(L"HalvexDB.cdb");
    ASSERT_TRUE(WriteConfig(config));
    BoxAnswerer answerer(answer);
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
    questions_ = answerer.Seen().size();
  }
  void TearDown() override { shell_.reset(); }
  LRESULT Send(UINT message, WPARAM wparam = 0, LPARAM lparam = 0) {
    return SendMessageW(shell_->window(), message, wparam, lparam);
  }
  void Command(UINT id) { Send(WM_COMMAND, MAKEWPARAM(id, 0), 0); }

  std::unique_ptr<RunningShell> shell_;
  size_t questions_ = 0;
};

TEST_F(MainWindowTest, ProtectionToggledTwiceLeavesWordZeroAsItWas) {
  ConfigImage config;
  // Other bits of the word stay set, so the comparisons below would notice a toggle that rewrites
  // more than the protection bit.
  config.word0 = 0x1234 & ~(kFirstRunBit | kProtectionBit);
  Start(config);
  std::string before;
  ASSERT_TRUE(ReadConfigBytes(&before));
  HICON off_icon = g_shell.trayIcon.hIcon;

  Command(IDM_TRAY_PROTECTION);
  std::string middle;
  ASSERT_TRUE(ReadConfigBytes(&middle));
  EXPECT_EQ(ConfigWord(middle, 0), ConfigWord(before, 0) | kProtectionBit);
  EXPECT_TRUE(g_shell.protection);
  EXPECT_NE(g_shell.trayIcon.hIcon, off_icon);
  StatusRow rows[3];
  IdleStatusRows(rows);
  EXPECT_EQ(std::wstring(rows[2].value), L"Open");
  EXPECT_EQ(GetMenuState(g_shell.trayPopup, IDM_TRAY_PROTECTION, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);

  Command(IDM_TRAY_PROTECTION);
  std::string after;
  ASSERT_TRUE(ReadConfigBytes(&after));
  EXPECT_EQ(after, before) << "the whole file is as it was";
  IdleStatusRows(rows);
  EXPECT_EQ(std::wstring(rows[2].value), L"Stop");
  EXPECT_EQ(g_shell.trayIcon.hIcon, off_icon);
  const auto records = NewestLogRecords(2);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "106 Change settings");
  EXPECT_EQ(records[1], "106 Change settings");
}

TEST_F(MainWindowTest, UpdateSucceededOnFirstRunRecordsSuccessAndScansTheWholeDevice) {
  ConfigImage config;
  config.word0 = kFirstRunBit;
  config.due = {0, 0, 1, 1, 2001};
  Start(config);
  ASSERT_EQ(questions_, 1u);
  ASSERT_TRUE(g_shell.outOfDate);

  SYSTEMTIME now;
  GetLocalTime(&now);
  // The log and g_shell are read straight afterwards, without pumping, so the records must be
  // written and the scan started inside this call.
  Send(WM_USER + 5, 1, 1);
  // Newest first; the scan thread may already have logged detections above
  // the scan's own record.
  const auto records = NewestLogRecords(20);
  const auto scan = std::find(records.begin(), records.end(), "103 Virus scan");
  ASSERT_NE(scan, records.end()) << "the first update is followed by a scan";
  // The list is newest first, so scan[1] and scan[2] are the two records before the scan; the
  // check keeps both inside the list.
  ASSERT_GE(records.end() - scan, 3);
  EXPECT_EQ(scan[1], "111 Updating succeeded");
  EXPECT_EQ(scan[2], "123 Downloading succeeded");
  EXPECT_FALSE(g_shell.outOfDate);
  EXPECT_FALSE(g_shell.firstRun);
  EXPECT_TRUE(g_shell.scanRunning);
  EXPECT_EQ(std::wstring(g_shell.scanTarget), L"\\");
  // Bounded at 1500 pumps, so a scan that does not end fails the test and does not hang it.
  // Pumping lets the main window receive messages meanwhile.
  for (int i = 0; i < 1500 && g_shell.scanRunning; ++i) PumpMessages(20);
  EXPECT_FALSE(g_shell.scanRunning) << "the scan ends by itself";
  Send(WM_USER + 5, 1, 0);
  EXPECT_NE(NewestLogRecords(1)[0], "103 Virus scan") << "only the first update of a start scans";
  std::string bytes;
  ASSERT_TRUE(ReadConfigBytes(&bytes));
  const ScheduleTime due = ConfigTime(bytes, kDefinitionsDueOffset);
  FILETIME now_file, due_file;
  SYSTEMTIME due_system = ScheduleToSystemTime(due);
  now.wSecond = 0;
  now.wMilliseconds = 0;
  ASSERT_TRUE(SystemTimeToFileTime(&now, &now_file));
  ASSERT_TRUE(SystemTimeToFileTime(&due_system, &due_file));
  // FILETIME counts steps of 100 nanoseconds in two 32-bit halves: the high difference weighs
  // 2^32, and 864,000,000,000 steps make a day. The low difference may be negative and the sum
  // still comes out right; seven days are 6,048,000,000,000 steps.
  const double days = ((static_cast<double>(due_file.dwHighDateTime) - now_file.dwHighDateTime) * 4294967296.0 +
                       (static_cast<double>(due_file.dwLowDateTime) - now_file.dwLowDateTime)) /
                      (864000000000.0);
  EXPECT_NEAR(days, 7.0, 0.01) << "due in seven days";
}

TEST_F(MainWindowTest, UpdateResultsLogTheirOutcome) {
  // In these rows a wparam of 0 with WM_USER + 5 or + 6 means failure, and 1 with + 4 or + 6 means
  // success; the lparam of 1 in the second row does not turn failure into success. The feedback
  // messages carry their outcome in the message number.
  struct Case {
    UINT message;
    WPARAM wparam;
    LPARAM lparam;
    const char* newest;
  } cases[] = {
      {WM_USER + 5, 0, 0, "112 Updating failed"},   {WM_USER + 6, 0, 1, "112 Updating failed"},
      {WM_USER + 6, 1, 0, "111 Updating succeeded"}, {WM_USER + 7, 0, 0, "115  Feedback succeeded"},
      {WM_USER + 8, 0, 0, "116 Feedback failed"},    {WM_USER + 4, 1, 0, "111 Updating succeeded"},
  };
  Start(ConfigImage{});
  for (const Case& c : cases) {
    // Disabled afresh for each message, so the check at the end proves that this message brought
    // the commands back.
    DisableCommands();
    Send(c.message, c.wparam, c.lparam);
    const auto records = NewestLogRecords(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], c.newest) << std::hex << c.message;
    EXPECT_TRUE(ScanButtonEnabled()) << "commands are back after " << std::hex << c.message;
  }
}

// The Scan command can be reached from the button, the right menu and the left key, so all three
// are checked before and after. The left key is a toolbar button of the menu bar, hence
// TB_ISBUTTONENABLED.
TEST_F(MainWindowTest, DisableAndEnableCommandsCoverButtonMenuAndLeftKey) {
  Start(ConfigImage{});
  HMENU menu = RightMenu(g_shell.menuBar);
  ASSERT_NE(menu, nullptr);
  const UINT items[] = {IDM_SCAN, IDM_UPDATE, IDM_FEEDBACK, IDM_RECOMMEND};
  HWND scan = GetDlgItem(g_shell.mainScreen, IDC_SCAN_BUTTON);
  DisableCommands();
  EXPECT_FALSE(ScanButtonEnabled());
  EXPECT_FALSE(IsWindowEnabled(scan));
  for (UINT id : items) EXPECT_TRUE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_FALSE(SendMessageW(g_shell.menuBar, TB_ISBUTTONENABLED, IDM_SCAN, 0));
  EXPECT_FALSE(GetMenuState(menu, IDM_SETTINGS, MF_BYCOMMAND) & MF_GRAYED) << "other items stay";
  Send(WM_USER + 4, 0, 0);
  EXPECT_TRUE(ScanButtonEnabled());
  EXPECT_TRUE(IsWindowEnabled(scan));
  // GetMenuState gives -1 for a missing item, which has MF_GRAYED set, so this check also proves
  // that the items exist.
  for (UINT id : items) EXPECT_FALSE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_TRUE(SendMessageW(g_shell.menuBar, TB_ISBUTTONENABLED, IDM_SCAN, 0));
}

// The main screen's versions and client id are those of "Update.ini" and
// "Public.ini", read at start and again when Communication's result comes.
TEST_F(MainWindowTest, VersionTextsComeFromTheInformationFiles) {
  halvex::UpdateInfo update;
  update.target_definition_version = u"2008013101";
  update.local_module_version = u"2500300000";
  halvex::PublicInfo identity;
  identity.client_id = u"HX-1234";
  ASSERT_TRUE(halvex::WriteProgramInfoFile(update));
  ASSERT_TRUE(halvex::WriteProgramInfoFile(identity));
  Start(ConfigImage{});
  EXPECT_EQ(std::wstring(g_shell.version), L"2008013101");
  // The digits 2500300000 are shown as 2, 5, 00 and 30 with dots between; the last four do not
  // appear.
  EXPECT_EQ(std::wstring(g_shell.programVersion), L"2.5.00.30");
  EXPECT_EQ(std::wstring(g_shell.clientId), L"HX-1234");
  update.target_definition_version = u"2008020101";
  ASSERT_TRUE(halvex::WriteProgramInfoFile(update));
  Send(WM_USER + 5, 1, 0);
  EXPECT_EQ(std::wstring(g_shell.version), L"2008020101") << "read again after the update";
  // With both files gone, WM_USER + 4 makes the shell read again and fall back to defaults; the
  // deletion also keeps these values out of later tests.
  DeleteProgramFile(L"HalvexConfig\\Update.ini");
  DeleteProgramFile(L"HalvexConfig\\Public.ini");
  Send(WM_USER + 4, 0, 0);
  EXPECT_EQ(std::wstring(g_shell.version), L"2007121201") << "without the file, its default";
  EXPECT_EQ(std::wstring(g_shell.clientId), L"0");
}

// How many stand-in Communication processes run (they wait until ended).
int CommunicationsRunning() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  int running = 0;
  PROCESSENTRY32W entry = {};
  // Process32FirstW fails unless dwSize is set first.
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry))
    running += lstrcmpiW(entry.szExeFile, L"Communication.exe") == 0;
  CloseHandle(snapshot);
  return running;
}

// Everything that starts an update stays disabled from the start-up "Yes"
// (before the main screen exists) until Communication's result arrives; a
// command that gets through all the same starts nothing.
TEST_F(MainWindowTest, NothingStartsASecondCommunicationUntilTheResultArrives) {
  const std::wstring stand_in = ProgramFile(L"Communication.exe");
  ASSERT_TRUE(CopyFileW(AsWide(halvex::Utf8ToUtf16(testsupport::SelfPath()).c_str()), stand_in.c_str(), FALSE));
  TerminateProcessesNamed(L"Communication.exe");
  ConfigImage config;
  config.word0 = kFirstRunBit;
  Start(config, IDYES);
  ASSERT_EQ(CommunicationsRunning(), 1) << "the start-up Yes started Communication";

  HWND scan = GetDlgItem(g_shell.mainScreen, IDC_SCAN_BUTTON);
  HWND update = GetDlgItem(g_shell.mainScreen, IDC_UPDATE_BUTTON);
  HMENU menu = RightMenu(g_shell.menuBar);
  ASSERT_NE(menu, nullptr);
  const UINT items[] = {IDM_SCAN, IDM_UPDATE, IDM_FEEDBACK, IDM_RECOMMEND};
  EXPECT_FALSE(ScanButtonEnabled());
  EXPECT_FALSE(IsWindowEnabled(scan));
  EXPECT_FALSE(IsWindowEnabled(update)) << "button 1004";
  for (UINT id : items) EXPECT_TRUE(GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) << id;
  EXPECT_FALSE(SendMessageW(g_shell.menuBar, TB_ISBUTTONENABLED, IDM_SCAN, 0));

  // Sent straight to the windows, these reach the command handlers although the menu items and the
  // button are disabled, so the handlers themselves have to refuse.
  Command(IDM_UPDATE);
  SendMessageW(g_shell.mainScreen, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_BUTTON, 0), 0);
  Command(IDM_FEEDBACK);
  EXPECT_EQ(CommunicationsRunning(), 1) << "no second Communication";

  Send(WM_USER + 6, 0, 0);  // the update failed
  EXPECT_TRUE(IsWindowEnabled(update));
  EXPECT_TRUE(IsWindowEnabled(scan));
  SendMessageW(g_shell.mainScreen, WM_COMMAND, MAKEWPARAM(IDC_UPDATE_BUTTON, 0), 0);
  EXPECT_EQ(CommunicationsRunning(), 2) << "the button works again once the result came";
  EXPECT_FALSE(IsWindowEnabled(update));
  // A running program's file cannot be deleted, so the processes are ended before DeleteFileW.
  TerminateProcessesNamed(L"Communication.exe");
  Send(WM_USER + 4, 0, 0);
  DeleteFileW(stand_in.c_str());
}

TEST_F(MainWindowTest, ReplaceMenuItemSwapsAnItemInPlace) {
  Start(ConfigImage{});
  HMENU menu = RightMenu(g_shell.menuBar);
  ASSERT_NE(menu, nullptr);
  const int count = GetMenuItemCount(menu);
  int position = -1;
  for (int i = 0; i < count; ++i)
    if (GetMenuItemID(menu, i) == IDM_LOG) position = i;
  ASSERT_GE(position, 0);
  ReplaceMenuItem(g_shell.menuBar, IDM_LOG, 45000, L"Swapped");
  // The same count and the new id at the old position together rule out an insert, an append or a
  // removal.
  EXPECT_EQ(GetMenuItemCount(menu), count);
  EXPECT_EQ(GetMenuItemID(menu, position), 45000u);
  EXPECT_EQ(GetMenuState(menu, IDM_LOG, MF_BYCOMMAND), static_cast<UINT>(-1)) << "old item gone";
}

TEST_F(MainWindowTest, ExitWithCancelKeepsRunningAndWithOkLogsExit) {
  Start(ConfigImage{});
  {
    BoxAnswerer cancel(IDCANCEL);
    Command(IDM_EXIT);
    ASSERT_EQ(cancel.Seen().size(), 1u);
    EXPECT_EQ(cancel.Seen()[0].caption, L"Exit");
  }
  EXPECT_NE(shell_->window(), nullptr);
  EXPECT_EQ(NewestLogRecords(1).at(0), "101 Start program");
  BoxAnswerer ok(IDOK);
  Command(IDM_EXIT);
  EXPECT_EQ(ok.Seen().size(), 1u);
  EXPECT_EQ(shell_->window(), nullptr) << "the main window is gone";
  EXPECT_EQ(g_shell.mainScreen, nullptr);
  EXPECT_EQ(g_shell.resources, nullptr);
  EXPECT_EQ(NewestLogRecords(1).at(0), "102 Exit program");
  MSG quit;
  // Taking WM_QUIT out of the queue matters beyond the check: left there, it could end the message
  // loop of a later test in this thread. Its wParam is the exit code.
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(quit.wParam, 0u);
}

TEST_F(MainWindowTest, QuitRequestAndCloseShutDownAndMayRunTwice) {
  ConfigImage config;
  config.word0 = kProtectionBit;
  Start(config);
  EXPECT_TRUE(g_shell.trayIconAdded);
  Send(WM_APP + 1);
  EXPECT_EQ(shell_->window(), nullptr);
  EXPECT_FALSE(g_shell.trayIconAdded);
  EXPECT_EQ(g_shell.protectionOnIcon, nullptr);
  EXPECT_EQ(g_shell.backgroundBrush, nullptr);
  RunShutdownSequence();  // a second run finds nothing left to release
  EXPECT_EQ(g_shell.mainWindow, nullptr);
}

TEST_F(MainWindowTest, TrayExitQuitsWithoutConfirmationOrLog) {
  Start(ConfigImage{});
  // Present although no box is expected: an unexpected one would be answered and recorded, and not
  // block the test.
  BoxAnswerer answerer(IDOK);
  Command(IDM_TRAY_EXIT);
  EXPECT_FALSE(g_shell.trayIconAdded);
  MSG quit;
  EXPECT_TRUE(PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_TRUE(answerer.Seen().empty());
  EXPECT_EQ(NewestLogRecords(1).at(0), "101 Start program");
}

}  // namespace
}  // namespace shelltest
