// The shell tests' entry: run as "--second-instance" this program starts
// HalvexPPC's shell once more and exits with its start-up exit code (and 99
// when the start went on to create a window).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "app/shell/startup.h"
#include "testsupport/test_support.h"

int main(int argc, char** argv) {
  testsupport::SetSelfPath(argv[0]);
  if (argc > 1 && std::strcmp(argv[1], "--second-instance") == 0) {
    int exit_code = -1;
    if (StartShell(GetModuleHandleW(nullptr), L"HalvexRcDll.dll", &exit_code)) return 99;
    return exit_code;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
