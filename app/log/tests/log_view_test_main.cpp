// The log view tests' entry: run as "--print-log-view" in a device's program
// folder, this program opens the log view on the device's log and prints
// its rows (the end-to-end test compares them with `device log`).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "testsupport/test_support.h"

namespace shelltest {
int PrintLogViewRows();
}

int main(int argc, char** argv) {
  testsupport::SetSelfPath(argv[0]);
  if (argc > 1 && std::strcmp(argv[1], "--print-log-view") == 0) return shelltest::PrintLogViewRows();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
