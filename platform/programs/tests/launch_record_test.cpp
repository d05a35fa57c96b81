/*
 * Checks the launch record against files in a temporary directory: rows come back complete and in
 * order, a missing file reads as an empty record, and a file that is no database is refused by
 * both calls.
 */
#include "platform/programs/launch_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace {

TEST(LaunchRecord, LaunchesReadBackInTheOrderRecorded) {
  testsupport::TempDir dir;
  const std::u16string path = testsupport::ToU16(dir.File("Launches.db"));
  // Starts with an entry in the list to show that reading replaces the contents and does not add
  // to them.
  std::vector<programs::Launch> read{{"t", u"x", u"left over"}};
  ASSERT_TRUE(programs::ReadLaunches(path, &read));
  EXPECT_TRUE(read.empty()) << "no record: nothing started";
  ASSERT_TRUE(programs::AppendLaunch(path, {"2026-12-18 10:00:00", u"peghelp.exe", u"file:hxwm.htm"}));
  ASSERT_TRUE(programs::AppendLaunch(path, {"2026-12-18 10:00:01", u"iexplore.exe", u"http://w.example/english"}));
  ASSERT_TRUE(programs::ReadLaunches(path, &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].time, "2026-12-18 10:00:00");
  EXPECT_EQ(read[0].program, u"peghelp.exe");
  EXPECT_EQ(read[0].argument, u"file:hxwm.htm");
  EXPECT_EQ(read[1].program, u"iexplore.exe");
  EXPECT_EQ(read[1].argument, u"http://w.example/english");
}

TEST(LaunchRecord, AForeignFileIsNoRecordAndStaysAsItWas) {
  testsupport::TempDir dir;
  const std::string foreign = dir.File("Launches.db");
  // A SQLite file begins with a fixed header, which 1024 times the letter l does not match.
  ASSERT_TRUE(testsupport::WriteFile(foreign, std::string(1024, 'l')));
  std::vector<programs::Launch> read;
  EXPECT_FALSE(programs::ReadLaunches(testsupport::ToU16(foreign), &read));
  EXPECT_FALSE(programs::AppendLaunch(testsupport::ToU16(foreign), {"t", u"peghelp.exe", u"a"}));
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(foreign, &bytes));
  // The refused append must not have created a table in the file or cut it short, so the bytes are
  // compared whole.
  EXPECT_EQ(bytes, std::string(1024, 'l'));
}

}  // namespace
