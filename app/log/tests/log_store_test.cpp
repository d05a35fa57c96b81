/*
 * Checks the event log store on volumes in temporary folders: order, eviction, limits, clearing,
 * reads out of range, and writing beside an import. The fixture builds a volume and opens a log on
 * it; the limit starts at 0, so the tests set one before they add records. The End Mark's position
 * is looked up through a separate mount, which checks the log's count against what the volume
 * really holds.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "app/log/log_store.h"
#include "app/log/tests/log_fixture.h"
#include "shared/virusdb/store_listing.h"
#include "testsupport/test_support.h"

namespace {

// Stamps in writing order: record n is newer than record n - 1.
std::u16string StampFor(int n) {
  char text[32];
  // Fixed-width fields make text order equal time order: n = 75 gives "2008-01-01 00:01:15". The
  // day field stays a valid January date while n is below 31 * 86400.
  std::snprintf(text, sizeof text, "2008-01-%02d %02d:%02d:%02d", 1 + n / 86400, (n / 3600) % 24, (n / 60) % 60,
                n % 60);
  return testsupport::ToU16(text);
}

std::u16string TextFor(int n) { return testsupport::ToU16("record " + std::to_string(n)); }

class LogStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path = testsupport::ToU16(dir.File("HalvexDB.cdb"));
    ASSERT_TRUE(logtest::MakeLogVolume(path));
    ASSERT_EQ(log.Open(path.c_str()), 0);
  }
  void AddRecords(int first, int count) {
    for (int n = first; n < first + count; ++n) log.Add(StampFor(n).c_str(), 103, TextFor(n).c_str());
  }
  std::u16string StampAt(uint32_t position) {
    // The preset text separates two failures: "(none)" means the read was refused, "untouched"
    // that it reported success without writing.
    char16_t stamp[32] = u"untouched";
    uint16_t code = 0;
    if (!log.ReadEntry(position, stamp, 32, &code)) return u"(none)";
    return stamp;
  }
  std::u16string TextAt(uint32_t position) {
    char16_t text[300] = u"untouched";
    if (!log.ReadText(position, text, 300)) return u"(none)";
    return text;
  }
  int EndMarkPosition() { return logtest::EndMarkPosition(path); }

  // Members are destroyed in reverse order, so log closes its volume before dir goes.
  testsupport::TempDir dir;
  std::u16string path;
  CLog log;
};

// The first record takes position 0 and pushes the End Mark from 0 to 1.
TEST_F(LogStoreTest, FreshVolumeCountsZeroAndFirstWriteIsPositionZero) {
  EXPECT_EQ(log.GetCount(), 0u);
  EXPECT_EQ(log.GetLimit(), 0u);
  ASSERT_EQ(log.SetLimit(50), 0);
  log.Add(u"2007-12-21 13:05:09", 101, u"Start program");
  EXPECT_EQ(log.GetCount(), 1u);
  char16_t stamp[32] = {};
  uint16_t code = 0;
  ASSERT_TRUE(log.ReadEntry(0, stamp, 32, &code));
  EXPECT_EQ(std::u16string(stamp), u"2007-12-21 13:05:09");
  EXPECT_EQ(code, 101);
  EXPECT_EQ(TextAt(0), u"Start program");
  EXPECT_EQ(EndMarkPosition(), 1);
}

// The fifty-first write has to delete one record and add one, so the count stays 50 while the
// survivors each move down a position.
TEST_F(LogStoreTest, FullLogEvictsTheOldestAndKeepsTheEndMarkLast) {
  ASSERT_EQ(log.SetLimit(50), 0);
  AddRecords(0, 50);
  ASSERT_EQ(log.GetCount(), 50u);
  EXPECT_EQ(StampAt(49), StampFor(0));
  AddRecords(50, 1);
  EXPECT_EQ(log.GetCount(), 50u);
  EXPECT_EQ(StampAt(0), StampFor(50)) << "newest first";
  EXPECT_EQ(StampAt(49), StampFor(1)) << "record 0 was the oldest and went";
  EXPECT_EQ(EndMarkPosition(), 50);
}

// Equal stamps leave only the writing order to sort by. The fifth write evicts "older first";
// lowering the limit to 2 then removes "older second" and "newer first", which leaves the two
// latest.
TEST_F(LogStoreTest, RecordsOfOneSecondAreNewestFirstAndTheEarliestGoesFirst) {
  ASSERT_EQ(log.SetLimit(4), 0);
  log.Add(u"2008-01-01 10:00:00", 103, u"older first");
  log.Add(u"2008-01-01 10:00:00", 103, u"older second");
  log.Add(u"2008-01-01 10:00:01", 103, u"newer first");
  log.Add(u"2008-01-01 10:00:01", 103, u"newer second");
  const std::u16string written[] = {u"newer second", u"newer first", u"older second", u"older first"};
  for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(TextAt(i), written[i]) << i;

  log.Add(u"2008-01-01 10:00:01", 103, u"newer third");
  EXPECT_EQ(TextAt(0), u"newer third");
  EXPECT_EQ(TextAt(3), u"older second") << "the earliest record of the oldest second went";
  ASSERT_EQ(log.SetLimit(2), 0);
  EXPECT_EQ(TextAt(0), u"newer third");
  EXPECT_EQ(TextAt(1), u"newer second");
  EXPECT_EQ(EndMarkPosition(), 2);
}

// Going from 150 records to a limit of 100 deletes records 0 to 49, so record 50 becomes the last
// one, at position 99. The refused 600 still changes the limit, to 500.
TEST_F(LogStoreTest, SetLimitTrimsTheOldestAndRefusesAbove500) {
  ASSERT_EQ(log.SetLimit(200), 0);
  AddRecords(0, 150);
  ASSERT_EQ(log.GetCount(), 150u);
  EXPECT_EQ(log.SetLimit(100), 0);
  EXPECT_EQ(log.GetCount(), 100u);
  EXPECT_EQ(EndMarkPosition(), 100);
  EXPECT_EQ(StampAt(99), StampFor(50));
  EXPECT_EQ(StampAt(0), StampFor(149));

  EXPECT_EQ(log.SetLimit(600), -1);
  EXPECT_EQ(log.GetLimit(), 500u);
  EXPECT_EQ(log.GetCount(), 100u) << "nothing deleted";
  EXPECT_EQ(EndMarkPosition(), 100);
}

// The count is found again from the volume, but the limit is not stored there: a newly opened log
// starts at 0 and its owner must set it again.
TEST_F(LogStoreTest, CountIsFoundAgainOnOpen) {
  ASSERT_EQ(log.SetLimit(100), 0);
  AddRecords(0, 7);
  log.Close();
  CLog again;
  ASSERT_EQ(again.Open(path.c_str()), 0);
  EXPECT_EQ(again.GetCount(), 7u);
  EXPECT_EQ(again.GetLimit(), 0u);
}

// With the records gone the End Mark stands at position 0, and the next write must still sort
// above it.
TEST_F(LogStoreTest, ClearKeepsTheEndMark) {
  ASSERT_EQ(log.SetLimit(100), 0);
  AddRecords(0, 20);
  log.Clear();
  EXPECT_EQ(log.GetCount(), 0u);
  EXPECT_EQ(EndMarkPosition(), 0);
  log.Add(u"2009-02-03 04:05:06", 105, u"Clear all logs");
  EXPECT_EQ(log.GetCount(), 1u);
  EXPECT_EQ(TextAt(0), u"Clear all logs");
  EXPECT_EQ(EndMarkPosition(), 1);
}

TEST_F(LogStoreTest, ReadsOutsideTheLogLeaveOutputsUntouched) {
  ASSERT_EQ(log.SetLimit(10), 0);
  AddRecords(0, 2);
  // With two records, position 2 is exactly where the End Mark stands; positions 5 and 9 lie
  // beyond it.
  EXPECT_EQ(StampAt(2), u"(none)") << "the End Mark is never shown";
  EXPECT_EQ(TextAt(5), u"(none)");
  char16_t stamp[8] = u"keep";
  uint16_t code = 77;
  EXPECT_FALSE(log.ReadEntry(9, stamp, 8, &code));
  EXPECT_EQ(std::u16string(stamp), u"keep");
  EXPECT_EQ(code, 77);
}

TEST_F(LogStoreTest, LongTextsAreCutTo255AndShortBuffersAreFilledToTheirEnd) {
  ASSERT_EQ(log.SetLimit(10), 0);
  const std::u16string long_text(400, u'x');
  log.Add(u"2009-02-03 04:05:06", 104, long_text.c_str());
  EXPECT_EQ(TextAt(0), std::u16string(255, u'x'));
  // The buffer has no preset content, so the comparison also needs the terminator: five characters
  // and the NUL fill the six units.
  char16_t small[6];
  ASSERT_TRUE(log.ReadText(0, small, 6));
  EXPECT_EQ(std::u16string(small), u"xxxxx");
}

TEST(LogStoreClosed, WithoutAVolumeWritesFailAndAreNotCounted) {
  testsupport::TempDir dir;
  const std::u16string missing = testsupport::ToU16(dir.File("no-such-folder/HalvexDB.cdb"));
  CLog log;
  // Open answers 0 even though the folder does not exist, so the failure shows only in the later
  // writes and reads.
  EXPECT_EQ(log.Open(missing.c_str()), 0);
  EXPECT_EQ(log.GetCount(), 0u);
  log.SetLimit(50);
  EXPECT_FALSE(log.Add(u"2009-02-03 04:05:06", 101, u"Start program"));
  EXPECT_EQ(log.GetCount(), 0u) << "a write that did not happen is not counted";
  char16_t text[16] = u"untouched";
  EXPECT_FALSE(log.ReadText(0, text, 16));
  EXPECT_EQ(std::u16string(text), u"untouched");
}

TEST(LogStoreClosed, VolumeWithoutLogDatabaseNeverDeletes) {
  testsupport::TempDir dir;
  const std::u16string path = testsupport::ToU16(dir.File("HalvexDB.cdb"));
  CLog log;
  ASSERT_EQ(log.Open(path.c_str()), 0);
  // With a limit of 1, a first write wrongly counted would make the log look full and send the
  // second one into eviction.
  log.SetLimit(1);
  EXPECT_FALSE(log.Add(u"2009-02-03 04:05:06", 101, u"a"));
  EXPECT_FALSE(log.Add(u"2009-02-03 04:05:07", 101, u"b"));
  EXPECT_EQ(log.GetCount(), 0u) << "nothing written, nothing counted";
  EXPECT_EQ(logtest::EndMarkPosition(path), -1) << "and no log database made";
}

}  // namespace

namespace {

// Writes the log while a large script is appended to the same volume: each
// write lands while the import is still running (the import leaves the
// store free between its batches), and every write that reports success is
// there.
TEST(LogStoreBesideAnImport, WritesLandWhileTheImportRuns) {
  testsupport::TempDir dir;
  const std::u16string path = testsupport::ToU16(dir.File("HalvexDB.cdb"));
  ASSERT_TRUE(logtest::MakeLogVolume(path));
  const std::string script = dir.File("bulk.scrt");
  const long total = 60000;
  ASSERT_TRUE(logtest::WriteBulkScript(script, total));
  CLog log;
  ASSERT_EQ(log.Open(path.c_str()), 0);
  ASSERT_EQ(log.SetLimit(500), 0);

  // The value -2 stands for an import still running; the thread replaces it with the import's
  // result, which ends the loop below.
  std::atomic<long> appended{-2};
  std::thread import([&] { appended = virusdb::AppendDefinitionsAt(path, testsupport::ToU16(script), 0x5A); });
  int written = 0, written_midway = 0;
  // At most 400 writes stay under the limit of 500, so nothing is evicted and the final count must
  // equal written.
  while (appended == -2 && written < 400) {
    const long before = virusdb::CountSignatures(path);
    // Until the import has stored its first signatures there is nothing to write beside, so the
    // loop just asks again.
    if (before <= 0) continue;
    ASSERT_TRUE(log.Add(StampFor(written).c_str(), 103, TextFor(written).c_str())) << written;
    ++written;
    // Counting after the write proves the overlap: fewer than total signatures means the record
    // landed before the import was done.
    if (virusdb::CountSignatures(path) < total) ++written_midway;
  }
  import.join();
  EXPECT_EQ(appended, total);
  EXPECT_GT(written_midway, 0) << "no log write got in before the import ended";
  EXPECT_EQ(log.GetCount(), static_cast<uint32_t>(written));
  EXPECT_EQ(logtest::EndMarkPosition(path), written);
}

}  // namespace
