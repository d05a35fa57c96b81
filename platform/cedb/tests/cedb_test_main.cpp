// Test main: the program doubles as the second process of the sharing tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "testsupport/test_support.h"

int ChildWriter(const std::string& path, uint32_t first, uint32_t count);

int main(int argc, char** argv) {
  testsupport::SetSelfPath(argv[0]);
  if (argc == 5 && strcmp(argv[1], "--cedb-writer") == 0) {
    return ChildWriter(argv[2], static_cast<uint32_t>(strtoul(argv[3], nullptr, 10)),
                       static_cast<uint32_t>(strtoul(argv[4], nullptr, 10)));
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
