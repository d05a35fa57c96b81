// Test main: the program doubles as the importing process that the
// interrupted-import test kills.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "testsupport/test_support.h"

int ChildAppend(const std::string& volume, const std::string& script, const std::string& started_marker);

int main(int argc, char** argv) {
  testsupport::SetSelfPath(argv[0]);
  if (argc == 5 && strcmp(argv[1], "--append-definitions") == 0) return ChildAppend(argv[2], argv[3], argv[4]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
