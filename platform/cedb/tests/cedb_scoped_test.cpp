// The CE database handles that release themselves.
#include <gtest/gtest.h>

#include <utility>

#include "platform/cedb/cedb_scoped.h"
#include "platform/cedb/tests/cedb_fixture.h"

using namespace cedbtest;
using testsupport::TempDir;
using testsupport::ToU16;

// Exercises the owning wrappers for volumes, handles and record buffers. Release is judged from
// outside, by whether the volume file is still open and whether a session can still be made on an
// old volume id. SetUp leaves a closed volume with one database, the cases mount it through
// ScopedCeVolume, and OpenOn hands out raw handles that the caller has to wrap.
class CedbScopedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A volume holding one database, closed again before each case.
    OpenDb made(path, u"Signatures", kKey);
    // Only the mount is checked: the database does not exist yet, so made.db is invalid and made
    // serves as a mount that its destructor undoes.
    ASSERT_TRUE(made.mounted);
    const CEDBASEINFOEX info = DatabaseInfo(u"Signatures", 1, {kKey});
    CEOID oid = CeCreateDatabaseWithProps(&made.volume, &info, 0, nullptr);
    ASSERT_NE(oid, 0u);
  }
  // A session and the database opened on volume.
  std::pair<CEHANDLE, CEHANDLE> OpenOn(CEGUID* volume) {
    const CEHANDLE session = CeCreateSession(volume);
    const SORTORDERSPECEX sort = SortOn(kKey);
    CEOID oid = 0;
    return {session, CeOpenDatabaseInSession(session, volume, &oid, u"Signatures", &sort, 0, nullptr)};
  }

  // Initialised in this order: file needs dir, and path needs file.
  TempDir dir;
  std::string file = dir.File("HalvexDB.cdb");
  std::u16string path = ToU16(file);
};

TEST_F(CedbScopedTest, VolumeAndHandlesReleaseTheFileWhenTheyGo) {
  CEGUID copy = {};
  {
    ScopedCeVolume volume;
    ASSERT_TRUE(volume.Mount(path.c_str(), CEDB_OPEN_EXISTING));
    EXPECT_TRUE(volume.mounted());
    // The id is copied out because volume is gone by the time the session attempt below needs it.
    copy = *volume.get();
    auto opened = OpenOn(volume.get());
    // Locals go in reverse order, so the database closes first, then the session, then the mount.
    ScopedCeHandle session(opened.first);
    ScopedCeHandle database(opened.second);
    ASSERT_TRUE(session.valid());
    ASSERT_TRUE(database.valid());
    EXPECT_TRUE(testsupport::FileIsOpen(file));
  }
  EXPECT_FALSE(testsupport::FileIsOpen(file)) << "a handle or the mount kept the volume open";
  EXPECT_EQ(CeCreateSession(&copy), CE_INVALID_HANDLE) << "the volume is still mounted";
}

TEST_F(CedbScopedTest, AHandleKeepsTheFileUntilItIsReset) {
  // Declared outside the block so that it outlives both the session and the mount it was opened
  // on.
  ScopedCeHandle database;
  {
    ScopedCeVolume volume;
    ASSERT_TRUE(volume.Mount(path.c_str(), CEDB_OPEN_EXISTING));
    auto opened = OpenOn(volume.get());
    ScopedCeHandle session(opened.first);
    database.Reset(opened.second);
  }
  ASSERT_TRUE(database.valid());
  EXPECT_TRUE(testsupport::FileIsOpen(file)) << "an open database holds its volume";
  ScopedCeHandle moved(std::move(database));
  EXPECT_FALSE(database.valid());
  EXPECT_TRUE(moved.valid());
  moved.Reset();
  EXPECT_FALSE(moved.valid());
  EXPECT_FALSE(testsupport::FileIsOpen(file));
}

TEST_F(CedbScopedTest, ReleaseHandsTheHandleOverAndRemountReplacesTheMount) {
  CEHANDLE released = CE_INVALID_HANDLE;
  {
    ScopedCeVolume volume;
    ASSERT_TRUE(volume.Mount(path.c_str(), CEDB_OPEN_EXISTING));
    // A copy, because get() refers to the new mount after the second Mount.
    CEGUID first = *volume.get();
    ASSERT_TRUE(volume.Mount(path.c_str(), CEDB_OPEN_EXISTING));
    EXPECT_EQ(CeCreateSession(&first), CE_INVALID_HANDLE) << "the first mount was not released";
    ScopedCeHandle session(CeCreateSession(volume.get()));
    // From here the test owns the session and must close it by hand; until then it keeps the file
    // open, even after the unmount.
    released = session.Release();
    EXPECT_FALSE(session.valid());
  }
  ASSERT_NE(released, CE_INVALID_HANDLE);
  EXPECT_TRUE(testsupport::FileIsOpen(file)) << "a released handle was closed";
  EXPECT_TRUE(CeCloseHandle(released));
  EXPECT_FALSE(testsupport::FileIsOpen(file));

  ScopedCeVolume foreign;
  const std::string text = dir.File("notes.txt");
  ASSERT_TRUE(testsupport::WriteFile(text, "not a volume"));
  EXPECT_FALSE(foreign.Mount(ToU16(text).c_str(), CEDB_OPEN_EXISTING));
  EXPECT_FALSE(foreign.mounted());
}

TEST_F(CedbScopedTest, ARecordBufferIsFreedWithTheObject) {
  ScopedCeVolume volume;
  ASSERT_TRUE(volume.Mount(path.c_str(), CEDB_OPEN_EXISTING));
  auto opened = OpenOn(volume.get());
  ScopedCeHandle session(opened.first);
  ScopedCeHandle database(opened.second);
  CEPROPVAL value = {};
  value.propid = kKey;
  value.val.ulVal = 7;
  ASSERT_NE(CeWriteRecordProps(database.get(), 0, 1, &value), 0u);
  ASSERT_NE(CeSeekDatabaseEx(database.get(), CEDB_SEEK_BEGINNING, 0, 1, nullptr), 0u);
  uint8_t* raw = nullptr;
  uint16_t count = 0;
  uint32_t size = 0;
  ASSERT_NE(CeReadRecordPropsEx(database.get(), CEDB_ALLOWREALLOC, &count, nullptr, &raw, &size, nullptr), 0u);
  // Declared after the handles, so the buffer is given back before the database closes.
  const ScopedCeRecordBuffer buffer(raw);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(reinterpret_cast<const CEPROPVAL*>(buffer.get())[0].val.ulVal, 7u);
}
