// Storage cards inside a device: run from the device's program folder, with
// the current directory on the device root.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/storage/storage.h"
#include "testsupport/test_support.h"

namespace {

// Names of the entries of a listing that carry the temporary attribute.
std::set<std::wstring> MarkedEntries(const wchar_t* pattern) {
  std::set<std::wstring> marked;
  WIN32_FIND_DATAW data;
  HANDLE find = StorageFindFirstFile(pattern, &data);
  // A pattern that cannot be opened gives the same empty set as a listing without cards.
  if (find == INVALID_HANDLE_VALUE) return marked;
  // The first call has already filled data, so the entry is examined before the next one is
  // fetched.
  do {
    if (data.dwFileAttributes & FILE_ATTRIBUTE_TEMPORARY) marked.insert(data.cFileName);
  } while (StorageFindNextFile(find, &data));
  StorageFindClose(find);
  return marked;
}

// Sets up two listed cards, a folder inside one of them, an unlisted folder and a list entry,
// "Gone", that has no folder.
class StorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running, so nothing is created on an ordinary
    // system.
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
    CreateDirectoryW(L"\\Storage Card", nullptr);
    CreateDirectoryW(L"\\Card2", nullptr);
    CreateDirectoryW(L"\\Card2\\Inner", nullptr);
    CreateDirectoryW(L"\\NotACard", nullptr);
    ASSERT_TRUE(testsupport::WriteFile("\\Windows\\StorageCards.txt", "Storage Card\nCard2\nGone\n"));
  }
  void TearDown() override {
    DeleteFileW(L"\\Windows\\StorageCards.txt");
    // Inner goes first because RemoveDirectoryW removes empty folders only.
    RemoveDirectoryW(L"\\Card2\\Inner");
    RemoveDirectoryW(L"\\Card2");
    RemoveDirectoryW(L"\\NotACard");
  }
};

TEST_F(StorageTest, CardMountPointsCarryTheTemporaryAttribute) {
  // "\My Documents" is not created by SetUp, so the device must already have it or the ASSERT
  // below fails.
  struct Case {
    const wchar_t* path;
    bool temporary;
  } cases[] = {
      {L"\\Storage Card", true}, {L"\\Card2\\", true}, {L"D:\\Card2", true}, {L"\\Card2\\Inner", false},
      {L"\\NotACard", false}, {L"\\My Documents", false}, {L"\\", false},
  };
  for (const Case& c : cases) {
    const DWORD attributes = StorageGetFileAttributes(c.path);
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << c.path;
    EXPECT_EQ((attributes & FILE_ATTRIBUTE_TEMPORARY) != 0, c.temporary) << c.path;
    EXPECT_TRUE(attributes & FILE_ATTRIBUTE_DIRECTORY) << c.path;
  }
  // The file system's failure is returned before the card list is consulted.
  EXPECT_EQ(StorageGetFileAttributes(L"\\Gone"), INVALID_FILE_ATTRIBUTES) << "a listed card with no folder is absent";
}

TEST_F(StorageTest, RootListingsMarkCardsAndOtherListingsDoNot) {
  // Comparing whole sets also catches a wrongly marked folder such as NotACard.
  EXPECT_EQ(MarkedEntries(L"\\*.*"), (std::set<std::wstring>{L"Storage Card", L"Card2"}));
  EXPECT_EQ(MarkedEntries(L"D:\\*.*"), (std::set<std::wstring>{L"Storage Card", L"Card2"}));
  // Inner is a folder on a card, but this listing is not of the root.
  EXPECT_TRUE(MarkedEntries(L"\\Card2\\*.*").empty());

  // Removed halfway through the test to show that the list is not cached between queries.
  ASSERT_TRUE(DeleteFileW(L"\\Windows\\StorageCards.txt"));
  EXPECT_TRUE(MarkedEntries(L"\\*.*").empty()) << "no list, no cards";
  EXPECT_FALSE(StorageGetFileAttributes(L"\\Storage Card") & FILE_ATTRIBUTE_TEMPORARY);
}

// Uses no fixture, so it also runs outside a device.
TEST(StorageFind, BadHandlesAndMissingFoldersFail) {
  WIN32_FIND_DATAW data;
  EXPECT_EQ(StorageFindFirstFile(L"\\No Such Folder\\*.*", &data), INVALID_HANDLE_VALUE);
  EXPECT_FALSE(StorageFindNextFile(INVALID_HANDLE_VALUE, &data));
  EXPECT_FALSE(StorageFindClose(INVALID_HANDLE_VALUE));
}

}  // namespace
