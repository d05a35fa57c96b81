// Several processes on one store file: a child writes messages while this
// process holds its session open, and this process sees them.
#include <cstdlib>

#include "platform/mapi/tests/mapi_fixture.h"

namespace mapitest {

// The child: logs on to the store file and adds count messages to the Inbox.
int ChildDeliver(const std::string& path, int count) {
  MapiSetStoreFile(path);
  MAPIInitialize(nullptr);
  IMAPISession* session = nullptr;
  // The result tells the parent how far the child got: 2 for no logon, 3 for no stores table, 4
  // for no SMS store or no Inbox, 5 for a failed write, 0 when every message was written.
  if (MAPILogonEx(0, nullptr, nullptr, 0, &session) != S_OK) return 2;
  IMAPITable* stores = nullptr;
  if (session->GetMsgStoresTable(MAPI_UNICODE, &stores) != S_OK) return 3;
  int code = 4;
  for (;;) {
    LPSRowSet rows = nullptr;
    // The end of the table without an SMS store leaves code at 4.
    if (stores->QueryRows(1, 0, &rows) != S_OK || rows->cRows == 0) {
      FreeProws(rows);
      break;
    }
    const SRow& row = rows->aRow[0];
    IMsgStore* store = nullptr;
    ULONG type = 0;
    if (U(row.lpProps[1].Value.lpszW) == u"SMS" &&
        session->OpenEntry(row.lpProps[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(row.lpProps[0].Value.bin.lpb),
                           nullptr, 0, &type, reinterpret_cast<LPUNKNOWN*>(&store)) == S_OK) {
      Props subtree;
      IMAPIFolder* root = nullptr;
      IMAPIFolder* inbox = nullptr;
      if (GetOne(store, PR_IPM_SUBTREE_ENTRYID, &subtree) == S_OK &&
          store->OpenEntry(subtree.v[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(subtree.v[0].Value.bin.lpb),
                           nullptr, 0, &type, reinterpret_cast<LPUNKNOWN*>(&root)) == S_OK &&
          root->CreateFolder(FOLDER_GENERIC, W(u"Inbox"), nullptr, nullptr, OPEN_IF_EXISTS, &inbox) == S_OK) {
        code = 0;
        // Stops at the first failed message, so 0 means that all count messages were written.
        for (int i = 0; i < count && code == 0; ++i) {
          IMessage* message = nullptr;
          SPropValue text = Text(PR_SUBJECT_W, u"from the child");
          if (inbox->CreateMessage(nullptr, 0, &message) != S_OK || message->SetProps(1, &text, nullptr) != S_OK) {
            code = 5;
          }
          // CreateMessage may have succeeded where SetProps failed, so the message is released on
          // both paths.
          if (message) message->Release();
        }
        inbox->Release();
      }
      if (root) root->Release();
      store->Release();
    }
    FreeProws(rows);
    // The reference was given up above; the pointer is only tested here, to learn whether the SMS
    // store was found and opened.
    if (store) break;
  }
  stores->Release();
  session->Logoff(0, 0, 0);
  session->Release();
  MAPIUninitialize();
  return code;
}

namespace {

TEST_F(StoreTest, MessagesWrittenByAnotherProcessShowAtTheNextCall) {
  Ref<IMAPIFolder> inbox;
  OpenFolder(u"Inbox", &inbox);
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_COUNT), 0);
  // Both children are started before either is waited for, so their writes can overlap on the one
  // file.
  testsupport::Child first({"--mapi-deliver", dir_.File("cemapi.db"), "20"});
  testsupport::Child second({"--mapi-deliver", dir_.File("cemapi.db"), "20"});
  ASSERT_TRUE(first.started() && second.started());
  EXPECT_EQ(first.Wait(), 0);
  EXPECT_EQ(second.Wait(), 0);
  // 20 messages from each child make 40. The count is read through the folder object that answered
  // 0 before the children ran, so a count remembered from that call would fail here.
  EXPECT_EQ(LongOf(inbox.p, PR_CONTENT_COUNT), 40);
}

}  // namespace
}  // namespace mapitest
