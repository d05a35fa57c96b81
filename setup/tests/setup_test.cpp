// The setup hooks in this process: dialogs answered from a second thread,
// shortcuts, the launcher copy, the partner file and the removal steps
// checked in the device's file system and registry.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/aygshell/shortcuts.h"
#include "setup/delete_tree.h"
#include "setup/dialogs.h"
#include "setup/hooks.h"
#include "setup/processes.h"
#include "setup/setup_state.h"
#include "setup_dialog_driver.h"
#include "testsupport/test_support.h"

namespace {

using halvex::setup::kAgreementTitle;
using halvex::setup::kReasonTitle;
using setuptest::ClickBox;
using setuptest::Driver;
using setuptest::PostCommandTo;

const wchar_t kProductKey[] = L"Software\\Halvex\\Anti-Virus";
const wchar_t kMainFolder[] = L"\\Program Files\\Halvex\\Anti-Virus";
const wchar_t kCardFolder[] = L"\\Storage Card\\Program Files\\Halvex\\Anti-Virus";
const wchar_t kProgramMenu[] = L"\\Windows\\Start Menu\\Programs";
const wchar_t kStartMenu[] = L"\\Windows\\Start Menu";
const wchar_t kStartupShortcut[] = L"\\Windows\\StartUp\\Halvex Anti-Virus.lnk";
const wchar_t kLauncherCopy[] = L"\\Windows\\Cardwake.exe";

// Turns a Unix path into one on drive Z:, so "/a/b.exe" becomes "Z:\a\b.exe". Characters are
// widened one byte at a time, which suits ASCII paths only.
std::wstring BuiltFile(const char* unix_path) {
  std::wstring path = L"Z:";
  for (const char* p = unix_path; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A missing file gives "<missing>", so that it differs from an empty one. At most 4096 bytes are
// read.
std::string ReadBytes(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "<missing>";
  char buffer[4096];
  DWORD read = 0;
  ReadFile(file, buffer, sizeof buffer, &read, nullptr);
  CloseHandle(file);
  return std::string(buffer, read);
}

// The folder must exist already. A failed assertion leaves only this helper; the calling test goes
// on.
void WriteBytes(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
}

std::wstring ShortcutTarget(const std::wstring& link) {
  wchar_t target[MAX_PATH] = L"";
  return SHGetShortcutTarget(link.c_str(), target, MAX_PATH) ? target : L"<none>";
}

std::wstring RegText(const wchar_t* name) {
  wchar_t value[260] = L"";
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, kProductKey, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return L"<none>";
  return value;
}

// Creates each level in turn, since CreateDirectoryW makes only the last one. For "\a\b" the first
// separator is skipped because partial is still empty, the second creates "\a", and the call after
// the loop creates "\a\b". Levels that exist already just fail, and the result is ignored.
void MakeFolders(const std::wstring& path) {
  std::wstring partial;
  for (wchar_t c : path) {
    if (c == L'\\' && !partial.empty()) CreateDirectoryW(partial.c_str(), nullptr);
    partial += c;
  }
  CreateDirectoryW(partial.c_str(), nullptr);
}

// A stand-in HalvexPPC main window on the test's thread that records the
// quit request, and what of the program folder was still there then.
struct QuitWitness {
  // The members are static because the window procedure receives no pointer to the test. A null
  // received means that nobody is recording.
  static std::vector<UINT>* received;
  static bool data_present_at_quit;
  static std::wstring folder;
};
std::vector<UINT>* QuitWitness::received = nullptr;
bool QuitWitness::data_present_at_quit = false;
std::wstring QuitWitness::folder;

LRESULT CALLBACK StandInProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == 0x8001 && QuitWitness::received) {
    QuitWitness::received->push_back(message);
    // Looked up while the quit request is being handled, so the answer shows the folder as it was
    // at that moment, not after the hook has finished.
    QuitWitness::data_present_at_quit = Exists(QuitWitness::folder + L"\\HalvexVirusDb\\a.scrt");
    DestroyWindow(window);
    return 0;
  }
  // For a window made as the messaging application, the default handling of WM_CLOSE destroys it,
  // which is what the closing test relies on.
  return DefWindowProcW(window, message, wparam, lparam);
}

// Registering a class name again fails, but the window is then created from the class already
// there. The window is never shown; FindWindowW finds it by class and title all the same.
HWND MakeWindow(const wchar_t* cls, const wchar_t* title) {
  WNDCLASSW wc = {};
  wc.lpfnWndProc = StandInProc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = cls;
  RegisterClassW(&wc);
  return CreateWindowW(cls, title, WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
}

// Gives each test a known start: no product key, the folders the hooks write into, and a launcher
// file on the card. The files and folders live outside the process, so what one test leaves behind
// would otherwise reach the next.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    // DllMain does not run for the test program, so the module is set by hand; the dialogs and
    // strings then come from the test's own resources.
    halvex::setup::SetModule(GetModuleHandleW(nullptr));
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    MakeFolders(kProgramMenu);
    MakeFolders(L"\\Windows\\StartUp");
    // The partner file is written without creating its folder, so HalvexConfig has to be there
    // under both install folders.
    for (const wchar_t* folder : {kMainFolder, kCardFolder}) MakeFolders(std::wstring(folder) + L"\\HalvexConfig");
    // Plain text is enough, as the launcher is only copied and its bytes compared.
    WriteBytes(std::wstring(kCardFolder) + L"\\Cardwake.exe", "the launcher");
  }
  void TearDown() override {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProductKey);
    for (const std::wstring& file :
         {std::wstring(kMainFolder) + L"\\Halvex Anti-Virus.lnk", std::wstring(kProgramMenu) + L"\\Halvex Anti-Virus.lnk",
          std::wstring(kStartupShortcut), std::wstring(kLauncherCopy)})
      DeleteFileW(file.c_str());
    // On the card the whole tree goes, shortcut and launcher included. In main memory only
    // HalvexConfig is deleted and the install folder itself stays.
    halvex::setup::DeleteTree(L"\\Storage Card\\Program Files");
    halvex::setup::DeleteTree(std::wstring(kMainFolder) + L"\\HalvexConfig");
  }

  // OpenProductKey only opens an existing key, so a test that wants shortcuts calls this before
  // InstallExit. MakeShortcuts takes the program menu's folder from WMProgramPath.
  void MakeProductKey() {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kProductKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (auto [name, value] : {std::pair{L"WMProgramPath", kProgramMenu}, std::pair{L"WMStartMenuPath", kStartMenu}})
      RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                     static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
  }

  // Install_Exit, answering its start question with No.
  void InstallExit(const wchar_t* folder) {
    bool asked = false;
    // The driver has to start first, because the hook blocks in its message box until someone
    // answers.
    Driver driver([&] { asked = ClickBox(L"Halvex tips", L"No"); });
    EXPECT_EQ(halvex::setup::InstallExit(nullptr, folder), codeINSTALL_EXIT_DONE);
    // Joining before asked is read makes sure that the other thread has finished writing it.
    driver.Join();
    EXPECT_TRUE(asked) << "the start question was asked";
  }
};

TEST_F(SetupTest, AgreementContinuesOnAgreeAndCancelsOnCancelOrClose) {
  struct Case {
    const char* what;
    UINT message;
    UINT command;
    codeINSTALL_INIT expected;
  } cases[] = {
      {"Agree", WM_COMMAND, 40001, codeINSTALL_INIT_CONTINUE},
      {"Cancel", WM_COMMAND, 40004, codeINSTALL_INIT_CANCEL},
      {"closed", WM_CLOSE, 0, codeINSTALL_INIT_CANCEL},
  };
  for (const Case& c : cases) {
    std::wstring text;
    RECT rect = {};
    // The lambda writes to locals declared before the driver. They are destroyed after it, and its
    // destructor joins, so the thread cannot outlive them.
    Driver driver([&] {
      HWND dialog = setuptest::WaitForDialog(kAgreementTitle);
      if (!dialog) return;
      // Text and position are read before the answer is posted, while the dialog still exists.
      text = setuptest::WindowText(GetDlgItem(dialog, 1001));
      GetWindowRect(dialog, &rect);
      PostMessageW(dialog, c.message, c.command, 0);
    });
    EXPECT_EQ(halvex::setup::InstallInit(nullptr, TRUE, FALSE, kMainFolder), c.expected) << c.what;
    driver.Join();
    // Only a lower limit is checked, so the wording may change as long as the long text arrives in
    // the control.
    EXPECT_GT(text.size(), 3000u) << c.what << ": the agreement text is in the edit";
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.top, GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYDLGFRAME));
  }
}

TEST_F(SetupTest, InstallInitClosesTheMessagingWindowFirst) {
  HWND messaging = MakeWindow(L"Inbox.MainWnd", L"Messaging");
  ASSERT_NE(messaging, nullptr);
  bool dialog_shown = false;
  // Starts as true, so the test fails if the dialog never appears and the check is not made.
  bool messaging_alive_when_asked = true;
  Driver driver([&] {
    dialog_shown = setuptest::WaitForDialog(kAgreementTitle) != nullptr;
    // Taken once the agreement is visible: a window gone by then was closed before the user was
    // asked.
    messaging_alive_when_asked = IsWindow(messaging);
    PostCommandTo(kAgreementTitle, 40004);
  });
  EXPECT_EQ(halvex::setup::InstallInit(nullptr, TRUE, FALSE, kMainFolder), codeINSTALL_INIT_CANCEL);
  driver.Join();
  EXPECT_TRUE(dialog_shown);
  EXPECT_FALSE(messaging_alive_when_asked);
}

// Inside the default folder the shortcuts name the program itself, in quotes because the path
// contains spaces, and no launcher copy is made.
TEST_F(SetupTest, InstallInMainMemoryPointsTheShortcutsAtTheProgram) {
  MakeProductKey();
  // Any letter case names the default folder.
  for (const wchar_t* folder : {kMainFolder, L"\\PROGRAM FILES\\halvex\\anti-virus"}) {
    InstallExit(folder);
    EXPECT_EQ(RegText(L"AppFullPath"), folder);
    const std::wstring program = L"\"" + std::wstring(folder) + L"\\HalvexPPC.exe\"";
    // The link is looked up under kMainFolder in both rounds; Windows file names ignore case, so
    // it is the same file. Its target keeps the spelling that was passed in.
    EXPECT_EQ(ShortcutTarget(std::wstring(kMainFolder) + L"\\Halvex Anti-Virus.lnk"), program);
    EXPECT_EQ(ShortcutTarget(std::wstring(kProgramMenu) + L"\\Halvex Anti-Virus.lnk"), program);
    EXPECT_EQ(ShortcutTarget(kStartupShortcut), program);
    EXPECT_FALSE(Exists(kLauncherCopy)) << "no launcher in main memory";
    EXPECT_EQ(ReadBytes(std::wstring(kMainFolder) + L"\\HalvexConfig\\HalvexPartner.ini"), "947");
  }
}

// Outside the default folder the links in the install folder, program menu and startup folder run
// the copied launcher, while AppFullPath and the partner file still belong to the card's folder.
TEST_F(SetupTest, InstallOnACardRunsTheLauncherFromMainMemory) {
  MakeProductKey();
  InstallExit(kCardFolder);
  EXPECT_EQ(RegText(L"AppFullPath"), kCardFolder);
  EXPECT_EQ(ReadBytes(kLauncherCopy), "the launcher");
  EXPECT_EQ(ShortcutTarget(std::wstring(kCardFolder) + L"\\Halvex Anti-Virus.lnk"), kLauncherCopy);
  EXPECT_EQ(ShortcutTarget(std::wstring(kProgramMenu) + L"\\Halvex Anti-Virus.lnk"), kLauncherCopy);
  EXPECT_EQ(ShortcutTarget(kStartupShortcut), kLauncherCopy);
  EXPECT_EQ(ReadBytes(std::wstring(kCardFolder) + L"\\HalvexConfig\\HalvexPartner.ini"), "947");
}

// Without a key InstallExit skips MakeShortcuts as a whole, but it goes on to the partner file and
// the start question.
TEST_F(SetupTest, WithoutTheProductKeyOnlyThePartnerFileIsWritten) {
  InstallExit(kMainFolder);
  EXPECT_EQ(RegText(L"AppFullPath"), L"<none>");
  EXPECT_FALSE(Exists(std::wstring(kMainFolder) + L"\\Halvex Anti-Virus.lnk"));
  EXPECT_FALSE(Exists(kStartupShortcut));
  EXPECT_EQ(ReadBytes(std::wstring(kMainFolder) + L"\\HalvexConfig\\HalvexPartner.ini"), "947");
}

TEST_F(SetupTest, InstallExitStopsTheMessagingApplication) {
  MakeProductKey();
  // Both choices end in tmail.exe, the name that StopProcess looks for.
  const std::wstring tmail = Exists(L"\\Windows\\tmail.exe") ? L"\\Windows\\tmail.exe" : BuiltFile(HALVEX_TMAIL_EXE);
  STARTUPINFOW startup = {sizeof startup};
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(tmail.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);
  // Waits up to 200 * 25 ms = 5 s for the main window, so that the program is really running
  // before the hook stops it.
  for (int i = 0; i < 200 && !FindWindowW(L"Inbox.MainWnd", L"Messaging"); ++i) Sleep(25);
  ASSERT_NE(halvex::setup::FindProcessId(L"tmail.exe"), 0u);
  InstallExit(kMainFolder);
  // The test's own handle keeps the process object alive after its end, so its exit code can still
  // be read.
  EXPECT_EQ(WaitForSingleObject(process.hProcess, 5000), WAIT_OBJECT_0);
  // Starts at 99, so that the 0 expected below, the code StopProcess ends a program with, must
  // come from the call.
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  EXPECT_EQ(code, 0u);
  CloseHandle(process.hProcess);
  EXPECT_EQ(halvex::setup::FindProcessId(L"tmail.exe"), 0u);
}

// Files lie at three depths, so the recursion has to empty each folder before it can remove it.
// The second call finds nothing to list, and its result is the failed folder removal.
TEST_F(SetupTest, DeleteTreeRemovesNestedFoldersAndFiles) {
  const std::wstring root = std::wstring(kMainFolder) + L"\\HalvexConfig\\tree";
  MakeFolders(root + L"\\a\\b");
  WriteBytes(root + L"\\one.txt", "1");
  WriteBytes(root + L"\\a\\two.txt", "2");
  WriteBytes(root + L"\\a\\b\\three.txt", "3");
  EXPECT_TRUE(halvex::setup::DeleteTree(root));
  EXPECT_FALSE(Exists(root));
  EXPECT_FALSE(halvex::setup::DeleteTree(root)) << "a missing folder is not removed";
}

// Starts from a finished installation in main memory and adds the data and the start menu link
// that the install hook does not create.
class RemovalTest : public SetupTest {
 protected:
  void SetUp() override {
    SetupTest::SetUp();
    MakeProductKey();
    InstallExit(kMainFolder);
    for (const wchar_t* sub : {L"\\HalvexVirusDb", L"\\SpecialKillerDir"}) MakeFolders(std::wstring(kMainFolder) + sub);
    WriteBytes(std::wstring(kMainFolder) + L"\\HalvexVirusDb\\a.scrt", "defs");
    WriteBytes(std::wstring(kMainFolder) + L"\\SpecialKillerDir\\tool.exe", "tool");
    WriteBytes(std::wstring(kMainFolder) + L"\\HXConfig.dat", "config");
    WriteBytes(std::wstring(kStartMenu) + L"\\Halvex Anti-Virus.lnk", "9#\\x\\y.exe");
  }
  // Clears what a cancelled removal leaves in place. Paths already gone just fail to delete, and
  // the base class then handles its own files and key.
  void TearDown() override {
    halvex::setup::DeleteTree(std::wstring(kMainFolder) + L"\\HalvexVirusDb");
    halvex::setup::DeleteTree(std::wstring(kMainFolder) + L"\\SpecialKillerDir");
    DeleteFileW((std::wstring(kMainFolder) + L"\\HXConfig.dat").c_str());
    DeleteFileW((std::wstring(kStartMenu) + L"\\Halvex Anti-Virus.lnk").c_str());
    SetupTest::TearDown();
  }
  // Returns the paths still present rather than a count, so a failed comparison names what was
  // left behind.
  std::vector<std::wstring> Leftovers() {
    std::vector<std::wstring> present;
    for (const std::wstring& path :
         {std::wstring(kMainFolder) + L"\\HalvexVirusDb", std::wstring(kMainFolder) + L"\\SpecialKillerDir",
          std::wstring(kMainFolder) + L"\\HXConfig.dat", std::wstring(kMainFolder) + L"\\Halvex Anti-Virus.lnk",
          std::wstring(kProgramMenu) + L"\\Halvex Anti-Virus.lnk", std::wstring(kStartMenu) + L"\\Halvex Anti-Virus.lnk",
          std::wstring(kStartupShortcut)})
      if (Exists(path)) present.push_back(path);
    return present;
  }
};

TEST_F(RemovalTest, CancelInTheReasonDialogTouchesNothing) {
  const size_t before = Leftovers().size();
  // Confirms that all seven paths exist first; otherwise an unchanged count could hide a broken
  // setup.
  ASSERT_EQ(before, 7u);
  std::vector<std::wstring> reasons;
  Driver driver([&] {
    HWND dialog = setuptest::WaitForDialog(kReasonTitle);
    if (!dialog) return;
    HWND combo = GetDlgItem(dialog, 1004);
    const LRESULT count = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
      wchar_t text[64] = L"";
      // The combo box copies the text into this thread's buffer, which works because both threads
      // share one process.
      SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
      reasons.push_back(text);
    }
    // Cancel is posted last, since the list disappears with the dialog.
    PostMessageW(dialog, WM_COMMAND, 40010, 0);
  });
  EXPECT_EQ(halvex::setup::UninstallInit(nullptr, kMainFolder), codeUNINSTALL_INIT_CANCEL);
  driver.Join();
  EXPECT_EQ(Leftovers().size(), before);
  // The five reasons, sorted by the combo box.
  const std::vector<std::wstring> sorted = {L"Halvex is not good", L"Halvex is too expensive", L"I don't need it",
                                            L"The GUI is ugly", L"The service is not good"};
  EXPECT_EQ(reasons, sorted);
}

TEST_F(RemovalTest, OkTellsHalvexPPCFirstThenDeletesItsDataAndShortcuts) {
  std::vector<UINT> received;
  QuitWitness::received = &received;
  QuitWitness::folder = kMainFolder;
  // The window belongs to the test's thread, the one the hook runs on, so a message the hook sends
  // is handled right inside that call.
  HWND program = MakeWindow(L"HalvexPPC", L"Halvex Anti-Virus");
  ASSERT_NE(program, nullptr);
  // Written by hand because an installation in main memory makes no launcher copy, and its
  // deletion is checked below.
  WriteBytes(kLauncherCopy, "launcher");
  Driver driver([&] { PostCommandTo(kReasonTitle, 40011); });
  EXPECT_EQ(halvex::setup::UninstallInit(nullptr, kMainFolder), codeUNINSTALL_INIT_CONTINUE);
  driver.Join();
  // The vector is a local of this test, so the static pointer is cleared before it could dangle.
  QuitWitness::received = nullptr;
  ASSERT_EQ(received.size(), 1u) << "0x8001 reached HalvexPPC's window";
  EXPECT_TRUE(QuitWitness::data_present_at_quit) << "the quit request comes before any deletion";
  EXPECT_FALSE(IsWindow(program));
  EXPECT_EQ(Leftovers(), std::vector<std::wstring>());
  EXPECT_FALSE(Exists(kLauncherCopy));
  EXPECT_EQ(RegText(L"AppFullPath"), kMainFolder) << "the installer's removal owns the key";
}

TEST_F(RemovalTest, UninstallExitThanksTheUser) {
  std::wstring text;
  Driver driver([&] {
    HWND box = setuptest::WaitForDialog(L"Halvex tips");
    if (!box) return;
    // The message is read from the box's child with id 0xFFFF before OK is pressed, as the box and
    // its text vanish afterwards.
    text = setuptest::WindowText(GetDlgItem(box, 0xFFFF));
    ClickBox(L"Halvex tips", L"OK");
  });
  EXPECT_EQ(halvex::setup::UninstallExit(nullptr), codeUNINSTALL_EXIT_DONE);
  driver.Join();
  EXPECT_EQ(text, L"Uninstall succeed. Thanks for your support!");
}

}  // namespace
