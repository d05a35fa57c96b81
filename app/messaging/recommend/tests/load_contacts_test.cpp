// LoadContacts over the contacts each test adds to the device.
#include "app/messaging/recommend/load_contacts.h"

#include <windows.h>
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/poom/contact_store.h"
#include "testsupport/test_support.h"

namespace {

constexpr char16_t kContacts[] = u"\\Windows\\Contacts.db";

class LoadContactsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because the directory may already exist; only the contacts file has to
    // be absent when a test starts.
    CreateDirectoryW(L"\\Windows", nullptr);
    DeleteFileW(L"\\Windows\\Contacts.db");
  }
  void TearDown() override { DeleteFileW(L"\\Windows\\Contacts.db"); }
};

TEST_F(LoadContactsTest, ListsTheContactsWithAMobileNumberInTheFolderOrder) {
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Ann", u"Lee", u"13800000001"}));
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Bob", u"", u""}));
  // This first name is 48 units, one more than a row keeps, so the expected name below is cut to
  // 47.
  ASSERT_TRUE(poom::AddContact(kContacts, {std::u16string(48, u'c'), u"", u"+8613800000003"}));
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Dan", u"Wu", u"13800000004"}));
  std::vector<ContactEntry> entries;
  LoadContacts(&entries);
  ASSERT_EQ(entries.size(), 3u) << "the contact without a mobile number is left out";
  EXPECT_EQ(std::u16string(entries[0].name), u"AnnLee");
  EXPECT_EQ(std::u16string(entries[0].number), u"13800000001");
  EXPECT_EQ(std::u16string(entries[1].name), std::u16string(47, u'c'));
  EXPECT_EQ(std::u16string(entries[1].number), u"+8613800000003");
  EXPECT_EQ(std::u16string(entries[2].name), u"DanWu");
  for (const ContactEntry& entry : entries) EXPECT_EQ(entry.selected, 0u);
}

TEST_F(LoadContactsTest, NoContactsOrAnUnreadableStoreGiveAnEmptyList) {
  std::vector<ContactEntry> entries;
  LoadContacts(&entries);
  EXPECT_TRUE(entries.empty()) << "no contacts file";
  ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Contacts.db", "this is not a contacts database at all"));
  LoadContacts(&entries);
  EXPECT_TRUE(entries.empty()) << "a file that is no database";
}

TEST_F(LoadContactsTest, AppendsToWhatTheListHoldsAndLeavesComUsableOnTheThread) {
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Eve", u"", u"13800000005"}));
  // SUCCEEDED also accepts S_FALSE, so the test does not depend on whether COM was already
  // initialised on this thread.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, 0)));
  // One default row stands in front, so the loaded contact must land at index 1.
  std::vector<ContactEntry> entries(1);
  LoadContacts(&entries);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(std::u16string(entries[1].name), u"Eve");
  // S_FALSE means that COM was already initialised here. Had LoadContacts released more than it
  // took, this call would return S_OK instead.
  EXPECT_EQ(CoInitializeEx(nullptr, 0), S_FALSE) << "the caller's COM is still initialised";
  // Two calls, one for each successful CoInitializeEx in this test.
  CoUninitialize();
  CoUninitialize();
}

}  // namespace
