/*
 * Checks what the shell does at start-up for different settings files, device ages and windows
 * already present. Each test prepares that state first, then creates a RunningShell, whose
 * constructor returns when the start is over, and looks at the exit code, the window, g_shell, the
 * log or the boxes seen. Where a box is expected, or must be shown not to come, a BoxAnswerer is
 * declared before the shell, so it is watching during the start and is still there while the shell
 * ends.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "app/shell/main_screen.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/shell_fixture.h"
#include "platform/clock/device_clock.h"
#include "shared/text/utf.h"

namespace shelltest {
namespace {

class ShellStartTest : public ::testing::Test {
 protected:
  // Removed before each test so that none depends on a store left behind by an earlier one.
  void SetUp() override { DeleteProgramFile(L"HalvexDB.cdb"); }
};

TEST_F(ShellStartTest, MissingResourceLibraryShowsTheErrorAndCreatesNothing) {
  BoxAnswerer answerer(IDOK);
  RunningShell shell(L"NoSuchHalvexRcDll.dll");
  EXPECT_FALSE(shell.started());
  // RunningShell begins with -1, so 0 shows that the start itself set the code.
  EXPECT_EQ(shell.exit_code(), 0);
  EXPECT_EQ(shell.window(), nullptr);
  const auto seen = answerer.Seen();
  ASSERT_EQ(seen.size(), 1u);
  // The text names the usual library although another name was asked for: the message is fixed and
  // not built from the argument.
  EXPECT_EQ(seen[0].text, L"Load the HalvexRcDll.dll Failed");
  EXPECT_EQ(seen[0].caption, L"Error!");
}

TEST_F(ShellStartTest, MissingSettingsFileRunsWithoutTrayPromptOrTimer) {
  DeleteProgramFile(L"Config.dat");
  BoxAnswerer answerer(IDNO);
  RunningShell shell;
  ASSERT_TRUE(shell.started());
  ASSERT_NE(shell.window(), nullptr);
  EXPECT_NE(g_shell.mainScreen, nullptr);
  EXPECT_NE(g_shell.menuBar, nullptr);
  EXPECT_FALSE(g_shell.trayIconAdded);
  // KillTimer serves as the probe: it succeeds only if the window has a timer with this id, and
  // removes it in doing so.
  EXPECT_FALSE(KillTimer(shell.window(), kScheduleTimerId)) << "no schedule timer";
  EXPECT_TRUE(answerer.Seen().empty()) << "no update question";
  EXPECT_EQ(std::wstring(g_shell.lastScanText), L"");
  EXPECT_EQ(GetFileAttributesW(ProgramFile(L"Config.dat").c_str()), INVALID_FILE_ATTRIBUTES)
      << "nothing created in its place";
  const auto records = NewestLogRecords(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0], "101 Start program");
}

// The device's tick count decides: within 50 s of the device's start the
// program came up with the device and keeps its window hidden.
TEST_F(ShellStartTest, StartedWithinFiftySecondsOfTheDeviceStartRunsHidden) {
  struct Case {
    DWORD age;
    bool visible;
  } cases[] = {{10000, false}, {600000, true}};
  for (const Case& c : cases) {
    // Set before the shell is created, since the age is judged during the start: 10000 ms is
    // inside the 50 s, 600000 ms (ten minutes) well past it.
    ASSERT_TRUE(SetDeviceAge(c.age));
    BoxAnswerer answerer(IDNO);
    RunningShell shell;
    ASSERT_TRUE(shell.started());
    EXPECT_EQ(IsWindowVisible(shell.window()) != FALSE, c.visible) << c.age;
  }
  // Takes the pretended age away again, so that later tests don't run with it.
  DeleteFileW(kDeviceClockPath);
}

TEST_F(ShellStartTest, FirstRunBitIsClearedInTheFileBeforeTheQuestion) {
  ConfigImage config;
  // Bit 13 is 0x2000, so the file starts with 0x2011 and must read 0x0011 once the bit is cleared;
  // the low bits show that the rest of the word is kept.
  config.word0 = kFirstRunBit | 0x0011;
  config.lastScan = u"2008-05-06 07:08";
  ASSERT_TRUE(WriteConfig(config));
  {
    BoxAnswerer answerer(IDNO);
    RunningShell shell;
    ASSERT_TRUE(shell.started());
    const auto seen = answerer.Seen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text, L"Welcome to Halvex Anti-Virus. Download the latest virus definitions now?");
    ASSERT_EQ(seen[0].configAtThatTime.size(), kConfigFileSize);
    EXPECT_EQ(ConfigWord(seen[0].configAtThatTime, 0), 0x0011) << "bit 13 already cleared while the box is up";
    EXPECT_TRUE(g_shell.trayIconAdded);
    EXPECT_EQ(std::wstring(g_shell.lastScanText), L"2008-05-06 07:08");
  }
  // The first shell has ended with the block above, and the settings file isn't written again:
  // this start reads what the first one left.
  BoxAnswerer again(IDNO);
  RunningShell shell;
  ASSERT_TRUE(shell.started());
  EXPECT_TRUE(again.Seen().empty()) << "the question never comes back";
}

TEST_F(ShellStartTest, OutOfDateDefinitionsAskAboutAnUpdate) {
  ConfigImage config;
  // A year long past makes the definitions overdue, whereas the default in ConfigImage is 2099.
  // The first-run bit is not set, so the one box seen must be the update question.
  config.due = {0, 0, 1, 1, 2001};
  ASSERT_TRUE(WriteConfig(config));
  BoxAnswerer answerer(IDNO);
  RunningShell shell;
  ASSERT_TRUE(shell.started());
  const auto seen = answerer.Seen();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].text, L"Your virus definitions are out of date. Update them now?");
  EXPECT_TRUE(g_shell.outOfDate);
  StatusRow rows[3];
  IdleStatusRows(rows);
  EXPECT_EQ(rows[1].colour, RGB(255, 0, 0)) << "the version shows in red";
  EXPECT_EQ(rows[0].colour, RGB(0, 0, 0));
}

// The limit is strict: 1900 gives no timer and 1901 does. The pairs with 1900 on one side show
// that a single valid year is not enough.
TEST_F(ShellStartTest, ScheduleTimerOnlyWhenBothYearsAreAfter1900) {
  struct Case {
    uint16_t scanYear, updateYear;
    bool timer;
  } cases[] = {{0, 0, false}, {1900, 2008, false}, {2008, 1900, false}, {1901, 2008, true}, {2008, 2009, true}};
  for (const Case& c : cases) {
    ConfigImage config;
    config.scanTime = {0, 10, 1, 2, c.scanYear};
    config.updateTime = {0, 10, 1, 2, c.updateYear};
    ASSERT_TRUE(WriteConfig(config));
    BoxAnswerer answerer(IDNO);
    RunningShell shell;
    ASSERT_TRUE(shell.started());
    EXPECT_EQ(KillTimer(shell.window(), kScheduleTimerId) != FALSE, c.timer) << c.scanYear << " " << c.updateYear;
  }
}

TEST_F(ShellStartTest, SecondInstanceShowsTheFirstAndExitsWithZero) {
  ASSERT_TRUE(WriteConfig(ConfigImage{}));
  RunningShell shell;
  ASSERT_TRUE(shell.started());
  HWND first = shell.window();
  // Hidden first, so that finding it visible at the end can only come from the second start.
  ShowWindow(first, SW_HIDE);
  ASSERT_FALSE(IsWindowVisible(first));

  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // This program is run again with the switch its main function knows; it then returns the shell's
  // exit code, or 99 if a second shell really came up. The quotes keep a path with spaces in one
  // piece.
  std::wstring line = L"\"" + std::wstring(self) + L"\" --second-instance";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  ASSERT_TRUE(CreateProcessW(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);
  DWORD code = STILL_ACTIVE;
  // Messages are pumped while waiting, for 30 seconds or a little more, because the first window
  // belongs to this thread and couldn't react to the other process during a plain wait. If that
  // process never ends, code stays STILL_ACTIVE and the check for 0 fails.
  for (int i = 0; i < 600 && code == STILL_ACTIVE; ++i) {
    PumpMessages(50);
    GetExitCodeProcess(process.hProcess, &code);
  }
  CloseHandle(process.hProcess);
  EXPECT_EQ(code, 0u);
  EXPECT_TRUE(IsWindowVisible(first)) << "the running instance was shown";
  EXPECT_EQ(FindWindowExW(nullptr, first, kMainWindowClass, L"Halvex Anti-Virus"), nullptr) << "no second window";
}

TEST_F(ShellStartTest, RunningCommunicationIsBroughtForwardInsteadOfStarting) {
  ASSERT_TRUE(WriteConfig(ConfigImage{}));
  WNDCLASSW wc = {};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"MyFirstPPC";
  ASSERT_NE(RegisterClassW(&wc), 0);
  HWND other = CreateWindowW(L"MyFirstPPC", L"Halvex Feedback", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr,
                             nullptr, wc.hInstance, nullptr);
  ASSERT_NE(other, nullptr);
  // Same class but another title, and put in the foreground: the test passes only if the shell
  // tells the two windows apart and brings the right one forward.
  HWND decoy = CreateWindowW(L"MyFirstPPC", L"Something else", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr,
                             wc.hInstance, nullptr);
  SetForegroundWindow(decoy);
  {
    RunningShell shell;
    EXPECT_FALSE(shell.started());
    EXPECT_EQ(shell.exit_code(), 0);
    EXPECT_EQ(shell.window(), nullptr) << "no main window";
    EXPECT_EQ(GetForegroundWindow(), other);
  }
  // Both windows must be destroyed first, as a class can't be unregistered while a window of it
  // exists.
  DestroyWindow(decoy);
  DestroyWindow(other);
  UnregisterClassW(L"MyFirstPPC", wc.hInstance);
}

}  // namespace
}  // namespace shelltest
