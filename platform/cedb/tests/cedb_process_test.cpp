// The CE database layer shared between processes: this test program runs
// itself as the other process (see cedb_test_main.cpp).
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "platform/cedb/tests/cedb_fixture.h"

using namespace cedbtest;
using testsupport::TempDir;
using testsupport::ToU16;

// Child: writes records with keys first..first+count-1, then exits 0.
// count 0 means forever (until killed).
int ChildWriter(const std::string& path, uint32_t first, uint32_t count) {
  OpenDb open(ToU16(path), u"Sigs", kKey, CEDB_OPEN_EXISTING);
  if (!open.db) return 3;
  for (uint32_t k = first; count == 0 || k < first + count; ++k) {
    if (!WriteSignature(open.db, k, static_cast<uint16_t>(k), u"written by the child")) return 4;
    if (count == 0) testsupport::SleepMs(1);  // a steady writer, not a flood
  }
  return 0;
}

namespace {

// Keys of all records, and whether each record came back whole.
std::set<uint32_t> AllKeys(CEHANDLE db, bool* all_whole) {
  std::set<uint32_t> keys;
  *all_whole = true;
  for (CEOID oid = CeSeekDatabaseEx(db, CEDB_SEEK_BEGINNING, 0, 1, nullptr); oid;
       oid = CeSeekDatabaseEx(db, CEDB_SEEK_CURRENT, 1, 1, nullptr)) {
    Signature sig;
    if (!ReadSignature(db, &sig) || sig.props != 3 || sig.check != static_cast<uint16_t>(sig.key) ||
        sig.name.empty()) {
      *all_whole = false;
    }
    keys.insert(sig.key);
  }
  return keys;
}

}  // namespace

TEST(CedbProcesses, TwoProcessesWriteOneVolumeAtOnce) {
  TempDir dir;
  const std::string path = dir.File("HalvexDB.cdb");
  ASSERT_TRUE(MakeSignatureVolume(ToU16(path)));
  OpenDb open(ToU16(path), u"Sigs", kKey, CEDB_OPEN_EXISTING);
  ASSERT_NE(open.db, CE_INVALID_HANDLE);

  testsupport::Child child({"--cedb-writer", path, "1000", "200"});
  ASSERT_TRUE(child.started());
  for (uint32_t k = 1; k <= 200; ++k) ASSERT_NE(WriteSignature(open.db, k, static_cast<uint16_t>(k), u"parent"), 0u);
  EXPECT_EQ(child.Wait(), 0);

  bool whole = false;
  const std::set<uint32_t> keys = AllKeys(open.db, &whole);
  EXPECT_TRUE(whole);
  EXPECT_EQ(keys.size(), 400u);
  EXPECT_EQ(*keys.rbegin(), 1199u);
  CEPROPVAL v = {};
  v.propid = kKey;
  v.val.ulVal = 1100;
  EXPECT_NE(CeSeekDatabaseEx(open.db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&v), 1, nullptr), 0u)
      << "the child's record is seen by the parent's next seek";
}

TEST(CedbProcesses, KilledWriterLosesNoCompletedWrite) {
  TempDir dir;
  const std::string path = dir.File("HalvexDB.cdb");
  ASSERT_TRUE(MakeSignatureVolume(ToU16(path)));
  uint32_t newest_before_kill = 0;
  {
    OpenDb open(ToU16(path), u"Sigs", kKey, CEDB_OPEN_EXISTING);
    ASSERT_NE(open.db, CE_INVALID_HANDLE);
    testsupport::Child child({"--cedb-writer", path, "1", "0"});
    ASSERT_TRUE(child.started());
    // Wait until the child has completed a good number of writes.
    for (int tries = 0; tries < 400; ++tries) {
      if (CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 49, 1, nullptr)) break;
      testsupport::SleepMs(25);
    }
    // Keys are written in ascending order, so the newest key seen proves
    // that every key up to it was a completed write.
    Signature newest;
    ASSERT_NE(CeSeekDatabaseEx(open.db, CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u);
    ASSERT_TRUE(ReadSignature(open.db, &newest));
    newest_before_kill = newest.key;
    child.Kill();
    child.Wait();
  }
  ASSERT_GE(newest_before_kill, 50u);

  OpenDb reopened(ToU16(path), u"Sigs", kKey, CEDB_OPEN_EXISTING);
  ASSERT_NE(reopened.db, CE_INVALID_HANDLE) << "the volume mounts after the crash";
  bool whole = false;
  const std::set<uint32_t> after = AllKeys(reopened.db, &whole);
  EXPECT_TRUE(whole) << "no half-written record";
  // What survives is the prefix 1..n of the keys, and n reaches the newest
  // key seen before the kill.
  ASSERT_FALSE(after.empty());
  EXPECT_EQ(*after.begin(), 1u);
  EXPECT_EQ(*after.rbegin(), after.size());
  EXPECT_GE(after.size(), newest_before_kill);
  EXPECT_NE(WriteSignature(reopened.db, 0xABCDEF, 0xCDEF, u"after the crash"), 0u);
}
