// The walk order and the target kinds, inside a device.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/scanning/walker/file_walker.h"
#include "testsupport/test_support.h"

namespace {

// CREATE_ALWAYS empties a file left by an earlier test. A failed ASSERT ends only this helper, not
// the test that called it.
void MakeFile(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
  CloseHandle(file);
}

// The text holds one card folder name per line; an empty text means no card.
void WriteCards(const char* text) { ASSERT_TRUE(testsupport::WriteFile("\\Windows\\StorageCards.txt", text)); }

// Entry names of folder in the file system's own listing order.
std::vector<std::wstring> Listing(const std::wstring& folder) {
  // Uses the Win32 search calls directly, so the expected order does not come from the walker
  // under test.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"*.*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Leaves the walker empty, as it stops only when Next returns false.
std::vector<std::wstring> Drain(CFileWalker& walker) {
  std::vector<std::wstring> out;
  std::wstring path;
  while (walker.Next(&path)) out.push_back(path);
  return out;
}

bool Contains(const std::vector<std::wstring>& paths, const std::wstring& path) {
  return std::find(paths.begin(), paths.end(), path) != paths.end();
}

class FileWalkerTest : public ::testing::Test {
 protected:
  // Runs before each test. The results of CreateDirectoryW are ignored because the folders may
  // already exist from the previous test.
  void SetUp() override {
    // A skip in SetUp also keeps the test body from running, so nothing is created outside a
    // device.
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
    CreateDirectoryW(L"\\Walk", nullptr);
    CreateDirectoryW(L"\\Walk\\sub", nullptr);
    CreateDirectoryW(L"\\Walk\\sub\\deeper", nullptr);
    CreateDirectoryW(L"\\Walk\\empty", nullptr);
    for (const wchar_t* f : {L"\\Walk\\a.exe", L"\\Walk\\b.txt", L"\\Walk\\sub\\c.dll", L"\\Walk\\sub\\deeper\\d",
                             L"\\Walk\\z.cab"})
      MakeFile(f);
    CreateDirectoryW(L"\\Storage Card", nullptr);
    CreateDirectoryW(L"\\Card2", nullptr);
    MakeFile(L"\\Storage Card\\on-card.exe");
    MakeFile(L"\\Card2\\second-card.exe");
    WriteCards("Storage Card\nCard2\n");
  }
};

TEST_F(FileWalkerTest, WalksDepthFirstLastListedFirst) {
  // Expected order: the folder's listing reversed, each sub-folder's
  // contents (themselves reversed) where the folder stood.
  std::vector<std::wstring> expected;
  // A plain stack serves as the model. If \Walk lists a.exe, b.txt, sub, empty, z.cab, and sub
  // lists c.dll, deeper, the order is z.cab, d, c.dll, b.txt, a.exe; the folder named empty yields
  // nothing.
  std::vector<std::wstring> stack;
  for (const auto& name : Listing(L"\\Walk\\")) stack.push_back(L"\\Walk\\" + name);
  while (!stack.empty()) {
    const std::wstring top = stack.back();
    stack.pop_back();
    if (GetFileAttributesW(top.c_str()) & FILE_ATTRIBUTE_DIRECTORY) {
      for (const auto& name : Listing(top + L"\\")) stack.push_back(top + L"\\" + name);
    } else {
      expected.push_back(top);
    }
  }
  // Guards the comparison below: an empty model would match a walker that found nothing.
  ASSERT_EQ(expected.size(), 5u);

  CFileWalker walker;
  walker.AddFolder(L"\\Walk\\");
  // These five are a.exe, b.txt, z.cab and the folders sub and empty. They are not the five files
  // counted above, two of which lie deeper.
  EXPECT_EQ(walker.pending(), 5u) << "only the folder's own entries are listed at first";
  EXPECT_EQ(Drain(walker), expected);
  // The marker text shows that a Next returning false leaves the caller's string alone.
  std::wstring path = L"untouched";
  EXPECT_FALSE(walker.Next(&path));
  EXPECT_EQ(path, L"untouched");
}

TEST_F(FileWalkerTest, WholeDeviceIncludesCardsAndCardTargetsTakeEveryCard) {
  CFileWalker device;
  device.AddWholeDevice();
  const auto all = Drain(device);
  EXPECT_TRUE(Contains(all, L"\\Walk\\sub\\deeper\\d"));
  EXPECT_TRUE(Contains(all, L"\\Storage Card\\on-card.exe"));
  EXPECT_TRUE(Contains(all, L"\\Card2\\second-card.exe"));
  EXPECT_TRUE(Contains(all, L"\\Windows\\StorageCards.txt"));

  CFileWalker cards;
  cards.AddStorageCards();
  const auto on_cards = Drain(cards);
  EXPECT_TRUE(Contains(on_cards, L"\\Storage Card\\on-card.exe"));
  EXPECT_TRUE(Contains(on_cards, L"\\Card2\\second-card.exe"));
  // A file outside both cards proves that the card target does not fall back to the whole device.
  EXPECT_FALSE(Contains(on_cards, L"\\Walk\\a.exe"));

  WriteCards("");
  // A new walker is needed because the cards are looked up when AddStorageCards is called.
  CFileWalker none;
  none.AddStorageCards();
  EXPECT_EQ(none.pending(), 0u) << "no cards inserted";
}

TEST_F(FileWalkerTest, MissingFoldersAndOverlongPathsPushNothing) {
  CFileWalker walker;
  walker.AddFolder(L"\\No Such Folder\\");
  walker.AddFolder(L"\\Walk\\empty\\");
  EXPECT_EQ(walker.pending(), 0u);

  // The folder path is 6 + 200 = 206 units. A backslash and 60 more make 267 before the NUL, over
  // the limit of 255, while the path ending in "short" has 212 and is kept.
  const std::wstring long_folder = L"\\Walk\\" + std::wstring(200, L'x');
  ASSERT_TRUE(CreateDirectoryW(long_folder.c_str(), nullptr));
  MakeFile(long_folder + L"\\" + std::wstring(60, L'y'));  // 268 units in all
  MakeFile(long_folder + L"\\short");
  walker.AddFolder(long_folder + L"\\");
  const auto found = Drain(walker);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], long_folder + L"\\short");
}

}  // namespace
