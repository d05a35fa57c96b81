// CSMS against a device store file made for each test.
#include <gtest/gtest.h>

#include <string>

#include "app/messaging/csms.h"
#include "platform/mapi/mapi_store_file.h"
#include "testsupport/test_support.h"

namespace {

// The tests write char16_t literals while the interface takes WCHAR; the cast converts nothing and
// relies on both types being equally wide.
const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
std::u16string U(const WCHAR* text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u"<null>"; }

// Splits a 64-bit value into the two halves of a FILETIME: 0x01D9123456789ABC gives high
// 0x01D91234 and low 0x56789ABC. Number joins them again.
FILETIME Time(uint64_t value) {
  FILETIME ft;
  ft.dwLowDateTime = static_cast<uint32_t>(value);
  ft.dwHighDateTime = static_cast<uint32_t>(value >> 32);
  return ft;
}
// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
uint64_t Number(const FILETIME& ft) { return static_cast<uint64_t>(ft.dwHighDateTime) << 32 | ft.dwLowDateTime; }

// Stops one unit short of capacity so that the terminator always fits: a 32-unit field takes at
// most 31 units of text.
void SetText(WCHAR* field, size_t capacity, const char16_t* text) {
  size_t i = 0;
  for (; text[i] && i + 1 < capacity; ++i) field[i] = static_cast<WCHAR>(text[i]);
  field[i] = 0;
}

SmsInfo Info(ULONG type, const char16_t* name, const char16_t* address, const char16_t* text, ULONG read,
             uint64_t time) {
  SmsInfo info;
  info.type = type;
  SetText(info.name, 32, name);
  SetText(info.address, 32, address);
  info.read = read;
  info.time = Time(time);
  // The text must outlive the SmsInfo, and such an info must not go to FreeSmsInfoText, which is
  // for infos filled by a read.
  info.text = const_cast<WCHAR*>(W(text));  // written, not owned
  return info;
}

// Gives each test its own store file and an open Inbox. dir_ is declared before sms_, so sms_ is
// destroyed first, while the directory object still exists. A test releases whatever else it
// opens; only inbox_ is left to TearDown.
class CsmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store file has to be chosen before Open, which would otherwise work on whichever file
    // was set before.
    MapiSetStoreFile(dir_.File("cemapi.db"));
    ASSERT_TRUE(sms_.Open());
    inbox_ = sms_.OpenFolder(W(u"Inbox"), nullptr);
    ASSERT_NE(inbox_, nullptr);
  }
  void TearDown() override { sms_.ReleaseFolder(inbox_); }

  // Reads the only message of a folder.
  SmsInfo ReadOnly(IMAPIFolder* folder) {
    IMessage* message = nullptr;
    SmsFind* find = sms_.FindFirstMessage(folder, &message, kSmsSortByTime, TABLE_SORT_ASCEND);
    SmsInfo info;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and does not
    // compile in a function that returns one. Hence the separate null check before the read.
    EXPECT_NE(message, nullptr);
    if (message) EXPECT_TRUE(sms_.ReadMessageInfo(message, &info));
    IMessage* next = nullptr;
    // A second message would make this fail, which is how the helper proves that the message read
    // was the only one.
    EXPECT_FALSE(sms_.FindNextMessage(find, &next));
    sms_.ReleaseMessage(message);
    sms_.CloseFind(find);
    // The info is returned by plain copy, text pointer included, so the calling test has to free
    // the text.
    return info;
  }

  testsupport::TempDir dir_;
  CSMS sms_;
  IMAPIFolder* inbox_ = nullptr;
};

// The whole store name has to match, apart from case: "sms" opens and "SMS2" does not. The second
// case also puts the wanted store behind another one, so looking at the first store alone would
// not pass.
TEST(CsmsOpen, NeedsAStoreNamedSmsInAnyCase) {
  const struct {
    std::vector<std::u16string> stores;
    bool opens;
  } cases[] = {{{u"ActiveSync"}, false}, {{u"ActiveSync", u"sms"}, true}, {{u"SMS"}, true}, {{u"SMS2"}, false}};
  for (const auto& c : cases) {
    testsupport::TempDir dir;
    ASSERT_TRUE(MapiCreateStoreFile(dir.File("cemapi.db"), c.stores));
    MapiSetStoreFile(dir.File("cemapi.db"));
    CSMS sms;
    EXPECT_EQ(sms.Open(), c.opens) << "stores: " << c.stores.size();
    std::vector<SmsListEntry> list;
    // Runs for the stores that failed to open as well: listing then still reports success and
    // leaves the list empty.
    EXPECT_TRUE(ListAllMessages(&sms, &list));
    EXPECT_TRUE(list.empty());
  }
}

TEST_F(CsmsTest, WalksTheFoldersOfTheRootAndFindsThemByExactName) {
  EXPECT_EQ(sms_.GetFolderCount(nullptr), 5u);
  std::vector<std::u16string> names;
  SmsFolderInfo folder;
  SmsFind* find = sms_.FindFirstFolder(&folder, nullptr);
  ASSERT_NE(find, nullptr);
  // FindFirstFolder already delivers the first folder, so the body runs before FindNextFolder is
  // asked for another.
  do {
    names.push_back(U(folder.name));
    sms_.ReleaseFolder(folder.folder);
    // Clears the name and the handle just released, so that nothing of the previous folder can
    // pass for the next one's data.
    folder = SmsFolderInfo();
  } while (sms_.FindNextFolder(find, &folder));
  sms_.CloseFind(find);
  EXPECT_EQ(names, (std::vector<std::u16string>{u"Inbox", u"Sent Items", u"Outbox", u"Drafts", u"Deleted Items"}));
  EXPECT_EQ(sms_.OpenFolder(W(u"inbox"), nullptr), nullptr) << "names compare case-sensitively";
  EXPECT_EQ(sms_.OpenFolder(W(u"Inbo"), nullptr), nullptr);
}

TEST_F(CsmsTest, CreatesFindsTheParentOfAndDeletesAFolder) {
  // One unit more than SmsFolderInfo::name can hold beside its terminator, to reach the cut
  // checked below.
  const char16_t long_name[] = u"A folder name of thirty-two u.s.";  // 32 units
  IMAPIFolder* made = sms_.CreateFolder(W(long_name), inbox_);
  ASSERT_NE(made, nullptr);
  IMAPIFolder* again = sms_.CreateFolder(W(long_name), inbox_);
  ASSERT_NE(again, nullptr) << "an existing folder is opened";
  sms_.ReleaseFolder(again);
  // Still one subfolder after two CreateFolder calls, so the second call added nothing. Each call
  // returned a handle that needs its own release.
  EXPECT_EQ(sms_.GetFolderCount(inbox_), 1u);

  SmsFolderInfo child;
  SmsFind* find = sms_.FindFirstFolder(&child, inbox_);
  ASSERT_NE(find, nullptr);
  EXPECT_EQ(U(child.name), std::u16string(long_name).substr(0, 31)) << "cut to 31 units and terminated";
  sms_.ReleaseFolder(child.folder);
  sms_.CloseFind(find);

  SmsFolderInfo parent;
  ASSERT_TRUE(sms_.GetParentFolder(made, &parent));
  EXPECT_EQ(U(parent.name), u"Inbox");
  sms_.ReleaseFolder(parent.folder);
  // Deleting the folder does not give up the handle; made is still released afterwards.
  ASSERT_TRUE(sms_.DeleteFolder(made));
  sms_.ReleaseFolder(made);
  EXPECT_EQ(sms_.GetFolderCount(inbox_), 0u);
  // Null stands for the root in calls such as GetFolderCount, but here it has to be refused.
  EXPECT_FALSE(sms_.DeleteFolder(nullptr));
}

TEST_F(CsmsTest, AReceivedMessageReadsBackAsWritten) {
  // A dash and Cyrillic letters, none of which would survive a detour through a narrow Latin code
  // page.
  const char16_t text[] = u"Meet at 10 \u2014 \u0417\u0434\u0440\u0430\u0432\u0441\u0442\u0432\u0443\u0439";
  // Both halves of the time are non-zero and differ, so swapping or dropping one would show in the
  // comparison below.
  SmsInfo written = Info(kSmsReceived, u"Ann Example", u"+15550100", text, 1, 0x01D9123456789ABCull);
  ASSERT_TRUE(sms_.WriteMessage(inbox_, &written));
  SmsInfo read = ReadOnly(inbox_);
  EXPECT_EQ(read.type, kSmsReceived);
  EXPECT_EQ(U(read.name), u"Ann Example");
  EXPECT_EQ(U(read.address), u"+15550100");
  EXPECT_EQ(U(read.text), text);
  EXPECT_EQ(read.read, 1u);
  EXPECT_EQ(Number(read.time), 0x01D9123456789ABCull);
  FreeSmsInfoText(&read);
}

TEST_F(CsmsTest, ASentMessageWithTwoRecipientsReportsTheSecond) {
  IMAPIFolder* sent = sms_.OpenFolder(W(u"Sent Items"), nullptr);
  ASSERT_NE(sent, nullptr);
  SmsInfo written = Info(kSmsSent, u"First", u"+111", u"to two", 1, 77);
  ASSERT_TRUE(sms_.WriteMessage(sent, &written));
  IMessage* message = nullptr;
  SmsFind* find = sms_.FindFirstMessage(sent, &message, kSmsSortByTime, TABLE_SORT_ASCEND);
  ASSERT_NE(message, nullptr);
  // WriteMessage stores the one recipient from the SmsInfo, so the second is added directly
  // through MAPI. The number and the name must both come from this row, not one from each.
  SPropValue second[2] = {};
  second[0].ulPropTag = PR_EMAIL_ADDRESS_W;
  second[0].Value.lpszW = const_cast<WCHAR*>(W(u"+222"));
  second[1].ulPropTag = PR_DISPLAY_NAME_W;
  second[1].Value.lpszW = const_cast<WCHAR*>(W(u"Second"));
  // One entry: its reserved field is 0 and it holds 2 property values, the size of the array
  // above.
  ADRLIST list = {1, {{0, 2, second}}};
  ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, &list), S_OK);
  SmsInfo read;
  ASSERT_TRUE(sms_.ReadMessageInfo(message, &read));
  EXPECT_EQ(read.type, kSmsSent);
  EXPECT_EQ(U(read.address), u"+222");
  EXPECT_EQ(U(read.name), u"Second");
  EXPECT_EQ(Number(read.time), 77u);
  FreeSmsInfoText(&read);
  sms_.ReleaseMessage(message);
  sms_.CloseFind(find);
  sms_.ReleaseFolder(sent);
}

TEST_F(CsmsTest, AnUnsentMessageCarriesItsLastChangeTime) {
  IMAPIFolder* drafts = sms_.OpenFolder(W(u"Drafts"), nullptr);
  SmsInfo written = Info(kSmsUnsent, u"Bob", u"+333", u"draft", 0, 4242);
  ASSERT_TRUE(sms_.WriteMessage(drafts, &written));
  SmsInfo read = ReadOnly(drafts);
  EXPECT_EQ(read.type, kSmsUnsent);
  EXPECT_EQ(U(read.address), u"+333");
  // The value written comes back, so the last change time is the one given in the SmsInfo and not
  // the moment of writing.
  EXPECT_EQ(Number(read.time), 4242u);
  FreeSmsInfoText(&read);
  sms_.ReleaseFolder(drafts);
}

TEST_F(CsmsTest, AnEmptyFolderYieldsNoMessage) {
  IMAPIFolder* outbox = sms_.OpenFolder(W(u"Outbox"), nullptr);
  // Starts as a non-null junk value, so the null check below proves that FindFirstMessage clears
  // the output itself. The counts start at 9 for the same reason.
  IMessage* message = reinterpret_cast<IMessage*>(&message);
  EXPECT_EQ(sms_.FindFirstMessage(outbox, &message, kSmsSortByTime, TABLE_SORT_ASCEND), nullptr);
  EXPECT_EQ(message, nullptr);
  ULONG total = 9, unread = 9;
  ASSERT_TRUE(sms_.GetMessageCounts(outbox, &total, &unread));
  EXPECT_EQ(total, 0u);
  EXPECT_EQ(unread, 0u);
  sms_.ReleaseFolder(outbox);
}

TEST_F(CsmsTest, ListsSortedMessagesAndOnlyTheUnreadReceivedOnes) {
  // Written in the order Cy, Al, Bo, so a list returned unsorted would not pass for a sorted one.
  SmsInfo messages[] = {Info(kSmsReceived, u"Cy", u"+3", u"third", 0, 300),
                        Info(kSmsReceived, u"Al", u"+1", u"first", 1, 100),
                        Info(kSmsReceived, u"Bo", u"+2", u"second", 0, 200)};
  for (const SmsInfo& m : messages) ASSERT_TRUE(sms_.WriteMessage(inbox_, &m));
  std::vector<SmsInfo> list;
  // Descending by sender gives Cy, Bo, Al, which puts Al's text "first" at index 2.
  sms_.ListMessages(inbox_, &list, kSmsSortBySender, TABLE_SORT_DESCEND);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(U(list[0].name), u"Cy");
  EXPECT_EQ(U(list[2].text), u"first");
  for (SmsInfo& info : list) FreeSmsInfoText(&info);

  std::vector<SmsInfo> fresh;
  sms_.ListNewMessages(inbox_, &fresh);
  ASSERT_EQ(fresh.size(), 2u) << "the read one is skipped";
  // Al's message is marked read and drops out; the remaining two come back with Cy's before Bo's.
  EXPECT_EQ(U(fresh[0].text), u"third");
  EXPECT_EQ(U(fresh[1].address), u"+2");
  for (SmsInfo& info : fresh) FreeSmsInfoText(&info);
  ULONG total = 0, unread = 0;
  ASSERT_TRUE(sms_.GetMessageCounts(inbox_, &total, &unread));
  EXPECT_EQ(total, 3u);
  EXPECT_EQ(unread, 2u);
}

TEST_F(CsmsTest, ListAllMessagesGoesThroughEveryFolderOldestFirst) {
  IMAPIFolder* sent = sms_.OpenFolder(W(u"Sent Items"), nullptr);
  // Longer than the 512-unit text field of SmsListEntry, which keeps 511 units and a terminator.
  std::u16string long_text(600, u'x');
  // The later message is written first, so the order within the Inbox has to come from the
  // delivery times.
  SmsInfo in_inbox[] = {Info(kSmsReceived, u"B", u"+2", u"later", 0, 20),
                        Info(kSmsReceived, u"A", u"+1", long_text.c_str(), 0, 10)};
  for (const SmsInfo& m : in_inbox) ASSERT_TRUE(sms_.WriteMessage(inbox_, &m));
  SmsInfo in_sent = Info(kSmsSent, u"C", u"+3", u"sent one", 1, 5);
  ASSERT_TRUE(sms_.WriteMessage(sent, &in_sent));
  // A folder below the Inbox is not visited.
  IMAPIFolder* below = sms_.CreateFolder(W(u"Below"), inbox_);
  SmsInfo hidden = Info(kSmsReceived, u"D", u"+4", u"hidden", 0, 1);
  ASSERT_TRUE(sms_.WriteMessage(below, &hidden));
  sms_.ReleaseFolder(below);

  std::vector<SmsListEntry> list;
  ASSERT_TRUE(ListAllMessages(&sms_, &list));
  // Sorting is per folder, not over the whole list: the times come out as 10, 20 and then 5,
  // because the Inbox is listed before Sent Items.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(U(list[0].text), long_text.substr(0, 511));
  EXPECT_EQ(U(list[0].folder), u"Inbox");
  EXPECT_EQ(U(list[1].text), u"later");
  EXPECT_EQ(U(list[2].folder), u"Sent Items");

  // The scan results delete one and release the others.
  ASSERT_TRUE(sms_.DeleteMessage(list[1].message));
  // A deleted message still has an open handle, so it is released like the other two.
  EXPECT_TRUE(sms_.ReleaseMessage(list[1].message));
  EXPECT_TRUE(sms_.ReleaseMessage(list[0].message));
  EXPECT_TRUE(sms_.ReleaseMessage(list[2].message));
  ULONG total = 0, unread = 0;
  ASSERT_TRUE(sms_.GetMessageCounts(inbox_, &total, &unread));
  // Two messages were in the Inbox and one was deleted; the one in the subfolder does not count
  // towards it.
  EXPECT_EQ(total, 1u);
  sms_.ReleaseFolder(sent);
}

// Takes one message handle through all the steps, so their order matters: the move needs the
// message in the Inbox, and emptying the target folder destroys it. The handle itself stays usable
// after the move and has to be released even after the message is gone.
TEST_F(CsmsTest, ReadFlagMoveShowAndEmpty) {
  SmsInfo m = Info(kSmsReceived, u"A", u"+1", u"text", 0, 1);
  ASSERT_TRUE(sms_.WriteMessage(inbox_, &m));
  IMessage* message = nullptr;
  SmsFind* find = sms_.FindFirstMessage(inbox_, &message, kSmsSortByText, TABLE_SORT_ASCEND);
  ASSERT_NE(message, nullptr);
  ASSERT_TRUE(sms_.SetReadFlag(message, 1));
  SmsInfo info;
  ASSERT_TRUE(sms_.ReadMessageInfo(message, &info));
  EXPECT_EQ(info.read, 1u);
  FreeSmsInfoText(&info);

  EXPECT_TRUE(sms_.DisplayMessage(message));
  // Exactly one request is expected; no other test of CSMS here calls DisplayMessage.
  EXPECT_EQ(MapiDisplayRequests().size(), 1u);

  IMAPIFolder* deleted = sms_.OpenFolder(W(u"Deleted Items"), nullptr);
  ASSERT_TRUE(sms_.MoveMessage(inbox_, deleted, message));
  IMAPIFolder* now_in = sms_.GetMessageFolder(message);
  ASSERT_NE(now_in, nullptr);
  EXPECT_EQ(sms_.GetFolderCount(now_in), 0u);
  ULONG total = 0, unread = 0;
  ASSERT_TRUE(sms_.GetMessageCounts(deleted, &total, &unread));
  EXPECT_EQ(total, 1u);
  EXPECT_TRUE(sms_.EmptyFolder(deleted));
  ASSERT_TRUE(sms_.GetMessageCounts(deleted, &total, &unread));
  EXPECT_EQ(total, 0u);
  EXPECT_FALSE(sms_.DeleteMessage(message)) << "gone with the emptied folder";
  sms_.ReleaseFolder(now_in);
  sms_.ReleaseFolder(deleted);
  sms_.ReleaseMessage(message);
  sms_.CloseFind(find);
}

}  // namespace
