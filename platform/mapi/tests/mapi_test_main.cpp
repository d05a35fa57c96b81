// Test main: the program doubles as the second process of the sharing tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testsupport/test_support.h"

namespace mapitest {
int ChildDeliver(const std::string& path, int count);
}

int main(int argc, char** argv) {
  testsupport::SetSelfPath(argv[0]);
  if (argc == 4 && strcmp(argv[1], "--mapi-deliver") == 0) return mapitest::ChildDeliver(argv[2], atoi(argv[3]));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
