// The CE database layer within one process.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/cedb/tests/cedb_fixture.h"

using namespace cedbtest;
using testsupport::TempDir;
using testsupport::ToU16;

// Exercises the database layer through its plain calls: mount rules, sort orders, seeks, deletion,
// write batches and several mounts of one volume. The fixture only names a volume file that does
// not exist yet; a case first creates it, often with MakeSignatureVolume, and then works through
// OpenDb, whose destructor closes and unmounts. Writes return record ids, and these are what later
// seeks are compared with. A successful seek also sets the current record, from which reads and
// relative seeks start, so the order of the seeks within a case matters. Seeks, writes and
// database creation report failure as id 0.
class CedbTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::u16string path = ToU16(dir.File("HalvexDB.cdb"));
};

TEST_F(CedbTest, MountRulesForMissingEmptyAndForeignFiles) {
  CEGUID volume = {};
  EXPECT_FALSE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_EXISTING)) << "missing file";
  // Leaves a file of zero length at path; the CEDB_OPEN_ALWAYS mount further down depends on it
  // still being there.
  ASSERT_TRUE(testsupport::WriteFile(dir.File("HalvexDB.cdb"), ""));
  EXPECT_FALSE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_EXISTING)) << "empty file";

  const std::string foreign = "This is a text file, not a database volume.\n";
  const std::string other = dir.File("other.txt");
  ASSERT_TRUE(testsupport::WriteFile(other, foreign));
  EXPECT_FALSE(CeMountDBVolEx(&volume, ToU16(other).c_str(), nullptr, CEDB_OPEN_EXISTING));
  // CEDB_OPEN_ALWAYS may create a volume or fill an empty file, but it must not take over a file
  // with other content, so the bytes are read back and compared.
  EXPECT_FALSE(CeMountDBVolEx(&volume, ToU16(other).c_str(), nullptr, CEDB_OPEN_ALWAYS));
  std::string after;
  ASSERT_TRUE(testsupport::ReadFile(other, &after));
  EXPECT_EQ(after, foreign) << "a foreign file must be left as it was";

  ASSERT_TRUE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_ALWAYS)) << "empty file becomes a volume";
  EXPECT_TRUE(CeUnmountDBVol(&volume));
  EXPECT_FALSE(CeUnmountDBVol(&volume)) << "second unmount";
  // Mounting with CEDB_OPEN_EXISTING now succeeds on the path that was refused twice above, which
  // shows that the earlier mount left a real volume in the file.
  ASSERT_TRUE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_EXISTING));
  EXPECT_TRUE(CeUnmountDBVol(&volume));
}

// A mount that only reads creates nothing, writes nothing and reads what
// is there; only an existing volume is mounted so.
TEST_F(CedbTest, ReadOnlyMountReadsAndNeverWrites) {
  CEGUID volume = {};
  EXPECT_FALSE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY));
  // A size of -1 stands for no file at all, as opposed to 0 for an empty one.
  EXPECT_EQ(testsupport::FileSize(dir.File("HalvexDB.cdb")), -1) << "a read-only mount created the file";
  // Creating and only reading contradict each other, so this pair of flags is refused as a bad
  // parameter before any file appears.
  EXPECT_FALSE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_ALWAYS | CEDB_OPEN_READ_ONLY));
  EXPECT_EQ(CeGetLastError(), CE_ERROR_INVALID_PARAMETER);
  EXPECT_EQ(testsupport::FileSize(dir.File("HalvexDB.cdb")), -1);

  ASSERT_TRUE(MakeSignatureVolume(path));
  {
    // The inner block ends the writing mount before the read-only one begins, so the reader finds
    // the record in the volume itself.
    OpenDb writer(path, u"Sigs", kKey, CEDB_OPEN_EXISTING);
    ASSERT_NE(writer.db, CE_INVALID_HANDLE);
    ASSERT_NE(WriteSignature(writer.db, 0x1234, 7, u"kept"), 0u);
  }
  OpenDb reader(path, u"Sigs", kKey, CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY);
  ASSERT_NE(reader.db, CE_INVALID_HANDLE);
  EXPECT_EQ(WriteSignature(reader.db, 0x5678, 8, u"refused"), 0u);
  CEDBASEINFOEX info = DatabaseInfo(u"More", 1, {kKey});
  EXPECT_EQ(CeCreateDatabaseWithProps(&reader.volume, &info, 0, nullptr), 0u);
  // The order is descending, so a stored 0x5678 would stand before 0x1234. Finding "kept" in first
  // place already rules it out, and the failed step afterwards shows that there is no second
  // record.
  ASSERT_NE(CeSeekDatabaseEx(reader.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u);
  Signature first;
  ASSERT_TRUE(ReadSignature(reader.db, &first));
  EXPECT_EQ(first.name, u"kept");
  EXPECT_EQ(CeSeekDatabaseEx(reader.db, CEDB_SEEK_CURRENT, 1, 1, nullptr), 0u) << "the refused write is not there";
}

// One pass over a numeric sort order hands over every record's value once,
// whatever the order is on; other databases' records and other properties
// stay out, and the position stays where it was.
TEST_F(CedbTest, SortValuePassSeesEveryValueOfTheOrderOnce) {
  ASSERT_TRUE(MakeSignatureVolume(path));
  OpenDb by_key(path, u"Sigs", kKey);
  ASSERT_NE(by_key.db, CE_INVALID_HANDLE);
  // Shares the property kKey with "Sigs", so a pass that selected by property alone would also
  // pick up 0xDEAD.
  CEDBASEINFOEX other = DatabaseInfo(u"Other", 1, {kKey});
  ASSERT_NE(CeCreateDatabaseWithProps(&by_key.volume, &other, 0, nullptr), 0u);
  {
    SORTORDERSPECEX s = SortOn(kKey);
    CEOID oid = 0;
    CEHANDLE db = CeOpenDatabaseInSession(by_key.session, &by_key.volume, &oid, u"Other", &s, 0, nullptr);
    ASSERT_NE(WriteSignature(db, 0xDEAD, 1, u"elsewhere"), 0u);
    CeCloseHandle(db);
  }
  // The repeated 7 must be reported twice, 0 must not be taken for a missing value, and 0x80000000
  // and 0xFFFFFFFF must come through as unsigned numbers.
  const std::vector<uint32_t> keys = {7, 0xFFFFFFFF, 7, 0, 0x80000000};
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_NE(WriteSignature(by_key.db, keys[i], 0xAAAA, u"n"), 0u);
  // Parks the position on the second record, key 0x80000000 in descending order, so that the check
  // after the pass can tell whether it moved.
  const CEOID second = CeSeekDatabaseEx(by_key.db, CEDB_SEEK_BEGINNING, 1, 1, nullptr);
  ASSERT_NE(second, 0u);

  std::vector<uint32_t> seen;
  // Captures nothing, so it can convert to a plain function pointer; the vector to fill travels
  // through context instead.
  auto collect = [](void* context, uint32_t value) { static_cast<std::vector<uint32_t>*>(context)->push_back(value); };
  ASSERT_TRUE(CeReadSortValues(by_key.db, collect, &seen));
  // Both sides are sorted before comparing, so the case checks the values and how often they
  // occur, not the order in which the pass delivers them.
  std::vector<uint32_t> expected = keys;
  std::sort(expected.begin(), expected.end());
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, expected);
  // A relative seek by 0 returns the current record without moving on.
  EXPECT_EQ(CeSeekDatabaseEx(by_key.db, CEDB_SEEK_CURRENT, 0, 1, nullptr), second) << "the position moved";

  OpenDb by_check(path, u"Sigs", kCheck);
  // collect appends, so the values of the first pass have to go before the next one.
  seen.clear();
  ASSERT_TRUE(CeReadSortValues(by_check.db, collect, &seen));
  // The same five records seen through the kCheck order: every record holds 0xAAAA, so five equal
  // values are expected and none may be merged.
  EXPECT_EQ(seen, std::vector<uint32_t>(keys.size(), 0xAAAA));
  OpenDb by_name(path, u"Sigs", kName);
  EXPECT_FALSE(CeReadSortValues(by_name.db, collect, &seen)) << "a text order";
  EXPECT_FALSE(CeReadSortValues(CE_INVALID_HANDLE, collect, &seen));
}

TEST_F(CedbTest, DatabasesAreCreatedOnceAndOpenedByName) {
  ASSERT_TRUE(MakeSignatureVolume(path));
  CEGUID volume = {};
  ASSERT_TRUE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_EXISTING));
  CEDBASEINFOEX info = DatabaseInfo(u"Sigs", 1, {kKey});
  EXPECT_EQ(CeCreateDatabaseWithProps(&volume, &info, 0, nullptr), 0u) << "duplicate name";
  CEHANDLE session = CeCreateSession(&volume);
  ASSERT_NE(session, CE_INVALID_HANDLE);
  SORTORDERSPECEX on_key = SortOn(kKey);
  // kStamp and kKey share id 0 and differ only in type, text against UI4, so a lookup that
  // compared ids alone would wrongly accept this order.
  SORTORDERSPECEX on_stamp = SortOn(kStamp);
  CEOID oid = 0;
  EXPECT_EQ(CeOpenDatabaseInSession(session, &volume, &oid, u"Missing", &on_key, 0, nullptr), CE_INVALID_HANDLE);
  EXPECT_EQ(CeOpenDatabaseInSession(session, &volume, &oid, u"Sigs", &on_stamp, 0, nullptr), CE_INVALID_HANDLE)
      << "a property that is no sort order of the database";
  CEHANDLE db = CeOpenDatabaseInSession(session, &volume, &oid, u"Sigs", &on_key, 0, nullptr);
  ASSERT_NE(db, CE_INVALID_HANDLE);
  // oid went in as 0, so the database was found by its name and the call filled in the id.
  EXPECT_NE(oid, 0u);
  EXPECT_EQ(CeSeekDatabaseEx(db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u) << "empty database";
  CeCloseHandle(db);
  CeCloseHandle(session);
  CeUnmountDBVol(&volume);
}

TEST_F(CedbTest, DescendingOrderPutsTheLaterOfEqualValuesFirst) {
  ASSERT_TRUE(MakeSignatureVolume(path));
  OpenDb open(path, u"Sigs", kKey);
  ASSERT_NE(open.db, CE_INVALID_HANDLE);
  const CEOID a = WriteSignature(open.db, 5, 1, u"five-first");
  const CEOID b = WriteSignature(open.db, 9, 2, u"nine");
  const CEOID c = WriteSignature(open.db, 5, 3, u"five-second");
  const CEOID d = WriteSignature(open.db, 0xFFFFFFFF, 4, u"max \u00e9\u4e2d");
  ASSERT_TRUE(a && b && c && d);

  // Keys descending give 0xFFFFFFFF (d), 9 (b), then the two fives; of these c was written after a
  // and so comes first.
  const CEOID expected[] = {d, b, c, a};  // ties follow the direction too
  for (uint32_t i = 0; i < 4; ++i) {
    // 99 is no possible position among four records, so a seek that left index untouched would be
    // noticed.
    uint32_t index = 99;
    EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, i, 1, &index), expected[i]) << i;
    EXPECT_EQ(index, i);
  }
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 4, 1, nullptr), 0u);
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_END, 0, 1, nullptr), a);

  CEPROPVAL five = {};
  five.propid = kKey;
  five.val.ulVal = 5;
  uint32_t index = 0;
  // First in sort order, not first written: the fives stand at positions 2 (c) and 3 (a), so c is
  // found.
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&five), 1, &index), c);
  EXPECT_EQ(index, 2u);
  Signature sig;
  ASSERT_TRUE(ReadSignature(open.db, &sig));
  EXPECT_EQ(sig.props, 3);
  EXPECT_EQ(sig.key, 5u);
  EXPECT_EQ(sig.check, 3);
  EXPECT_EQ(sig.name, u"five-second");
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 1, 1, &index), a) << "the other five is one step on";
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 1, 1, nullptr), 0u) << "past the last record";

  ASSERT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), d);
  ASSERT_TRUE(ReadSignature(open.db, &sig));
  EXPECT_EQ(sig.key, 0xFFFFFFFFu);
  EXPECT_EQ(sig.name, u"max \u00e9\u4e2d");

  // A value seek without a position asked for still leaves relative seeks right.
  CEPROPVAL nine = five;
  nine.val.ulVal = 9;
  // No index is asked for, yet the layer must still know that b stands at position 1: two steps on
  // is 3 (a), and in the second round one step on is 2 (c).
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&nine), 1, nullptr), b);
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 2, 1, &index), a);
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&nine), 1, nullptr), b);
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 1, 1, &index), c);
  EXPECT_EQ(index, 2u);

  CEPROPVAL seven = five;
  seven.val.ulVal = 7;
  // 7 would fall between 9 and 5, but this seek wants an exact match and does not settle for a
  // neighbour. The failure also drops the current record, so the read after it returns false
  // instead of repeating c.
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&seven), 1, nullptr), 0u);
  EXPECT_FALSE(ReadSignature(open.db, &sig)) << "no current record after a failed seek";
}

// Single steps from the beginning reach every record once, in the sort's
// order, equal values following the sort's direction, for numbers and
// texts alike; a step from a record that went meanwhile goes on from where
// it stood.
TEST_F(CedbTest, SingleStepsWalkEachOrderWithTiesInItsDirection) {
  struct Case {
    const char* name;
    CEPROPID prop;
    uint32_t flags;
    // Number descending, for example: the nines 4 and 1, the fives 5, 2 and 0, then 3. Later
    // writes lead within a tie, and the ascending lists are the exact reverse of the descending
    // ones.
    std::vector<int> expected;  // indices into the writes below
  };
  // Writes: 0 (5,"b"), 1 (9,"a"), 2 (5,"b"), 3 (1,"c"), 4 (9,"a"), 5 (5,"b").
  const Case cases[] = {
      {"number descending", kKey, CEDB_SORT_DESCENDING, {4, 1, 5, 2, 0, 3}},
      {"number ascending", kKey, 0, {3, 0, 2, 5, 1, 4}},
      {"text descending", kName, CEDB_SORT_DESCENDING, {3, 5, 2, 0, 4, 1}},
      {"text ascending", kName, 0, {1, 4, 0, 2, 5, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A folder for each round, so that no round finds the "Sigs" of the one before.
    TempDir own;
    const std::u16string volume_path = ToU16(own.File("v.cdb"));
    CEGUID volume = {};
    ASSERT_TRUE(CeMountDBVolEx(&volume, volume_path.c_str(), nullptr, CEDB_OPEN_ALWAYS));
    // The only sort order has this property and direction, and OpenDb below asks for the same
    // pair.
    CEDBASEINFOEX info = DatabaseInfo(u"Sigs", 1, {c.prop}, c.flags);
    ASSERT_NE(CeCreateDatabaseWithProps(&volume, &info, 0, nullptr), 0u);
    CeUnmountDBVol(&volume);
    OpenDb open(volume_path, u"Sigs", c.prop, CEDB_OPEN_EXISTING, c.flags);
    ASSERT_NE(open.db, CE_INVALID_HANDLE);
    const std::pair<uint32_t, const char16_t*> writes[] = {{5, u"b"}, {9, u"a"}, {5, u"b"},
                                                            {1, u"c"}, {9, u"a"}, {5, u"b"}};
    std::vector<CEOID> ids;
    for (const auto& w : writes) ids.push_back(WriteSignature(open.db, w.first, 0, w.second));
    std::vector<CEOID> expected;
    // Turns the write numbers of the table into the record ids that seeks return.
    for (int i : c.expected) expected.push_back(ids[i]);

    std::vector<CEOID> walked;
    uint32_t index = 0;
    for (CEOID oid = CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr); oid;
         oid = CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 1, 1, nullptr))
      walked.push_back(oid);
    EXPECT_EQ(walked, expected);
    // An absolute seek followed by a step must agree with the walk: position 2, then 3. This also
    // leaves open on expected[3], the record that is deleted next.
    ASSERT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 2, 1, &index), expected[2]);
    EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 1, 1, &index), expected[3]);
    EXPECT_EQ(index, 3u);

    // Another mount deletes the current record; the next step still lands
    // on the record after it.
    OpenDb other(volume_path, u"Sigs", c.prop, CEDB_OPEN_EXISTING, c.flags);
    // Deletion goes by record id, so other needs no seek of its own. The step by open must then
    // reach expected[4]; counting from the closed gap would skip it and land on expected[5].
    ASSERT_TRUE(CeDeleteRecord(other.db, expected[3]));
    EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CURRENT, 1, 1, nullptr), expected[4]);
  }
}

TEST_F(CedbTest, TextSortOrderAndDeletion) {
  CEGUID volume = {};
  ASSERT_TRUE(CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_ALWAYS));
  CEDBASEINFOEX info = DatabaseInfo(u"LogRecords", 0, {kStamp, kCheck, kName});
  ASSERT_NE(CeCreateDatabaseWithProps(&volume, &info, 0, nullptr), 0u);
  CeUnmountDBVol(&volume);

  OpenDb open(path, u"LogRecords", kStamp);
  ASSERT_NE(open.db, CE_INVALID_HANDLE);
  // WriteSignature always stores a numeric key, so records that start with a text stamp need their
  // own writer.
  auto write = [&](const std::u16string& stamp, uint16_t code) {
    CEPROPVAL v[3] = {};
    v[0].propid = kStamp;
    v[0].val.lpwstr = const_cast<char16_t*>(stamp.c_str());
    v[1].propid = kCheck;
    v[1].val.uiVal = code;
    v[2].propid = kName;
    v[2].val.lpwstr = const_cast<char16_t*>(u"text");
    return CeWriteRecordProps(open.db, 0, 3, v);
  };
  // Zeros sort below any stamp starting with "2007", so in descending order this record stays
  // last, although it was written first.
  const CEOID mark = write(u"0000000000 00000000", 0);
  const CEOID older = write(u"2007-12-21 13:05:09", 101);
  const CEOID newer = write(u"2007-12-21 16:05:09", 102);
  ASSERT_TRUE(mark && older && newer);

  CEPROPVAL end_mark = {};
  end_mark.propid = kStamp;
  end_mark.val.lpwstr = const_cast<char16_t*>(u"0000000000 00000000");
  uint32_t index = 0;
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&end_mark), 1, &index),
            mark);
  EXPECT_EQ(index, 2u) << "the End Mark's position is the number of records above it";
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), newer);
  // A seek by record id reports the position as well: newer is at 0, older at 1, mark at 2.
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_CEOID, older, 1, &index), older);
  EXPECT_EQ(index, 1u);

  EXPECT_TRUE(CeDeleteRecord(open.db, older));
  EXPECT_FALSE(CeDeleteRecord(open.db, older)) << "already gone";
  // With older gone, mark moves up from position 2 to 1, and the value seek after this must report
  // the same new position.
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 1, 1, nullptr), mark);
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&end_mark), 1, &index),
            mark);
  EXPECT_EQ(index, 1u);
}

TEST_F(CedbTest, BadArgumentsFailWithoutSideEffects) {
  ASSERT_TRUE(MakeSignatureVolume(path));
  OpenDb open(path, u"Sigs", kKey);
  ASSERT_NE(open.db, CE_INVALID_HANDLE);
  CEPROPVAL blob = {};
  blob.propid = 0x00000041;  // a type the layer does not store
  EXPECT_EQ(CeWriteRecordProps(open.db, 0, 1, &blob), 0u);
  EXPECT_EQ(CeWriteRecordProps(open.db, 0, 0, nullptr), 0u);
  EXPECT_EQ(CeWriteRecordProps(nullptr, 0, 1, &blob), 0u);
  EXPECT_EQ(CeSeekDatabaseEx(open.session, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u) << "session is no database";
  // Follows the refused writes on purpose: the database must still be empty.
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u) << "nothing was written";
  // Points at a local variable, where ReadSignature passes null, so the call meets memory that it
  // did not allocate.
  uint8_t* buffer = reinterpret_cast<uint8_t*>(&blob);
  uint16_t count = 0;
  EXPECT_EQ(CeReadRecordPropsEx(open.db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, nullptr, nullptr), 0u)
      << "a caller buffer is not reallocated";
  EXPECT_FALSE(CeCloseHandle(nullptr));
}

TEST_F(CedbTest, WriteBatchCommitsOrDropsAsOne) {
  ASSERT_TRUE(MakeSignatureVolume(path));
  OpenDb open(path, u"Sigs", kKey);
  ASSERT_NE(open.db, CE_INVALID_HANDLE);
  // The batch belongs to the session, and it covers the writes through open.db because that handle
  // was opened in the same session.
  ASSERT_TRUE(CeBeginWriteBatch(open.session));
  EXPECT_FALSE(CeBeginWriteBatch(open.session)) << "batches do not nest";
  for (uint32_t k = 1; k <= 10; ++k) ASSERT_NE(WriteSignature(open.db, k, 0, u"dropped"), 0u);
  ASSERT_TRUE(CeEndWriteBatch(open.session, false));
  // All ten writes returned an id, yet ending the batch with false leaves nothing behind.
  EXPECT_EQ(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u);

  ASSERT_TRUE(CeBeginWriteBatch(open.session));
  for (uint32_t k = 1; k <= 10; ++k) ASSERT_NE(WriteSignature(open.db, k, 0, u"kept"), 0u);
  ASSERT_TRUE(CeEndWriteBatch(open.session, true));
  // Offset 9 is the tenth record, so this one seek fails if any of the ten is lost.
  EXPECT_NE(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 9, 1, nullptr), 0u);
  EXPECT_FALSE(CeEndWriteBatch(open.session, true)) << "no batch open";
}

TEST_F(CedbTest, TwoMountsInOneProcessSeeEachOthersWrites) {
  ASSERT_TRUE(MakeSignatureVolume(path));
  OpenDb reader(path, u"Sigs", kKey, CEDB_OPEN_EXISTING);
  OpenDb writer(path, u"Sigs", kKey, CEDB_OPEN_EXISTING);
  ASSERT_NE(reader.db, CE_INVALID_HANDLE);
  ASSERT_NE(writer.db, CE_INVALID_HANDLE);
  // The reader looks once while the database is empty, so the next seek shows that it does not go
  // on answering from that earlier view.
  EXPECT_EQ(CeSeekDatabaseEx(reader.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u);
  const CEOID oid = WriteSignature(writer.db, 42, 7, u"seen");
  EXPECT_EQ(CeSeekDatabaseEx(reader.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), oid);

  // With a read window the reader may lag, but never past the window.
  ASSERT_TRUE(CeSetReadWindow(&reader.volume, 100));
  // This seek runs with the window already set, so the reader may hold a view that is out of date
  // once 43 is written.
  EXPECT_EQ(CeSeekDatabaseEx(reader.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), oid);
  const CEOID later = WriteSignature(writer.db, 43, 7, u"later");
  // 150 ms is longer than the window of 100, so the reader has to look afresh; 43 sorts above 42
  // and must now come first.
  testsupport::SleepMs(150);
  EXPECT_EQ(CeSeekDatabaseEx(reader.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), later);
  EXPECT_NE(WriteSignature(reader.db, 44, 7, u"a reader with a window still writes"), 0u);
}
