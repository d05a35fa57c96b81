/*
 * Feeds CNotificationFilter sequences of notifications and compares the path it returns for
 * checking and whether it offers a scan. RunSteps plays each sequence through one fresh filter,
 * because the filter carries a remembered temporary name from one notification to the next. The
 * marker test calls LooksTemporary directly, and the last test sends drive-added events at
 * different tick counts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/scanning/monitor/notification_filter.h"

namespace monitor {
namespace {

const std::u16string kTemp = u"D:\\Program Files\\Halvex\\Anti-Virus\\HXTemp\\";

struct Step {
  uint32_t event;
  std::u16string item1, item2;
  std::u16string check;  // what this notification checks
};

void RunSteps(const char* what, const std::vector<Step>& steps) {
  CNotificationFilter filter(kTemp);
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    // The tick count is past the 100000 that the drive test needs, so offerScan staying false
    // comes from the kinds of event, not from a short uptime.
    const FilterOutcome outcome = filter.Take(s.event, s.item1, s.item2, 600000);
    EXPECT_EQ(outcome.check, s.check) << what << ", step " << i;
    EXPECT_FALSE(outcome.offerScan) << what;
  }
}

TEST(NotificationFilterTest, WhichCreatedAndRenamedFilesAreChecked) {
  RunSteps("a plain new file", {{kNotifyCreated, u"D:\\My Documents\\a.exe", u"", u"D:\\My Documents\\a.exe"}});
  // The first rename uses up the remembered name, so the same rename sent again yields an empty
  // check.
  RunSteps("x.tmp renamed to x.exe: checked once, after the rename",
      {{kNotifyCreated, u"D:\\x.tmp", u"", u""},
       {kNotifyRenamed, u"D:\\x.tmp", u"D:\\x.exe", u"D:\\x.exe"},
       {kNotifyRenamed, u"D:\\x.tmp", u"D:\\x.exe", u""}});
  RunSteps("setup[1].cab is remembered until it is renamed",
      {{kNotifyCreated, u"D:\\Temp\\setup[1].cab", u"", u""},
       {kNotifyCreated, u"D:\\Temp\\other.exe", u"", u"D:\\Temp\\other.exe"},
       {kNotifyRenamed, u"D:\\Temp\\setup[1].cab", u"D:\\Temp\\setup.cab", u"D:\\Temp\\setup.cab"}});
  // One name is held at a time: b~1.exe replaces a.tmp, so the later rename of a.tmp yields
  // nothing.
  RunSteps("two temporary names in a row: only the second is remembered",
      {{kNotifyCreated, u"D:\\a.tmp", u"", u""},
       {kNotifyCreated, u"D:\\b~1.exe", u"", u""},
       {kNotifyRenamed, u"D:\\a.tmp", u"D:\\a.exe", u""},
       {kNotifyRenamed, u"D:\\b~1.exe", u"D:\\b.exe", u"D:\\b.exe"}});
  RunSteps("the scanner's own folder, whatever its case",
      {{kNotifyCreated, kTemp + u"M1-1\\member.exe", u"", u""},
       {kNotifyCreated, u"d:\\program files\\halvex\\anti-virus\\hxtemp\\x.exe", u"", u""}});
  // Unlike the folder comparison above, markers match by case, and .pdl counts even in mid-name,
  // as in b.pdl.exe.
  RunSteps("markers as written: .TMP and .Pdl are plain names",
      {{kNotifyCreated, u"D:\\a.TMP", u"", u"D:\\a.TMP"}, {kNotifyCreated, u"D:\\b.pdl.exe", u"", u""},
       {kNotifyCreated, u"D:\\c.Pdl", u"", u"D:\\c.Pdl"}});
  RunSteps("a rename of a file that was never remembered",
      {{kNotifyRenamed, u"D:\\old.exe", u"D:\\new.exe", u""}});
  RunSteps("other events", {{0x4, u"D:\\gone.exe", u"", u""}, {0x8, u"D:\\Folder", u"", u""}});
}

TEST(NotificationFilterTest, TemporaryNameMarkers) {
  for (const char16_t* name : {u"a~b", u"x[1]", u"y]", u"file.pdl", u"file.tmp", u"file.tmp.exe"})
    EXPECT_TRUE(LooksTemporary(name)) << std::string(name, name + std::char_traits<char16_t>::length(name));
  // The names tmp.exe and pdl lack the leading dot, so neither holds a marker.
  for (const char16_t* name : {u"setup.cab", u"a.TMP", u"tmp.exe", u"pdl"})
    EXPECT_FALSE(LooksTemporary(name));
}

// Armed by the first insertion after 100 s of device time; armed for good.
TEST(NotificationFilterTest, CardPromptOnceTheDeviceHasBeenUpAHundredSeconds) {
  CNotificationFilter filter(kTemp);
  struct Case {
    uint32_t ticks;
    bool offer;
  } cases[] = {{60000, false}, {100000, false}, {101000, true}, {102000, true}, {5000, true}};
  // One filter serves all the cases, so their order matters: exactly 100000 does not arm it, and
  // 5000 passes because 101000 already did.
  for (const Case& c : cases) {
    const FilterOutcome outcome = filter.Take(kNotifyDriveAdded, u"D:\\Storage Card", u"", c.ticks);
    EXPECT_EQ(outcome.offerScan, c.offer) << c.ticks;
    EXPECT_TRUE(outcome.check.empty());
  }
}

}  // namespace
}  // namespace monitor
