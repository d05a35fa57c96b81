// The settings dialog driven as the user drives it: opened by its commands,
// pages shown through the sheet, controls changed, then saved from the
// soft keys or confirmed through the sheet. What each save leaves in
// "Config.dat", "HXConfig.dat", the Startup folder, the monitor, the tray
// and the event log.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/log/write_log.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/settings_dialog/settings_dialog.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/shortcuts.h"
#include "platform/connmgr/connmgr.h"
#include "platform/connmgr/tests/connmgr_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace shelltest {
namespace {

// kUnassignedBit is set by the tests to show that a save keeps bits of the word that are no
// page's.
constexpr uint16_t kPowerOnBit = 1u << 15;
constexpr uint16_t kUnassignedBit = 1u << 12;

std::wstring StartupShortcut() {
  wchar_t folder[MAX_PATH] = L"";
  // TRUE creates the Startup folder when it is missing. PlaceStartupShortcut passes FALSE and does
  // not, so the call in SetUp also makes sure that the folder is there.
  SHGetSpecialFolderPath(nullptr, folder, CSIDL_STARTUP, TRUE);
  return std::wstring(folder) + L"\\Halvex Anti-Virus.lnk";
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A file that cannot be opened gives an empty string, so two missing files would compare equal;
// check that the file exists before comparing.
std::string FileBytes(const std::wstring& path) {
  std::string bytes;
  FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) return bytes;
  char buffer[1024];
  size_t got = 0;
  while ((got = fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, got);
  fclose(file);
  return bytes;
}

// Each test writes its own settings file and starts a shell with Start, then works through window
// messages: commands to the shell or a page, page changes to the sheet, and selections to the
// controls. The dialog object itself is only asked for its state.
class SettingsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DeleteProgramFile(L"HalvexDB.cdb");
    DeleteProgramFile(L"HXConfig.dat");
    DeleteFileW(StartupShortcut().c_str());
  }
  // Also runs when an ASSERT has ended the test early, so a shortcut left in the Startup folder
  // does not reach the next test.
  void TearDown() override {
    shell_.reset();
    DeleteFileW(StartupShortcut().c_str());
  }
  // The settings file has to be written first, because the shell reads it while starting. The
  // answerer lives until the end of this function and so covers the start only.
  void Start(const ConfigImage& config) {
    ASSERT_TRUE(WriteConfig(config));
    BoxAnswerer answerer(IDNO);
    shell_.reset(new RunningShell());
    ASSERT_TRUE(shell_->started());
  }
  // SendMessageW returns after the command has been handled, so a test can check the outcome on
  // its next line.
  void Command(HWND to, UINT id) { SendMessageW(to, WM_COMMAND, MAKEWPARAM(id, 0), 0); }
  CSettingsDialog& Dialog() { return TheSettingsDialog(); }
  // An ASSERT in a helper leaves the helper and not the test, so the test goes on with its failure
  // recorded.
  void Open(UINT command = IDM_SETTINGS) {
    Command(shell_->window(), command);
    ASSERT_NE(Dialog().window(), nullptr);
    ASSERT_NE(Dialog().sheet(), nullptr);
  }
  // Activating a page makes it notify the dialog, which is how its window becomes known; null
  // means that the page has not reported.
  HWND Show(SettingsPage which) {
    SendMessageW(Dialog().sheet(), PSM_SETCURSEL, which, 0);
    return Dialog().page(which);
  }
  // Setting the selection by message sends no change notification to the page. The save does not
  // need one, as it reads the combo itself.
  void Select(SettingsPage which, UINT combo, int index) {
    HWND page = Show(which);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(SendDlgItemMessageW(page, combo, CB_SETCURSEL, index, 0), CB_ERR) << "combo " << combo;
  }
  void Check(UINT box, bool on) {
    HWND page = Show(kProtectionPage);
    ASSERT_NE(page, nullptr);
    SendDlgItemMessageW(page, box, BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
  }
  // The save soft key: the menu bar sends its command to the page it was
  // made for.
  void SaveFromSoftKey() {
    // The page in front may differ from the one changed last by a test; Save goes through all
    // pages that have a window, whichever of them passes the command on.
    HWND page = reinterpret_cast<HWND>(SendMessageW(Dialog().sheet(), PSM_GETCURRENTPAGEHWND, 0, 0));
    ASSERT_NE(page, nullptr);
    Command(page, IDM_SETTINGS_SAVE);
    EXPECT_EQ(Dialog().window(), nullptr);
  }
  std::string Config() {
    std::string bytes;
    EXPECT_TRUE(ReadConfigBytes(&bytes));
    return bytes;
  }

  std::unique_ptr<RunningShell> shell_;
};

TEST_F(SettingsDialogTest, BothCommandsOpenTheSheetOverTheMainScreenAndCloseGoesBack) {
  Start(ConfigImage());
  // The whole file is compared at the end, so a change in any byte would show.
  const std::string before = Config();
  // The second turn also checks that the state starts afresh: the first one leaves two pages
  // counted, and the count has to be back at 1.
  for (UINT command : {IDC_SETTINGS_BUTTON, IDM_SETTINGS}) {
    SCOPED_TRACE(command);
    Open(command);
    EXPECT_TRUE(IsWindowVisible(Dialog().window()));
    EXPECT_FALSE(IsWindowVisible(g_shell.mainScreen));
    HWND tabs = reinterpret_cast<HWND>(SendMessageW(Dialog().sheet(), PSM_GETTABCONTROL, 0, 0));
    EXPECT_EQ(TabCtrl_GetItemCount(tabs), kSettingsPageCount);
    EXPECT_NE(Dialog().page(kScanPage), nullptr) << "the first page is shown at once";
    // A page gets its window only when it is first shown, and that is what keeps a page not looked
    // at out of a save.
    EXPECT_EQ(Dialog().page(kProtectionPage), nullptr);
    EXPECT_EQ(Dialog().shownCount(), 1);
    ASSERT_NE(g_shell.menuBar, nullptr) << "the page's soft keys";
    RECT sheet = {};
    GetWindowRect(Dialog().sheet(), &sheet);
    RECT dialog = {};
    GetWindowRect(Dialog().window(), &dialog);
    EXPECT_EQ(sheet.top - dialog.top, GetSystemMetrics(SM_CYCAPTION));
    EXPECT_LE(sheet.bottom, dialog.bottom) << "the tabs stay on the dialog";
    EXPECT_EQ(sheet.right - sheet.left, dialog.right - dialog.left);

    Show(kLogPage);
    EXPECT_EQ(Dialog().shownCount(), 2);
    Show(kScanPage);
    EXPECT_EQ(Dialog().shownCount(), 2) << "a page counts once";

    // The scanning page is in front here, so this also shows that a hidden page still passes its
    // commands on.
    Command(Dialog().page(kLogPage), IDM_SETTINGS_CLOSE);
    EXPECT_EQ(Dialog().window(), nullptr);
    EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
    EXPECT_NE(g_shell.menuBar, nullptr) << "the main screen's soft keys are back";
  }
  EXPECT_EQ(Config(), before) << "closing saves nothing";
}

TEST_F(SettingsDialogTest, TheInputPanelGoesDownBeforeTheDialogOpens) {
  Start(ConfigImage());
  ASSERT_TRUE(SHSipPreference(shell_->window(), SIP_UP));
  SIPINFO sip = {};
  sip.cbSize = sizeof sip;
  ASSERT_TRUE(SipGetInfo(&sip));
  // Makes sure that the panel really is up; otherwise the last check would pass without the dialog
  // doing anything.
  ASSERT_TRUE(sip.fdwFlags & SIPF_ON);
  Open();
  ASSERT_TRUE(SipGetInfo(&sip));
  EXPECT_FALSE(sip.fdwFlags & SIPF_ON);
}

// Every option field holds an index outside its list: a page that is saved
// writes its fields (the first choice, as shown), one never shown keeps
// them as they were.
TEST_F(SettingsDialogTest, OnlyShownPagesAreRewritten) {
  ConfigImage config;
  // The digits 0x0333 put 3 into three fields of two bits each, beyond the end of their lists of
  // two. The combos then show entry 0, and saving writes 0.
  config.word0 = 0x0333 | kUnassignedBit;
  config.word1 = 0xF365;
  config.scanTime = {5, 16, 1, 1, 2008};
  config.updateTime = {5, 17, 1, 1, 2008};
  struct Case {
    const char* name;
    SettingsPage shownToo;
    uint16_t word0;
    uint16_t word1;
  };
  // The scanning page is shown on opening, so its fields are rewritten in each case: bits 0 and 1
  // of word0, and bits 8, 9, 14 and 15 of word1, which takes 0xF365 to 0x3065. Protection also
  // clears 0x0330 in word0, and the log page bits 12 and 13 of word1, which leaves 0x0065.
  const Case cases[] = {
      {"scanning only", kScanPage, 0x0330 | kUnassignedBit, 0x3065},
      {"and protection", kProtectionPage, 0x0000 | kUnassignedBit, 0x3065},
      {"and schedule", kSchedulePage, 0x0330 | kUnassignedBit, 0x3065},
      {"and log", kLogPage, 0x0330 | kUnassignedBit, 0x0065},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(config);
    const std::string before = Config();
    Open();
    Show(c.shownToo);
    SaveFromSoftKey();
    const std::string after = Config();
    EXPECT_EQ(ConfigWord(after, 0), c.word0);
    EXPECT_EQ(ConfigWord(after, 2), c.word1);
    // The two words lie at 0 and 2 and the times at 4 and 14. Each time takes 10 bytes, so the
    // rest of the file compared below starts at 24.
    const ScheduleTime scan = ConfigTime(after, 4), update = ConfigTime(after, 14);
    EXPECT_EQ(scan.year, 2008);
    EXPECT_EQ(update.year, 2008);
    EXPECT_EQ(update.hour, 17);
    EXPECT_EQ(after.substr(24), before.substr(24)) << "the due time and the last-scan text are no page's";
    const auto records = NewestLogRecords(1);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0], "106 Change settings");
    // Ends this case's shell before the next Start writes a new settings file.
    shell_.reset();
  }
}

// Each page changed to its second (or third) choices: exactly its bits of
// the settings words change, to those choices.
TEST_F(SettingsDialogTest, EveryPageSavesExactlyItsOwnBits) {
  // One selection: the entry at this index in this combo of this page.
  struct Change {
    SettingsPage page;
    UINT combo;
    int index;
  };
  struct Case {
    const char* name;
    Change changes[3];
    int count;
    uint16_t word0;
    uint16_t word1;
  };
  // Scanning sets 0x0001 in word0, and its other two choices give 0x0100 + 0x4000 = 0x4100 in
  // word1. The monitor's two give 0x0010 + 0x0100 = 0x0110. Log size index 2 sits at bit 12: 2 <<
  // 12 = 0x2000.
  const Case cases[] = {
      {"scanning", {{kScanPage, IDC_SCAN_FILE_TYPES, 1}, {kScanPage, IDC_SCAN_HANDLING, 1}, {kScanPage, IDC_ARCHIVES, 1}},
       3, 0x0001 | kUnassignedBit, 0x4100},
      {"protection", {{kProtectionPage, IDC_MONITOR_FILE_TYPES, 1}, {kProtectionPage, IDC_MONITOR_HANDLING, 1}},
       2, 0x0110 | kUnassignedBit, 0x0000},
      {"log", {{kLogPage, IDC_LOG_SIZE, 2}}, 1, 0x0000 | kUnassignedBit, 0x2000},
  };
  ConfigImage config;
  // With every option field at 0, a bit found in the result comes from the selections of the case
  // or is the unassigned one.
  config.word0 = kUnassignedBit;
  config.scanTime = {5, 16, 1, 1, 2008};
  config.updateTime = {5, 17, 1, 1, 2008};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(config);
    Open();
    for (int i = 0; i < c.count; ++i) Select(c.changes[i].page, c.changes[i].combo, c.changes[i].index);
    SaveFromSoftKey();
    const std::string after = Config();
    EXPECT_EQ(ConfigWord(after, 0), c.word0);
    EXPECT_EQ(ConfigWord(after, 2), c.word1);
    EXPECT_EQ(ConfigTime(after, 4).year, 2008);
    EXPECT_EQ(ConfigTime(after, 14).year, 2008);
    shell_.reset();
  }
}

TEST_F(SettingsDialogTest, ProtectionAndStartAtPowerOnAreAppliedAtOnce) {
  const std::wstring program_shortcut = ProgramFile(L"Halvex Anti-Virus.lnk");
  // PlaceStartupShortcut only copies, so the program folder needs a shortcut to copy from.
  ASSERT_TRUE(SHCreateShortcut(program_shortcut.c_str(), L"\"\\Program Files\\Halvex\\Anti-Virus\\HalvexPPC.exe\""));
  Start(ConfigImage());
  // Kept to compare with later: the icon has to change with protection on and be this one again
  // after it is switched off.
  HICON off_icon = g_shell.trayIcon.hIcon;
  ASSERT_FALSE(MonitorIsOn());

  Open();
  Check(IDC_PROTECTION_CHECK, true);
  Check(IDC_POWER_ON_CHECK, true);
  SaveFromSoftKey();
  // The whole word is compared: the page's two combos stay at entry 0 and add no bits.
  EXPECT_EQ(ConfigWord(Config(), 0), kProtectionBit | kPowerOnBit);
  EXPECT_TRUE(g_shell.protection);
  EXPECT_TRUE(MonitorIsOn());
  EXPECT_NE(g_shell.trayIcon.hIcon, off_icon);
  EXPECT_EQ(GetMenuState(g_shell.trayPopup, IDM_TRAY_PROTECTION, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  ASSERT_TRUE(Exists(StartupShortcut()));
  // The existence check just above matters, since FileBytes gives an empty string for a missing
  // file.
  EXPECT_EQ(FileBytes(StartupShortcut()), FileBytes(program_shortcut)) << "copied from the program folder";
  HICON on_icon = g_shell.trayIcon.hIcon;

  // Again with protection on: the monitor is registered again, the icon
  // stays, the shortcut that is there stays.
  Open();
  Show(kProtectionPage);
  SaveFromSoftKey();
  EXPECT_TRUE(MonitorIsOn());
  EXPECT_EQ(g_shell.trayIcon.hIcon, on_icon);
  EXPECT_TRUE(Exists(StartupShortcut()));

  // The way back: both boxes off must undo the monitor, the icon, the menu check and the shortcut.
  Open();
  Check(IDC_PROTECTION_CHECK, false);
  Check(IDC_POWER_ON_CHECK, false);
  SaveFromSoftKey();
  EXPECT_EQ(ConfigWord(Config(), 0), 0);
  EXPECT_FALSE(g_shell.protection);
  EXPECT_FALSE(MonitorIsOn());
  EXPECT_EQ(g_shell.trayIcon.hIcon, off_icon);
  EXPECT_EQ(GetMenuState(g_shell.trayPopup, IDM_TRAY_PROTECTION, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_FALSE(Exists(StartupShortcut())) << "the Startup folder's shortcut is deleted";
  EXPECT_TRUE(Exists(program_shortcut));
  // TearDown removes only the copy in the Startup folder, so the original is deleted here.
  DeleteFileW(program_shortcut.c_str());
}

TEST_F(SettingsDialogTest, WithoutASettingsFileTheChoicesStillTakeEffect) {
  Start(ConfigImage());
  // Deleted after the start, so the shell is running with loaded settings when the file
  // disappears.
  DeleteProgramFile(L"Config.dat");
  Open();
  Check(IDC_PROTECTION_CHECK, true);
  Select(kLogPage, IDC_LOG_SIZE, 1);
  SaveFromSoftKey();
  EXPECT_TRUE(g_shell.protection);
  EXPECT_TRUE(MonitorIsOn());
  EXPECT_EQ(g_settings.protection, 1u);
  EXPECT_EQ(g_settings.logSize, 1u);
  // Index 1 of the log sizes is 100 items, and the limit changes although nothing could be
  // written.
  EXPECT_EQ(EventLog().GetLimit(), 100u);
  EXPECT_FALSE(Exists(ProgramFile(L"Config.dat"))) << "the file is never made";
}

TEST_F(SettingsDialogTest, OpeningAgainReplacesTheOpenDialogAndItsSoftKeys) {
  Start(ConfigImage());
  Open();
  HWND first = Dialog().window();
  // Open discards a dialog that is still open, so the old window must be gone and the count must
  // start again at 1.
  Open();
  EXPECT_FALSE(IsWindow(first));
  ASSERT_NE(g_shell.menuBar, nullptr);
  // The handle alone proves little, as it could still name the old page's destroyed bar; IsWindow
  // shows that the new page has made its own.
  EXPECT_TRUE(IsWindow(g_shell.menuBar));
  EXPECT_EQ(Dialog().shownCount(), 1);
  SaveFromSoftKey();
  EXPECT_TRUE(IsWindow(g_shell.menuBar)) << "the main screen's soft keys";
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
}

TEST_F(SettingsDialogTest, ProtectionPageShowsTheStoredFlags) {
  ConfigImage config;
  // 0x0110 sets both monitor combos to index 1, their second entry.
  config.word0 = kProtectionBit | kPowerOnBit | 0x0110;
  Start(config);
  Open();
  HWND page = Show(kProtectionPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_PROTECTION_CHECK, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_POWER_ON_CHECK, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_MONITOR_FILE_TYPES, CB_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_MONITOR_HANDLING, CB_GETCURSEL, 0, 0), 1);
  wchar_t text[64] = L"";
  // Reads entry 0, not the selected one: this list starts with all files, unlike the one on the
  // scanning page.
  SendDlgItemMessageW(page, IDC_MONITOR_FILE_TYPES, CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(std::wstring(text), L"All Files");
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_MONITOR_HANDLING, CB_GETCOUNT, 0, 0), 2);
}

TEST_F(SettingsDialogTest, ASmallerLogSizeTrimsTheLogAtOnce) {
  ConfigImage config;
  config.word1 = 2u << 12;  // 200 items
  Start(config);
  // 80 records fit under the stored limit of 200 but exceed the 50 chosen below, so the save has
  // to drop some.
  for (int i = 0; i < 80; ++i) WriteLog(101, u"Start program");
  ASSERT_GE(EventLog().GetCount(), 80u);
  Open();
  Select(kLogPage, IDC_LOG_SIZE, 0);
  SaveFromSoftKey();
  EXPECT_EQ(EventLog().GetCount(), 50u);
  EXPECT_EQ(EventLog().GetLimit(), 50u);
  // 50 items is index 0, so the bits that held 2 are cleared and the word is 0.
  EXPECT_EQ(ConfigWord(Config(), 2), 0);
}

// Adds registered networks to the fixture. Destinations alone are not connections, so a test that
// wants entries in the list adds them itself before Start. The registry is a member and outlives
// the shell, which the base TearDown ends.
class SettingsConnectionsTest : public SettingsDialogTest {
 protected:
  void SetUp() override {
    SettingsDialogTest::SetUp();
    ASSERT_TRUE(registry_.ok());
    registry_.AddDestination(L"The Internet", IID_DestNetInternet);
    registry_.AddDestination(L"WAP Network", IID_DestNetWAP);
  }
  connmgr_testing::ConnMgrRegistry registry_;
};

TEST_F(SettingsConnectionsTest, NoConnectionsLeaveTheListEmptyAndTheChoiceFileUntouched) {
  Start(ConfigImage());
  Open();
  HWND page = Show(kLogPage);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_CONNECTION, CB_GETCOUNT, 0, 0), 0);
  EXPECT_TRUE(Dialog().connections().empty());
  SaveFromSoftKey();
  // With an empty list SaveLogPage returns before it stores a choice, so no file is made.
  EXPECT_FALSE(Exists(ProgramFile(L"HXConfig.dat")));
}

TEST_F(SettingsConnectionsTest, TheSelectedConnectionBecomesTheChoice) {
  connmgr_testing::ConnectionSpec internet;
  internet.description = L"GPRS Internet";
  internet.destination = IID_DestNetInternet;
  registry_.AddConnection(internet);
  connmgr_testing::ConnectionSpec wap;
  wap.description = L"GPRS WAP";
  wap.destination = IID_DestNetWAP;
  registry_.AddConnection(wap);
  DeleteProgramFile(L"HXConfig.dat");
  Start(ConfigImage());
  ConnectionEntry current;
  // Waits for start-up to store its choice, for at most 10000 / 50 = 200 rounds of 50 ms. Messages
  // are pumped meanwhile so that the shell can go on working.
  for (int waited = 0; waited < 10000 && !Exists(ProgramFile(L"HXConfig.dat")); waited += 50) PumpMessages(50);
  ASSERT_TRUE(GetCurrentConnectionChoice(&current)) << "start-up chose the first";
  EXPECT_EQ(halvex::Utf16ToUtf8(current.name), "GPRS Internet");

  Open();
  HWND page = Show(kLogPage);
  ASSERT_NE(page, nullptr);
  ASSERT_EQ(SendDlgItemMessageW(page, IDC_CONNECTION, CB_GETCOUNT, 0, 0), 2);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_CONNECTION, CB_GETCURSEL, 0, 0), 0) << "the current choice";
  wchar_t name[64] = L"";
  SendDlgItemMessageW(page, IDC_CONNECTION, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(name));
  EXPECT_EQ(std::wstring(name), L"GPRS WAP");
  // Index 1 is the WAP entry, as the combo and the dialog's list have the same order.
  SendDlgItemMessageW(page, IDC_CONNECTION, CB_SETCURSEL, 1, 0);
  SaveFromSoftKey();
  ConnectionEntry stored;
  // Checks the stored choice first and the one reported as current after it, as the save must
  // change both.
  ASSERT_TRUE(ReadConnectionChoice(&stored));
  EXPECT_EQ(halvex::Utf16ToUtf8(stored.name), "GPRS WAP");
  EXPECT_EQ(std::memcmp(stored.destination, &IID_DestNetWAP, sizeof(GUID)), 0);
  ASSERT_TRUE(GetCurrentConnectionChoice(&current));
  EXPECT_EQ(halvex::Utf16ToUtf8(current.name), "GPRS WAP");

  Open();
  page = Show(kLogPage);
  EXPECT_EQ(SendDlgItemMessageW(page, IDC_CONNECTION, CB_GETCURSEL, 0, 0), 1) << "reopened on the new choice";
  Command(page, IDM_SETTINGS_CLOSE);
  // This close saves nothing, so the list is freed by Discard and its Reset, not by SaveLogPage.
  EXPECT_TRUE(Dialog().connections().empty()) << "the list is freed when the dialog closes";
}

// The sheet's own confirmation: PSN_APPLY to every shown page saves it;
// the last one logs the change and closes the dialog.
TEST_F(SettingsDialogTest, TheSheetsConfirmationSavesTheShownPagesAndCloses) {
  ConfigImage config;
  config.word0 = kUnassignedBit;
  Start(config);
  Open();
  Select(kScanPage, IDC_SCAN_FILE_TYPES, 1);
  Select(kLogPage, IDC_LOG_SIZE, 1);
  EXPECT_EQ(Dialog().shownCount(), 2);
  // Pressing the sheet's OK button makes the sheet send PSN_APPLY to its pages, a way of saving
  // that does not pass through Save.
  SendMessageW(Dialog().sheet(), PSM_PRESSBUTTON, PSBTN_OK, 0);
  EXPECT_EQ(Dialog().window(), nullptr);
  EXPECT_TRUE(IsWindowVisible(g_shell.mainScreen));
  const std::string after = Config();
  EXPECT_EQ(ConfigWord(after, 0), 0x0001 | kUnassignedBit);
  // Log size index 1 at bit 12 gives 0x1000. Together with the scan bit above it shows that both
  // pages were saved before the dialog closed.
  EXPECT_EQ(ConfigWord(after, 2), 1u << 12);
  const auto records = NewestLogRecords(2);
  // Two records are read because the second one shows whether each page logged the change for
  // itself.
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0], "106 Change settings");
  EXPECT_NE(records[1], "106 Change settings") << "logged once";
}

TEST_F(SettingsDialogTest, ReopeningStartsFromTheStoredValues) {
  Start(ConfigImage());
  Open();
  Select(kScanPage, IDC_ARCHIVES, 1);
  // The first round closes without saving, so the selection must be forgotten; the second makes
  // the same selection, saves it and has to find it again.
  Command(Dialog().page(kScanPage), IDM_SETTINGS_CLOSE);
  Open();
  EXPECT_EQ(SendDlgItemMessageW(Dialog().page(kScanPage), IDC_ARCHIVES, CB_GETCURSEL, 0, 0), 0);
  Select(kScanPage, IDC_ARCHIVES, 1);
  SaveFromSoftKey();
  Open();
  EXPECT_EQ(SendDlgItemMessageW(Dialog().page(kScanPage), IDC_ARCHIVES, CB_GETCURSEL, 0, 0), 1);
}

}  // namespace
}  // namespace shelltest
