/*
 * Checks both path rules against literal paths and expected results, without a monitor or a store.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/scanning/monitor/check_rules.h"

namespace monitor {
namespace {

// "mydll" has no dot and is still selected, so the rule goes by the last letters and not by an
// extension; "setup.EXE" shows that case does not matter. The code 999 must act as 601.
TEST(CheckRulesTest, MonitorFileTypesByName) {
  struct Case {
    uint32_t types;
    const char16_t* path;
    bool selected;
  } cases[] = {
      {kMonitorExecutables, u"D:\\notes.txt", false},   {kMonitorExecutables, u"D:\\setup.EXE", true},
      {kMonitorExecutables, u"D:\\lib.dll", true},      {kMonitorExecutables, u"D:\\mydll", true},
      {kMonitorExecutables, u"D:\\payload.cab", false},  // only its first bytes can tell
      {kMonitorAllFiles, u"D:\\notes.txt", true},       {kMonitorAllFiles, u"D:\\payload", true},
      {999, u"D:\\notes.txt", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MonitorSelectsByName(c.types, c.path), c.selected) << c.types;
}

// The folder's name need only contain "UAContents", as "UAContents_9" shows.
TEST(CheckRulesTest, TheDatTwinOfAFileInUAContents) {
  EXPECT_EQ(UAContentsTwin(u"\\Windows\\UAContents\\evil.exe"), u"\\Windows\\UAContents.dat");
  EXPECT_EQ(UAContentsTwin(u"D:\\a\\UAContents_9\\x.cab"), u"D:\\a\\UAContents_9.dat");
  EXPECT_EQ(UAContentsTwin(u"D:\\My Documents\\evil.exe"), u"");
  EXPECT_EQ(UAContentsTwin(u"UAContents"), u"") << "no folder to cut";
}

}  // namespace
}  // namespace monitor
