// One mount of a store volume and what it releases.
#include <gtest/gtest.h>

#include "shared/virusdb/store_mount.h"
#include "shared/virusdb/store_schema.h"
#include "shared/virusdb/tests/virusdb_fixture.h"
#include "shared/virusdb/virus_db.h"

using namespace virusdbtest;
using testsupport::ToU16;

namespace {

class StoreMountTest : public ::testing::Test {
 protected:
  // Every test gets a newly built store with one record, and a failed build ends the test before
  // its body runs.
  void SetUp() override { ASSERT_EQ(store.Build({{0x12345678, 0x4321, u"Sample"}}), kStoreBuilt); }
  Store store;
  std::u16string volume = ToU16(store.volume);
};

TEST_F(StoreMountTest, OpensOneDatabaseAtATimeAndReleasesEverythingOnClose) {
  virusdb::CStoreMount mount;
  ASSERT_TRUE(mount.Mount(volume.c_str(), CEDB_OPEN_EXISTING));
  EXPECT_TRUE(mount.ready());
  const CEHANDLE signatures = mount.OpenDatabase(virusdb::kSignatureDatabase, virusdb::kPropKey);
  ASSERT_NE(signatures, CE_INVALID_HANDLE);
  EXPECT_EQ(mount.database(), signatures);
  // Opening the log takes the place of the signature database, so database() must now give the new
  // handle.
  const CEHANDLE log = mount.OpenDatabase(virusdb::kLogDatabase, virusdb::kPropLogTime);
  ASSERT_NE(log, CE_INVALID_HANDLE);
  EXPECT_EQ(mount.database(), log);
  EXPECT_EQ(mount.OpenDatabase(u"NoSuchDatabase", virusdb::kPropKey), CE_INVALID_HANDLE);
  EXPECT_EQ(mount.database(), CE_INVALID_HANDLE) << "a failed open keeps no earlier database";
  // The failed open costs only the database: the volume itself stays mounted until Close. It also
  // shows that FileIsOpen can report true, which gives the false after Close its meaning.
  EXPECT_TRUE(testsupport::FileIsOpen(store.volume));

  // The volume's id is copied before Close because it is needed afterwards, to ask the system for
  // a session on a volume that should be gone.
  CEGUID copy = *mount.volume();
  mount.Close();
  EXPECT_FALSE(mount.ready());
  EXPECT_EQ(mount.session(), CE_INVALID_HANDLE);
  EXPECT_EQ(CeCreateSession(&copy), CE_INVALID_HANDLE) << "still mounted after Close";
  EXPECT_FALSE(testsupport::FileIsOpen(store.volume));
}

TEST_F(StoreMountTest, AFailedMountLeavesNothingOpen) {
  virusdb::CStoreMount mount;
  ASSERT_TRUE(mount.Mount(volume.c_str(), CEDB_OPEN_EXISTING));
  ASSERT_NE(mount.OpenDatabase(virusdb::kSignatureDatabase, virusdb::kPropKey), CE_INVALID_HANDLE);
  const std::u16string missing = ToU16(store.dir.File("missing.cdb"));
  // The object is mounted again without a Close in between, while a database is open. The earlier
  // volume must be released even though the new one cannot be opened, so the object ends up
  // holding neither.
  EXPECT_FALSE(mount.Mount(missing.c_str(), CEDB_OPEN_EXISTING));
  EXPECT_FALSE(mount.ready());
  EXPECT_EQ(mount.database(), CE_INVALID_HANDLE);
  EXPECT_EQ(mount.OpenDatabase(virusdb::kSignatureDatabase, virusdb::kPropKey), CE_INVALID_HANDLE);
  EXPECT_FALSE(testsupport::FileIsOpen(store.volume)) << "the earlier mount was not released";
}

TEST_F(StoreMountTest, TheStoreObjectLetsItsVolumeGoOnCloseAndOnDestruction) {
  {
    CVirusDB db;
    ASSERT_EQ(db.Open(volume.c_str()), kVirusDBOpened);
    EXPECT_TRUE(testsupport::FileIsOpen(store.volume));
    db.Close();
    EXPECT_FALSE(db.is_open());
    EXPECT_FALSE(testsupport::FileIsOpen(store.volume));
    // The same object is opened again after Close and left open at the end of the block, so the
    // last check sees what the destructor alone releases.
    ASSERT_EQ(db.OpenForReading(volume.c_str()), kVirusDBOpened);
    EXPECT_TRUE(testsupport::FileIsOpen(store.volume));
  }
  EXPECT_FALSE(testsupport::FileIsOpen(store.volume));
}

}  // namespace
