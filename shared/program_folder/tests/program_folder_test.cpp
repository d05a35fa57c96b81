/*
 * Checks the folder cut from a path, both its text and its returned length, and the exact edge of
 * the buffer's capacity.
 */
#include <gtest/gtest.h>

#include <string>

#include "shared/program_folder/program_folder.h"

TEST(ProgramFolder, CutsAfterTheLastBackslash) {
  struct Case {
    std::u16string path;
    std::u16string folder;
  } cases[] = {
      {u"\\Program Files\\Halvex\\Anti-Virus\\HalvexPPC.exe", u"\\Program Files\\Halvex\\Anti-Virus\\"},
      {u"D:\\x.exe", u"D:\\"},
      {u"\\x.exe", u"\\"},
      {u"HalvexPPC.exe", u""},
      {u"", u""},
      {u"a\\b\\", u"a\\b\\"},
  };
  for (const Case& c : cases) {
    char16_t out[128];
    // Not empty beforehand, so the cases that expect an empty text prove that the function wrote
    // the NUL.
    out[0] = u'?';
    const size_t n = ProgramFolderFromPath(c.path.c_str(), out, 128);
    EXPECT_EQ(std::u16string(out), c.folder);
    EXPECT_EQ(n, c.folder.size());
  }
}

TEST(ProgramFolder, RefusesAFolderThatDoesNotFit) {
  char16_t out[16] = {u'?', u'?'};
  EXPECT_EQ(ProgramFolderFromPath(u"\\abcdefg\\x.exe", out, 9), 0u) << "9 characters and the NUL need 10";
  EXPECT_EQ(out[0], 0);
  // 8 characters and the NUL fill the capacity of 9 exactly.
  EXPECT_EQ(ProgramFolderFromPath(u"\\abcdef\\x.exe", out, 9), 8u);
}
