// The shell tests' entry: run as "--second-instance" this program starts
// HalvexPPC's shell once more and exits with its start-up exit code (and 99
// when the start went on to create a window).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/startup.h"
#include "testsupport/test_support.h"

int main(int argc, char** argv) {
  // Copied as "Communication.exe", this program stands in for it: started
  // with a command word alone, it waits until it is ended.
  if (argc == 1 && (std::strcmp(argv[0], "DBUpdate") == 0 || std::strcmp(argv[0], "FeedBack") == 0)) {
    Sleep(INFINITE);
    return 0;
  }
  testsupport::SetSelfPath(argv[0]);
  if (argc > 1 && std::strcmp(argv[1], "--second-instance") == 0) {
    int exit_code = -1;
    if (StartShell(GetModuleHandleW(nullptr), L"HalvexRcDll.dll", &exit_code)) return 99;
    return exit_code;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
