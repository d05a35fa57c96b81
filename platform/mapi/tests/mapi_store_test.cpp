// The store's objects: the folder tree, message properties, recipients,
// moving, deleting and emptying.
#include "platform/mapi/tests/mapi_fixture.h"

namespace mapitest {
namespace {

// The fixture's logon was the first to open this path, so what is listed here was put there when
// the file was made. The lists are compared in order, so the order of the rows counts too.
TEST_F(StoreTest, NewStoreFileHoldsTheStandardStoresAndFolders) {
  Ref<IMAPITable> stores;
  ASSERT_EQ(session_->GetMsgStoresTable(MAPI_UNICODE, stores.out()), S_OK);
  SetColumn(stores.p, PR_DISPLAY_NAME_W);
  EXPECT_EQ(ColumnTexts(stores.p), (std::vector<std::u16string>{u"ActiveSync", u"SMS"}));

  Ref<IMAPITable> folders;
  ASSERT_EQ(root_->GetHierarchyTable(0, folders.out()), S_OK);
  SetColumn(folders.p, PR_DISPLAY_NAME_W);
  EXPECT_EQ(ColumnTexts(folders.p),
            (std::vector<std::u16string>{u"Inbox", u"Sent Items", u"Outbox", u"Drafts", u"Deleted Items"}));
  // The IPM subtree is its own parent.
  Props parent;
  // The subtree's row has 0 as its parent, yet the property must still hold a usable entry id: the
  // folder's own.
  ASSERT_EQ(GetOne(root_.p, PR_PARENT_ENTRYID, &parent), S_OK);
  EXPECT_EQ(Bytes(parent.v[0].Value.bin), EntryIdOf(root_.p));
}

TEST_F(StoreTest, PropertiesReadBackAsWrittenAndMissingOnesComeBackAsErrors) {
  Ref<IMAPIFolder> inbox;
  OpenFolder(u"Inbox", &inbox);
  Ref<IMessage> message;
  // Cyrillic, an accented letter and a Chinese character, so that a narrowing conversion on the
  // way in or out would show.
  const char16_t text[] = u"Привет, 1 2 3 \u00e9\u4e2d";
  AddReceived(inbox.p, text, u"+15550100", 0x01D9000012345678ull, 1, &message);

  SizedSPropTagArray<5> tags = {5, {PR_SUBJECT_W, PR_MESSAGE_DELIVERY_TIME, PR_MESSAGE_FLAGS, PR_SENDER_NAME_W,
                                    PR_MESSAGE_CLASS_W}};
  Props p;
  // Four of the five properties were set. The one left out turns the result into a warning, which
  // is still a success code, and the other four values remain valid.
  ASSERT_EQ(message->GetProps(tags, MAPI_UNICODE, &p.count, &p.v), MAPI_W_ERRORS_RETURNED);
  ASSERT_EQ(p.count, 5u);
  EXPECT_EQ(U(p.v[0].Value.lpszW), text);
  EXPECT_EQ(p.v[1].Value.ft.dwHighDateTime, 0x01D90000u);
  EXPECT_EQ(p.v[1].Value.ft.dwLowDateTime, 0x12345678u);
  EXPECT_EQ(p.v[2].Value.l, 1);
  EXPECT_EQ(U(p.v[3].Value.lpszW), u"+15550100");
  // The missing property keeps its place and its id; only the type in the tag changes to PT_ERROR,
  // and the value holds the reason.
  EXPECT_EQ(p.v[4].ulPropTag, PROP_TAG(PT_ERROR, PROP_ID(PR_MESSAGE_CLASS_W)));
  EXPECT_EQ(p.v[4].Value.err, MAPI_E_NOT_FOUND);

  // A second SetProps replaces only what it names.
  SPropValue rename = Text(PR_SENDER_NAME_W, u"");
  ASSERT_EQ(message->SetProps(1, &rename, nullptr), S_OK);
  Props again;
  ASSERT_EQ(GetOne(message.p, PR_SUBJECT_W, &again), S_OK);
  EXPECT_EQ(U(again.v[0].Value.lpszW), text);
  Props name;
  // An empty string is a stored value and not an absence: the result is S_OK, without the warning
  // a missing property brings.
  ASSERT_EQ(GetOne(message.p, PR_SENDER_NAME_W, &name), S_OK);
  EXPECT_EQ(U(name.v[0].Value.lpszW), u"");
}

TEST_F(StoreTest, SetPropsRefusesComputedAndUnknownProperties) {
  Ref<IMAPIFolder> inbox;
  OpenFolder(u"Inbox", &inbox);
  Ref<IMessage> message;
  ASSERT_EQ(inbox->CreateMessage(nullptr, 0, message.out()), S_OK);
  // The first two cases are refused for their tags, a computed property and a type that is not
  // supported. The third has a tag that AddReceived sets without trouble, and only its null string
  // is bad. Each reason has its own error code.
  struct Case {
    SPropValue value;
    HRESULT expected;
  } cases[] = {
      {Long(PR_ENTRYID, 0), E_ACCESSDENIED},
      {Long(PROP_TAG(0x0048 /* PT_CLSID */, 0x6000), 0), MAPI_E_INVALID_TYPE},
      {Text(PR_SUBJECT_W, nullptr), MAPI_E_BAD_VALUE},
  };
  for (const Case& c : cases) {
    // SetProps takes a pointer to non-const values, so it gets a copy of the case.
    SPropValue v = c.value;
    EXPECT_EQ(message->SetProps(1, &v, nullptr), c.expected) << std::hex << c.value.ulPropTag;
  }
}

TEST_F(StoreTest, RecipientsAreListedInTheOrderAdded) {
  Ref<IMAPIFolder> sent;
  OpenFolder(u"Sent Items", &sent);
  Ref<IMessage> message;
  ASSERT_EQ(sent->CreateMessage(nullptr, 0, message.out()), S_OK);
  // One ModifyRecipients call for each number, so the order has to hold across calls and not just
  // within one list.
  for (const char16_t* number : {u"+111", u"+222"}) {
    SPropValue props[] = {Long(PR_RECIPIENT_TYPE, MAPI_TO), Text(PR_ADDRTYPE_W, u"SMS"),
                          Text(PR_EMAIL_ADDRESS_W, number), Text(PR_DISPLAY_NAME_W, number)};
    // One entry with 4 properties; the 4 must match the length of props.
    ADRLIST list = {1, {{0, 4, props}}};
    ASSERT_EQ(message->ModifyRecipients(MODRECIP_ADD, &list), S_OK);
  }
  // Without MODRECIP_ADD the call is refused, and the table read below still holds both
  // recipients.
  EXPECT_EQ(message->ModifyRecipients(0, nullptr), MAPI_E_NO_SUPPORT);
  Ref<IMAPITable> recipients;
  ASSERT_EQ(message->GetRecipientTable(MAPI_UNICODE, recipients.out()), S_OK);
  SetColumn(recipients.p, PR_EMAIL_ADDRESS_W);
  EXPECT_EQ(ColumnTexts(recipients.p), (std::vector<std::u16string>{u"+111", u"+222"}));
}

TEST_F(StoreTest, MoveCopyAndDeleteChangeTheFolderCounts) {
  Ref<IMAPIFolder> inbox, deleted;
  OpenFolder(u"Inbox", &inbox);
  OpenFolder(u"Deleted Items", &deleted);
  Ref<IMessage> read, unread;
  // One message has MSGFLAG_READ and the other has no flags, so the folder counts 2 messages and 1
  // unread.
  AddReceived(inbox.p, u"read", u"+1", 1, MSGFLAG_READ, &read);
  AddReceived(inbox.p, u"unread", u"+2", 2, 0, &unread);
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_COUNT), 2);
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_UNREAD), 1);

  std::vector<uint8_t> id = EntryIdOf(read.p);
  SBinary bin = {static_cast<ULONG>(id.size()), id.data()};
  ENTRYLIST one = {1, &bin};
  // Without MESSAGE_MOVE this is a copy: the Inbox stays at 2 and Deleted Items goes from 0 to 1.
  ASSERT_EQ(inbox->CopyMessages(&one, nullptr, deleted.p, 0, nullptr, 0), S_OK);
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_COUNT), 2);
  EXPECT_EQ(LongOf(deleted.p, PR_CONTENT_COUNT), 1);

  // The same id again, now as a move: the Inbox drops to 1, and Deleted Items holds the earlier
  // copy and the original, 2 in all.
  ASSERT_EQ(inbox->CopyMessages(&one, nullptr, deleted.p, 0, nullptr, MESSAGE_MOVE), S_OK);
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_COUNT), 1);
  EXPECT_EQ(LongOf(deleted.p, PR_CONTENT_COUNT), 2);
  // The moved message keeps its entry id, now with the new parent.
  Props parent;
  ASSERT_EQ(GetOne(read.p, PR_PARENT_ENTRYID, &parent), S_OK);
  EXPECT_EQ(Bytes(parent.v[0].Value.bin), EntryIdOf(deleted.p));

  // It is no longer in the Inbox, so the Inbox cannot move or delete it.
  EXPECT_EQ(inbox->DeleteMessages(&one, 0, nullptr, 0), MAPI_E_NOT_FOUND);
  EXPECT_EQ(inbox->CopyMessages(&one, nullptr, deleted.p, 0, nullptr, MESSAGE_MOVE), MAPI_E_NOT_FOUND);
  // Deletes the original only. The copy has an entry id of its own, so 1 message stays in the
  // folder.
  ASSERT_EQ(deleted->DeleteMessages(&one, 0, nullptr, 0), S_OK);
  EXPECT_EQ(LongOf(deleted.p, PR_CONTENT_COUNT), 1);
  Props gone;
  // The object outlives its message: the interface can still be called, but it finds nothing to
  // read.
  EXPECT_EQ(GetOne(read.p, PR_SUBJECT_W, &gone), MAPI_E_NOT_FOUND);
  ULONG type = 0;
  Ref<IUnknown> reopened;
  EXPECT_EQ(Open(store_.p, id, reopened.unknown()), MAPI_E_NOT_FOUND);
  (void)type;
}

TEST_F(StoreTest, BadEntryIdsAreRefused) {
  Ref<IMAPIFolder> inbox;
  OpenFolder(u"Inbox", &inbox);
  std::vector<uint8_t> inbox_id = EntryIdOf(inbox.p);
  // Each bad id departs from a good one in a single way: one byte short, a changed first byte, or
  // a changed byte at index 4. The empty id is added in the loop.
  std::vector<uint8_t> truncated(inbox_id.begin(), inbox_id.end() - 1);
  std::vector<uint8_t> flagged = inbox_id;
  flagged[0] = 1;
  std::vector<uint8_t> unknown_type = inbox_id;
  unknown_type[4] = 9;
  for (const auto& id : {truncated, flagged, unknown_type, std::vector<uint8_t>()}) {
    Ref<IUnknown> obj;
    EXPECT_EQ(Open(store_.p, id, obj.unknown()), MAPI_E_INVALID_ENTRYID);
    // A refused open must leave no object behind.
    EXPECT_EQ(obj.p, nullptr);
  }
  SBinary bin = {static_cast<ULONG>(inbox_id.size()), inbox_id.data()};
  ENTRYLIST folder_as_message = {1, &bin};
  // This id is well formed and its folder exists, but it names a folder where a message is wanted.
  // That counts as an invalid id, not as a message that was not found.
  EXPECT_EQ(inbox->DeleteMessages(&folder_as_message, 0, nullptr, 0), MAPI_E_INVALID_ENTRYID);
  EXPECT_EQ(inbox->DeleteMessages(nullptr, 0, nullptr, 0), E_INVALIDARG);
}

TEST_F(StoreTest, AStoreOpensOnlyItsOwnFolders) {
  Ref<IMAPITable> stores;
  ASSERT_EQ(session_->GetMsgStoresTable(MAPI_UNICODE, stores.out()), S_OK);
  Rows first;
  ASSERT_EQ(stores->QueryRows(1, 0, &first.set), S_OK);
  // The rest of the test needs a store other than SMS, so the first row is checked before it is
  // used.
  ASSERT_EQ(U(first.set->aRow[0].lpProps[1].Value.lpszW), u"ActiveSync");
  Ref<IMsgStore> other;
  ASSERT_EQ(Open(session_.p, Bytes(first.set->aRow[0].lpProps[0].Value.bin), other.unknown()), S_OK);
  Ref<IUnknown> obj;
  // The SMS subtree exists in the same file and its id is valid; it is refused only because it
  // belongs to the other store.
  EXPECT_EQ(Open(other.p, EntryIdOf(root_.p), obj.unknown()), MAPI_E_NOT_FOUND);
}

TEST_F(StoreTest, FoldersAreCreatedOpenedAndDeletedAsTheFlagsAllow) {
  Ref<IMAPIFolder> made, again;
  ASSERT_EQ(root_->CreateFolder(FOLDER_GENERIC, W(u"Kept"), nullptr, nullptr, MAPI_UNICODE, made.out()), S_OK);
  // Without OPEN_IF_EXISTS a name already taken under the same parent is a collision. With the
  // flag, the next call opens the existing folder, as the equal entry ids show.
  EXPECT_EQ(root_->CreateFolder(FOLDER_GENERIC, W(u"Kept"), nullptr, nullptr, MAPI_UNICODE, again.out()),
            MAPI_E_COLLISION);
  ASSERT_EQ(root_->CreateFolder(FOLDER_GENERIC, W(u"Kept"), nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS,
                                again.out()),
            S_OK);
  EXPECT_EQ(EntryIdOf(made.p), EntryIdOf(again.p));

  Ref<IMAPIFolder> child;
  ASSERT_EQ(made->CreateFolder(FOLDER_GENERIC, W(u"Child"), nullptr, nullptr, MAPI_UNICODE, child.out()), S_OK);
  Ref<IMessage> message;
  // Lies two levels below the root, in Kept and then Child, so the last check covers the whole
  // tree and not just the deleted folder's own messages.
  AddReceived(child.p, u"x", u"+1", 1, 0, &message);
  std::vector<uint8_t> id = EntryIdOf(made.p);
  auto* eid = reinterpret_cast<LPENTRYID>(id.data());
  const ULONG cb = static_cast<ULONG>(id.size());
  EXPECT_EQ(child->DeleteFolder(cb, eid, 0, nullptr, DEL_FOLDERS | DEL_MESSAGES), MAPI_E_NOT_FOUND)
      << "only the parent deletes a folder";
  // DEL_FOLDERS is missing and Kept still contains Child, so nothing may be deleted; the call
  // after this one needs the folder to be there.
  EXPECT_EQ(root_->DeleteFolder(cb, eid, 0, nullptr, DEL_MESSAGES), MAPI_E_HAS_FOLDERS);
  ASSERT_EQ(root_->DeleteFolder(cb, eid, 0, nullptr, DEL_FOLDERS | DEL_MESSAGES), S_OK);
  Ref<IUnknown> obj;
  EXPECT_EQ(Open(store_.p, id, obj.unknown()), MAPI_E_NOT_FOUND);
  Props gone;
  EXPECT_EQ(GetOne(message.p, PR_SUBJECT_W, &gone), MAPI_E_NOT_FOUND) << "messages go with their folder";
}

TEST_F(StoreTest, EmptyFolderRemovesMessagesAndSubfoldersButKeepsTheFolder) {
  Ref<IMAPIFolder> drafts, sub;
  OpenFolder(u"Drafts", &drafts);
  ASSERT_EQ(drafts->CreateFolder(FOLDER_GENERIC, W(u"Sub"), nullptr, nullptr, MAPI_UNICODE, sub.out()), S_OK);
  Ref<IMessage> a, b;
  // One message in the folder and one in its subfolder, so that emptying has to go below the first
  // level.
  AddReceived(drafts.p, u"a", u"+1", 1, 0, &a);
  AddReceived(sub.p, u"b", u"+1", 1, 0, &b);
  ASSERT_EQ(drafts->EmptyFolder(0, nullptr, 0), S_OK);
  EXPECT_EQ(LongOf(drafts.p, PR_CONTENT_COUNT), 0);
  Ref<IMAPITable> children;
  ASSERT_EQ(drafts->GetHierarchyTable(0, children.out()), S_OK);
  // Starts at 99 so that a call which never wrote the count could not pass for 0.
  ULONG rows = 99;
  ASSERT_EQ(children->GetRowCount(0, &rows), S_OK);
  EXPECT_EQ(rows, 0u);
  // Reading the name through the object held since before the call shows that the folder's own row
  // is still there.
  EXPECT_EQ(NameOf(drafts.p), u"Drafts");
}

TEST_F(StoreTest, DisplayRequestsAreRecordedForExistingMessagesOnly) {
  Ref<IMAPIFolder> inbox;
  OpenFolder(u"Inbox", &inbox);
  Ref<IMessage> message;
  AddReceived(inbox.p, u"show me", u"+1", 1, 0, &message);
  std::vector<uint8_t> id = EntryIdOf(message.p);
  ASSERT_EQ(MailDisplayMessage(reinterpret_cast<LPENTRYID>(id.data()), static_cast<ULONG>(id.size())), S_OK);
  std::vector<uint8_t> folder = EntryIdOf(inbox.p);
  // The refused folder id must not be recorded either: the list below holds the message alone.
  EXPECT_EQ(MailDisplayMessage(reinterpret_cast<LPENTRYID>(folder.data()), static_cast<ULONG>(folder.size())),
            MAPI_E_INVALID_ENTRYID);
  // Goes through the store file path and not through the session. The ids are compared byte for
  // byte, so MakeEntryId has to give the same bytes as PR_ENTRYID.
  EXPECT_EQ(MapiDisplayRequests(), (std::vector<std::vector<uint8_t>>{id}));
}

TEST_F(StoreTest, QueryInterfaceAnswersOnlyForWhatTheObjectIs) {
  // Starts as a non-null pointer, so the nullptr check below proves that a refused QueryInterface
  // clears it.
  void* out = &out;
  EXPECT_EQ(root_->QueryInterface(IID_IUnknown, nullptr), E_INVALIDARG);
  const IID not_ours = {0x12345678, 1, 2, {3, 4, 5, 6, 7, 8, 9, 10}};
  EXPECT_EQ(root_->QueryInterface(not_ours, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  ASSERT_EQ(root_->QueryInterface(IID_IUnknown, &out), S_OK);
  // QueryInterface added a reference, and Release returns the count that is left, the one root_
  // holds.
  EXPECT_EQ(static_cast<IUnknown*>(out)->Release(), 1u) << "the fixture holds the other reference";
}

// Uses no fixture, because StoreTest would already have called MAPIInitialize, and the first logon
// here must fail for want of it.
TEST(StoreFile, LogonNeedsInitializationAndAMadeFileKeepsItsStores) {
  testsupport::TempDir dir;
  const std::string path = dir.File("other.db");
  ASSERT_TRUE(MapiCreateStoreFile(path, {u"ActiveSync"}));
  EXPECT_FALSE(MapiCreateStoreFile(path, {u"SMS"})) << "an existing file is not made again";
  MapiSetStoreFile(path);
  IMAPISession* session = nullptr;
  EXPECT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), MAPI_E_NOT_INITIALIZED);
  ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
  ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, &session), S_OK);
  IMAPITable* stores = nullptr;
  ASSERT_EQ(session->GetMsgStoresTable(MAPI_UNICODE, &stores), S_OK);
  SetColumn(stores, PR_DISPLAY_NAME_W);
  // Neither the refused second creation nor the logon added a store: the file lists only what it
  // was made with.
  EXPECT_EQ(ColumnTexts(stores), (std::vector<std::u16string>{u"ActiveSync"}));
  stores->Release();
  session->Logoff(0, 0, 0);
  // The table is released and the session logged off by now, so the test holds the last reference
  // and the count falls to 0.
  EXPECT_EQ(session->Release(), 0u);
  MAPIUninitialize();
}

}  // namespace
}  // namespace mapitest

namespace mapitest {
namespace {

TEST_F(StoreTest, ADeletedMessagesEntryIdNeverOpensANewerMessage) {
  Ref<IMAPIFolder> inbox;
  OpenFolder(u"Inbox", &inbox);
  Ref<IMessage> first;
  AddReceived(inbox.p, u"first", u"+1", 1, 0, &first);
  std::vector<uint8_t> stale = EntryIdOf(first.p);
  SBinary bin = {static_cast<ULONG>(stale.size()), stale.data()};
  ENTRYLIST one = {1, &bin};
  // Deletes the newest message, the case in which a plain SQLite rowid could be handed out again
  // to the next row.
  ASSERT_EQ(inbox->DeleteMessages(&one, 0, nullptr, 0), S_OK);
  Ref<IMessage> second;
  AddReceived(inbox.p, u"second", u"+1", 2, 0, &second);
  EXPECT_NE(EntryIdOf(second.p), stale);
  Ref<IUnknown> obj;
  EXPECT_EQ(Open(store_.p, stale, obj.unknown()), MAPI_E_NOT_FOUND);
  // The stale id must not reach the second message through a delete either; the count of 1 below
  // shows that message is still there.
  EXPECT_EQ(inbox->DeleteMessages(&one, 0, nullptr, 0), MAPI_E_NOT_FOUND);
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_COUNT), 1);
}

}  // namespace
}  // namespace mapitest
