/*
 * Checks LogOperationName against a table of codes, mixing named ones with gaps such as 113 and
 * 120 and the ends 0 and 65535, which share one fallback text.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/log/operations.h"

namespace {

TEST(LogOperations, NamesByCodeWithUnknownForEverythingElse) {
  struct Case {
    uint32_t code;
    const char16_t* name;
  } cases[] = {
      {100, u"Unknown operation"},  {101, u"Start program"},      {102, u"Exit program"},
      {104, u"Virus detected"},     {111, u"Updating succeeded"}, {112, u"Updating failed"},
      {115, u" Feedback succeeded"}, {116, u"Feedback failed"},   {123, u"Downloading succeeded"},
      {113, u"Unknown operation"},  {120, u"Unknown operation"},  {99, u"Unknown operation"},
      {124, u"Unknown operation"},  {0, u"Unknown operation"},    {65535, u"Unknown operation"},
  };
  // Wrapping the result in a string compares characters, not pointers.
  for (const Case& c : cases) EXPECT_EQ(std::u16string(LogOperationName(c.code)), c.name) << c.code;
}

}  // namespace
