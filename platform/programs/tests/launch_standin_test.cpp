// The installed help and browser stand-ins record what they were started
// with, whether the command line names the program or not.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/programs/launch_record.h"

namespace {

constexpr char16_t kRecord[] = u"\\Windows\\Launches.db";

// Starts the program and waits for its end; its exit code, or -1.
int RunToEnd(const wchar_t* image, std::wstring command_line) {
  // The command line is taken by value because CreateProcessW may write into the buffer it is
  // given.
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process = {};
  if (!CreateProcessW(image, &command_line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return -1;
  }
  // A program still running after 60 seconds yields STILL_ACTIVE (259) as its code, which fails
  // the test's comparison with 0.
  WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<int>(code);
}

// One start and what should be recorded for it. With a null image the system takes the program
// from the command line; otherwise the command line holds just the argument.
struct Start {
  const wchar_t* image;
  const wchar_t* command_line;
  const char16_t* program;
  const char16_t* argument;
};

TEST(LaunchStandins, RecordTheirNameAndArgument) {
  // Rows of earlier starts would upset the count and the comparison by index below.
  DeleteFileW(L"\\Windows\\Launches.db");
  // The cases cover a command line with the argument alone, with a plain and a quoted program path
  // before it, and an empty one.
  const Start starts[] = {
      {L"\\Windows\\peghelp.exe", L"file:hxwm.htm", u"peghelp.exe", u"file:hxwm.htm"},
      {L"\\Windows\\peghelp.exe", L"file:hxwm.htm#About", u"peghelp.exe", u"file:hxwm.htm#About"},
      {nullptr, L"\\Windows\\peghelp.exe file:hxwm.htm#Log", u"peghelp.exe", u"file:hxwm.htm#Log"},
      {nullptr, L"\"\\Windows\\iexplore.exe\" http://wap.halvex.example/english", u"iexplore.exe",
       u"http://wap.halvex.example/english"},
      {L"\\Windows\\iexplore.exe", L"", u"iexplore.exe", u""},
  };
  // Each program has to end before the next starts, so the rows come in the order of the array.
  for (const Start& start : starts) {
    EXPECT_EQ(RunToEnd(start.image, start.command_line), 0) << start.command_line;
  }
  std::vector<programs::Launch> launches;
  ASSERT_TRUE(programs::ReadLaunches(kRecord, &launches));
  ASSERT_EQ(launches.size(), sizeof starts / sizeof starts[0]);
  for (size_t i = 0; i < launches.size(); ++i) {
    EXPECT_EQ(launches[i].program, starts[i].program) << i;
    EXPECT_EQ(launches[i].argument, starts[i].argument) << i;
    // A time such as "2026-12-18 10:00:00" has 10 + 1 + 8 = 19 characters.
    EXPECT_EQ(launches[i].time.size(), 19u) << i;
  }
  DeleteFileW(L"\\Windows\\Launches.db");
}

}  // namespace
