/*
 * Checks the contact store against real files in a temporary directory: texts and order survive a
 * round trip, a missing file reads as empty, and a file that is no database is refused by both
 * calls.
 */
#include "platform/poom/contact_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/test_support.h"

namespace {

bool Same(const poom::ContactRecord& a, const poom::ContactRecord& b) {
  return a.first_name == b.first_name && a.last_name == b.last_name && a.mobile == b.mobile;
}

TEST(ContactStore, AddedContactsReadBackInTheOrderAdded) {
  testsupport::TempDir dir;
  const std::u16string path = testsupport::ToU16(dir.File("Contacts.db"));
  // Covers non-ASCII text, which takes three UTF-8 bytes per character here, and empty texts in
  // different columns, so swapped or dropped columns would show.
  const std::vector<poom::ContactRecord> added = {
      {u"Ann", u"Lee", u"13800000001"}, {u"\x674E\x96F7", u"", u""}, {u"", u"Bo", u"+44 7700 900000"}};
  for (const auto& contact : added) ASSERT_TRUE(poom::AddContact(path, contact));
  std::vector<poom::ContactRecord> read;
  ASSERT_TRUE(poom::ReadContacts(path, &read));
  // Fatal on a mismatch, because the loop below indexes read by the size of added.
  ASSERT_EQ(read.size(), added.size());
  for (size_t i = 0; i < added.size(); ++i) EXPECT_TRUE(Same(read[i], added[i])) << i;
}

TEST(ContactStore, NoFileIsAnEmptyFolderAndAForeignFileIsUnreadable) {
  testsupport::TempDir dir;
  // Starts filled, so the empty result proves that the call clears the vector.
  std::vector<poom::ContactRecord> read{{u"left", u"over", u"1"}};
  EXPECT_TRUE(poom::ReadContacts(testsupport::ToU16(dir.File("Contacts.db")), &read));
  EXPECT_TRUE(read.empty());

  const std::string foreign = dir.File("foreign.db");
  ASSERT_TRUE(testsupport::WriteFile(foreign, std::string(2048, 'c')));
  // Filled again because the call above emptied it; the failing read must clear it too.
  read = {{u"left", u"over", u"1"}};
  EXPECT_FALSE(poom::ReadContacts(testsupport::ToU16(foreign), &read));
  EXPECT_TRUE(read.empty());
  EXPECT_FALSE(poom::AddContact(testsupport::ToU16(foreign), {u"A", u"", u"1"}));
  // The refused append must also leave the foreign file's bytes as they were.
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(foreign, &bytes));
  EXPECT_EQ(bytes, std::string(2048, 'c'));
}

}  // namespace
