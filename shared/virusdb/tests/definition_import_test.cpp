// Building and appending to the definition store from scripts.
#include "shared/virusdb/definition_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "platform/cedb/cedb.h"
#include "shared/text/utf.h"
#include "shared/virusdb/store_schema.h"
#include "shared/virusdb/virus_db.h"
#include "virusdb_fixture.h"

namespace {

using testsupport::ToU16;
using virusdb::DefinitionRecord;
using virusdbtest::Store;
using virusdbtest::WriteRawScript;
using virusdbtest::WriteScript;

// One record of either database. Signature records begin with a number and log records with a
// text, so only one of number and text0 is filled.
struct Row {
  uint32_t number = 0;     // property 0 when numeric
  std::u16string text0;    // property 0 when text
  uint16_t check = 0;
  std::u16string text;
};

// Every record of a database in its property-0 order.
std::vector<Row> ReadDatabase(const std::string& volume_path, const char16_t* name, CEPROPID sort) {
  // A volume that does not mount gives no rows, just as an empty database does. Tests that expect
  // an empty result therefore check the build's return value as well.
  std::vector<Row> rows;
  CEGUID volume = {};
  if (!CeMountDBVolEx(&volume, ToU16(volume_path).c_str(), nullptr, CEDB_OPEN_EXISTING)) return rows;
  CEHANDLE session = CeCreateSession(&volume);
  CEHANDLE db = virusdb::OpenSortedDatabase(session, &volume, name, sort);
  // A null handle gives 0 as the first record id, so the loop body does not run and the clean-up
  // below is still reached.
  for (CEOID oid = db ? CeSeekDatabaseEx(db, CEDB_SEEK_BEGINNING, 0, 1, nullptr) : 0; oid;
       oid = CeSeekDatabaseEx(db, CEDB_SEEK_CURRENT, 1, 1, nullptr)) {
    uint8_t* buffer = nullptr;
    uint16_t count = 0;
    uint32_t size = 0;
    if (!CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr)) break;
    const auto* p = reinterpret_cast<const CEPROPVAL*>(buffer);
    Row row;
    // A record with another number of properties is added as a default row, so it still shows in
    // the row count.
    if (count == 3) {
      // The type is part of the property id: kPropKey ends in 0x13, a 32-bit number, and
      // kPropLogTime in 0x1F, a text. Reading the wrong union member would take a number for a
      // pointer.
      if (TypeFromPropId(p[0].propid) == CEVT_LPWSTR) row.text0 = p[0].val.lpwstr;
      else row.number = p[0].val.ulVal;
      row.check = p[1].val.uiVal;
      row.text = p[2].val.lpwstr;
    }
    rows.push_back(row);
    // The row has its own copies of the texts by now, so the buffer can go before the next step.
    CeFreeRecordBuffer(buffer);
  }
  // The handles depend on the mounted volume, so the database and the session are closed before it
  // is unmounted.
  if (db) CeCloseHandle(db);
  if (session) CeCloseHandle(session);
  CeUnmountDBVol(&volume);
  return rows;
}

std::vector<Row> Signatures(const Store& s) {
  return ReadDatabase(s.volume, virusdb::kSignatureDatabase, virusdb::kPropKey);
}

TEST(BuildDefinitionStore, BuildsSignaturesAndTheLogsEndMark) {
  Store s;
  // The keys go in as 0x10, 0x30, 0x20 and are read back as 0x30, 0x20, 0x10, so the order comes
  // from the sort order and not from the script. The spaces around the second name have to survive
  // the import.
  ASSERT_EQ(s.Build({{0x10, 0x1, u"Low"}, {0x30, 0x3, u" spaced name "}, {0x20, 0x2, u"Mid"}}), kStoreBuilt);
  const auto rows = Signatures(s);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].number, 0x30u);  // descending by key
  EXPECT_TRUE(rows[0].text == u" spaced name ");
  EXPECT_EQ(rows[2].number, 0x10u);
  const auto log = ReadDatabase(s.volume, virusdb::kLogDatabase, virusdb::kPropLogTime);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_TRUE(log[0].text0 == u"0000000000 00000000");
  EXPECT_EQ(log[0].check, 0);
  EXPECT_TRUE(log[0].text == u"End Mark");
  EXPECT_TRUE(testsupport::FileSize(s.script) > 0);  // script.txt stays
}

TEST(BuildDefinitionStore, PresentStoreIsNeverRebuilt) {
  Store s;
  ASSERT_EQ(s.Build({{1, 1, u"One"}}), kStoreBuilt);
  // The new script holds two records, so a count still at 1 shows that none of it was imported.
  ASSERT_TRUE(WriteScript(s.script, {{2, 2, u"Two"}, {3, 3, u"Three"}}));
  EXPECT_EQ(virusdb::BuildDefinitionStoreAt(ToU16(s.volume), ToU16(s.script), virusdbtest::kMask), kStorePresent);
  EXPECT_EQ(Signatures(s).size(), 1u);
}

TEST(BuildDefinitionStore, AbsentStoresAreRebuilt) {
  const struct {
    const char* what;
    // Neither content mounts as a store, and the build has to replace the file instead of failing
    // on it or reporting it as present.
    std::string content;
  } cases[] = {{"empty file", ""}, {"not a volume", std::string(4096, 'x')}};
  for (const auto& c : cases) {
    Store s;
    ASSERT_TRUE(testsupport::WriteFile(s.volume, c.content));
    EXPECT_EQ(s.Build({{5, 5, u"Five"}}), kStoreBuilt) << c.what;
    EXPECT_EQ(Signatures(s).size(), 1u) << c.what;
  }
}

// A build that died after the volume file was made but before its
// databases were committed leaves a volume without the signature database.
TEST(BuildDefinitionStore, VolumeWithoutSignatureDatabaseIsRebuilt) {
  Store s;
  CEGUID volume = {};
  // Opening with CEDB_OPEN_ALWAYS creates the volume file, and nothing is put into it before the
  // unmount.
  ASSERT_TRUE(CeMountDBVolEx(&volume, ToU16(s.volume).c_str(), nullptr, CEDB_OPEN_ALWAYS));
  CeUnmountDBVol(&volume);
  // Makes sure this is not the empty-file case again: the file has content and lacks only the
  // databases.
  ASSERT_GT(testsupport::FileSize(s.volume), 0);
  EXPECT_EQ(s.Build({{6, 6, u"Six"}}), kStoreBuilt);
  EXPECT_EQ(Signatures(s).size(), 1u);
}

TEST(BuildDefinitionStore, MissingOrWronglyScrambledScriptGivesAnEmptyStore) {
  Store s;
  // The script was never written. That is not a build failure: the result is a valid store with no
  // signatures and the one log record.
  EXPECT_EQ(virusdb::BuildDefinitionStoreAt(ToU16(s.volume), ToU16(s.script), virusdbtest::kMask), kStoreBuilt);
  EXPECT_TRUE(Signatures(s).empty());
  EXPECT_EQ(ReadDatabase(s.volume, virusdb::kLogDatabase, virusdb::kPropLogTime).size(), 1u);

  Store other;
  // Scrambled with 0x33 and read with 0x34, each low byte comes out XORed with 0x07. The '<'
  // (0x3C) turns into ';' (0x3B), so no tag is found and the announced count is 0.
  ASSERT_TRUE(WriteScript(other.script, {{1, 1, u"One"}}, 0x33));
  EXPECT_EQ(virusdb::BuildDefinitionStoreAt(ToU16(other.volume), ToU16(other.script), 0x34), kStoreBuilt);
  EXPECT_TRUE(Signatures(other).empty());
}

TEST(BuildDefinitionStore, UncreatableVolumeFails) {
  Store s;
  const std::string inside_missing = s.dir.File("no-such-folder/HalvexDB.cdb");
  EXPECT_EQ(virusdb::BuildDefinitionStoreAt(ToU16(inside_missing), ToU16(s.script), virusdbtest::kMask),
            kStoreNotBuilt);
  // A size of -1 means that there is no file, so the failed build left nothing behind.
  EXPECT_EQ(testsupport::FileSize(inside_missing), -1);
}

TEST(BuildDefinitionStore, ImportsCountRecordsWithLowSixteenBitChecks) {
  Store s;
  // The count of 2 ends the reading before key 0xCC, although its record is complete. Keys are
  // hexadecimal with or without 0x, and the check 0x1BEEF is cut to its low 16 bits, 0xBEEF.
  ASSERT_TRUE(WriteRawScript(s.script,
                             u"<Count>2</Count><F>0xAA</F><S>1BEEF</S><D>A</D><F>BB</F><S>2</S><D>B</D>"
                             u"<F>CC</F><S>3</S><D>C</D>"));
  ASSERT_EQ(virusdb::BuildDefinitionStoreAt(ToU16(s.volume), ToU16(s.script), virusdbtest::kMask), kStoreBuilt);
  const auto rows = Signatures(s);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].number, 0xBBu);
  EXPECT_EQ(rows[1].number, 0xAAu);
  EXPECT_EQ(rows[1].check, 0xBEEF);
}

TEST(AppendDefinitions, AddsRecordsAndDeletesTheScript) {
  Store s;
  ASSERT_EQ(s.Build({{1, 1, u"One"}}), kStoreBuilt);
  const std::string update = s.dir.File("0001.scrt");
  ASSERT_TRUE(WriteScript(update, {{2, 2, u"Two"}, {1, 9, u"One again"}}));
  // Key 1 is already in the store with check 1, but check 9 makes this a different record, so both
  // records of the script are added and counted.
  EXPECT_EQ(virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(update), virusdbtest::kMask), 2);
  EXPECT_EQ(testsupport::FileSize(update), -1);
  const auto rows = Signatures(s);
  ASSERT_EQ(rows.size(), 3u);
  // Nothing is replaced: both records of key 1 are there and found.
  CVirusDB db;
  ASSERT_EQ(db.Open(ToU16(s.volume).c_str()), kVirusDBOpened);
  // Holds kNameUnits units, the size that detection names fit with their NUL.
  char16_t name[64];
  EXPECT_TRUE(db.LookUp(1, 1, name));
  EXPECT_EQ(std::u16string(name), u"One");
  EXPECT_TRUE(db.LookUp(1, 9, name));
  EXPECT_EQ(std::u16string(name), u"One again");
  EXPECT_TRUE(db.LookUp(2, 2, name));
}

TEST(AppendDefinitions, WithoutAStoreFailsAndKeepsTheScript) {
  Store s;
  const std::string update = s.dir.File("0002.scrt");
  ASSERT_TRUE(WriteScript(update, {{2, 2, u"Two"}}));
  // A missing store gives -1, which callers can tell from 0, the result when there was nothing to
  // add.
  EXPECT_EQ(virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(update), virusdbtest::kMask), -1);
  EXPECT_GT(testsupport::FileSize(update), 0) << "kept for another try";
  EXPECT_EQ(testsupport::FileSize(s.volume), -1);  // not created by the append

  // Once the store is there, the same script goes in and is deleted.
  ASSERT_EQ(s.Build({{1, 1, u"One"}}), kStoreBuilt);
  EXPECT_EQ(virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(update), virusdbtest::kMask), 1);
  EXPECT_EQ(testsupport::FileSize(update), -1);
}

TEST(AppendDefinitions, RecordsTheStoreHoldsAreNotAddedAgain) {
  Store s;
  ASSERT_EQ(s.Build({{1, 1, u"One"}, {2, 2, u"Two"}}), kStoreBuilt);
  const std::string update = s.dir.File("0003.scrt");
  // Same key and check with another name, same key with another check, and
  // an exact copy of a held record.
  ASSERT_TRUE(WriteScript(update, {{1, 1, u"One renamed"}, {2, 3, u"Two"}, {2, 2, u"Two"}, {4, 4, u"Four"},
                                   {4, 4, u"Four"}}));
  // A record counts as held only when key, check and name all agree. Of the five, {2, 2, Two} is
  // in the store and the second {4, 4, Four} repeats one from the same script, so 3 are added and
  // 2 + 3 = 5 remain.
  EXPECT_EQ(virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(update), virusdbtest::kMask), 3);
  EXPECT_EQ(Signatures(s).size(), 5u);
}

// Two appends at once into one store (as two Communication processes
// would run them): both finish, neither loses a record.
TEST(AppendDefinitions, TwoAppendsAtOnceBothFinish) {
  Store s;
  ASSERT_EQ(s.Build({{1, 1, u"One"}}), kStoreBuilt);
  const long each = 30000;
  std::vector<DefinitionRecord> first, second;
  // The two key ranges do not meet, and i stays below 65,536, so no check value wraps. Each record
  // is therefore unique across both scripts.
  for (long i = 0; i < each; ++i) {
    first.push_back({static_cast<uint32_t>(0x20000000 + i), static_cast<uint16_t>(i), u"First.Bulk"});
    second.push_back({static_cast<uint32_t>(0x30000000 + i), static_cast<uint16_t>(i), u"Second.Bulk"});
  }
  const std::string a = s.dir.File("a.scrt"), b = s.dir.File("b.scrt"), b_again = s.dir.File("b-again.scrt");
  ASSERT_TRUE(WriteScript(a, first));
  ASSERT_TRUE(WriteScript(b, second));
  ASSERT_TRUE(WriteScript(b_again, second));
  // Starts at a value that is neither a count nor the -1 of a failed append, so a result that was
  // never stored would show.
  long results[3] = {-2, -2, -2};
  {
    std::thread one([&] { results[0] = virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(a), virusdbtest::kMask); });
    std::thread two([&] { results[1] = virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(b), virusdbtest::kMask); });
    std::thread three(
        [&] { results[2] = virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(b_again), virusdbtest::kMask); });
    one.join();
    two.join();
    three.join();
  }
  EXPECT_EQ(results[0], each);
  // Which of the two threads adds the shared records is left to timing, so only their sum is
  // fixed.
  EXPECT_EQ(results[1] + results[2], each) << "the same script twice at once adds its records once";
  // The sum alone would also accept -1 and 30,001, so each result is checked for failure too.
  EXPECT_GE(results[1], 0);
  EXPECT_GE(results[2], 0);
  for (const std::string& script : {a, b, b_again}) EXPECT_EQ(testsupport::FileSize(script), -1) << script;
  // The first record and two sets of 30,000 make 60,001.
  EXPECT_EQ(Signatures(s).size(), static_cast<size_t>(1 + 2 * each));
}

TEST(AppendDefinitions, MissingScriptAddsNothing) {
  Store s;
  ASSERT_EQ(s.Build({{1, 1, u"One"}}), kStoreBuilt);
  // Unlike a missing store, a missing script is no error: the result is 0 and the store keeps its
  // one record.
  EXPECT_EQ(virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(s.dir.File("gone.scrt")), virusdbtest::kMask), 0);
  EXPECT_EQ(Signatures(s).size(), 1u);
}

}  // namespace

// Child of the interrupted-import test: marks that it started, then appends.
int ChildAppend(const std::string& volume, const std::string& script, const std::string& started_marker) {
  // Written before the append starts, so the parent's delay runs from about the start of the
  // import and not from the launch of the process.
  testsupport::WriteFile(started_marker, "started");
  // A count of 0 is a success as well; only a negative result gives exit code 1.
  return virusdb::AppendDefinitionsAt(ToU16(volume), ToU16(script), virusdbtest::kMask) >= 0 ? 0 : 1;
}

namespace {

// An import killed at any moment keeps its script, and running the script
// again then leaves every record in the store exactly once.
TEST(AppendDefinitions, KilledImportKeepsItsScriptAndARerunCompletesIt) {
  std::vector<DefinitionRecord> records;
  // Keys start at 0x10000 and so cannot equal key 1 of the store built below. The large number
  // makes the import long enough for a kill to land inside it.
  for (uint32_t i = 0; i < 60000; ++i) records.push_back({0x10000 + i, static_cast<uint16_t>(i), u"Bulk.Record"});
  // Where a kill lands depends on the machine, so the checks below accept an import that had added
  // nothing, a part or everything.
  for (int delay_ms : {0, 40, 300}) {
    SCOPED_TRACE(testing::Message() << "killed after " << delay_ms << " ms");
    Store s;
    ASSERT_EQ(s.Build({{1, 1, u"One"}}), kStoreBuilt);
    const std::string update = s.dir.File("bulk.scrt");
    const std::string marker = s.dir.File("started");
    ASSERT_TRUE(WriteScript(update, records));
    testsupport::Child child({"--append-definitions", s.volume, update, marker});
    ASSERT_TRUE(child.started());
    while (testsupport::FileSize(marker) <= 0) testsupport::SleepMs(1);
    testsupport::SleepMs(delay_ms);
    child.Kill();
    // Waits for the process to be gone, so that it no longer has the store open when the rows are
    // counted.
    child.Wait();
    const size_t after_kill = Signatures(s).size();
    EXPECT_LE(after_kill, 1 + records.size());
    if (testsupport::FileSize(update) > 0) {
      // The rerun adds just what is missing. With 20,001 rows after the kill, it must return 1 +
      // 60,000 - 20,001 = 40,000.
      EXPECT_EQ(virusdb::AppendDefinitionsAt(ToU16(s.volume), ToU16(update), virusdbtest::kMask),
                static_cast<long>(1 + records.size() - after_kill));
    } else {
      EXPECT_EQ(after_kill, 1 + records.size()) << "the script goes only once all of it is in";
    }
    const auto rows = Signatures(s);
    ASSERT_EQ(rows.size(), 1 + records.size());
    // The row count alone would not notice a lost record made up for by a doubled one. Sorting
    // puts equal keys side by side, where adjacent_find sees them.
    std::vector<uint32_t> keys;
    for (const Row& row : rows) keys.push_back(row.number);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "a key twice";
  }
}

}  // namespace
