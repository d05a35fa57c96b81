// Shared set-up of the message store tests: a store file in a temporary
// folder, a session on it, and helpers that keep the tests short.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/mapi_store_file.h"
#include "testsupport/test_support.h"

namespace mapitest {

// The casts rely on WCHAR being 16 bits wide, like char16_t.
inline const WCHAR* W(const char16_t* text) { return reinterpret_cast<const WCHAR*>(text); }
inline WCHAR* W(char16_t* text) { return reinterpret_cast<WCHAR*>(text); }
inline std::u16string U(const WCHAR* text) { return text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : u""; }

// Releases an interface pointer when it goes.
template <class T>
struct Ref {
  T* p = nullptr;
  Ref() = default;
  explicit Ref(T* q) : p(q) {}
  ~Ref() {
    if (p) p->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  T* operator->() const { return p; }
  // Gives out the address without releasing what p holds, so use it on an empty Ref.
  T** out() { return &p; }
  // For OpenEntry, which returns an LPUNKNOWN. The pointer is reinterpreted with no
  // QueryInterface, so T must be the interface the opened entry really has.
  LPUNKNOWN* unknown() { return reinterpret_cast<LPUNKNOWN*>(&p); }
};

// Owns the array GetProps returns. Strings and binaries in the values point into memory that goes
// with it, so copy them with U or Bytes before this object ends.
struct Props {
  ULONG count = 0;
  LPSPropValue v = nullptr;
  ~Props() { MAPIFreeBuffer(v); }
};

struct Rows {
  LPSRowSet set = nullptr;
  ~Rows() { FreeProws(set); }
};

// Borrows the text: it must live until the value has been used. A null text stays a null pointer,
// which one test uses as a bad value.
inline SPropValue Text(ULONG tag, const char16_t* text) {
  SPropValue v = {};
  v.ulPropTag = tag;
  v.Value.lpszW = const_cast<WCHAR*>(W(text));
  return v;
}
inline SPropValue Long(ULONG tag, LONG value) {
  SPropValue v = {};
  v.ulPropTag = tag;
  v.Value.l = value;
  return v;
}
inline SPropValue Time(ULONG tag, uint64_t value) {
  SPropValue v = {};
  v.ulPropTag = tag;
  // The time is split into two 32-bit halves: 0x01D9000012345678 gives low 0x12345678 and high
  // 0x01D90000.
  v.Value.ft.dwLowDateTime = static_cast<uint32_t>(value);
  v.Value.ft.dwHighDateTime = static_cast<uint32_t>(value >> 32);
  return v;
}

inline std::vector<uint8_t> Bytes(const SBinary& bin) { return std::vector<uint8_t>(bin.lpb, bin.lpb + bin.cb); }

// Reads one property; the PropValue's tag tells whether it came.
inline HRESULT GetOne(IMAPIProp* obj, ULONG tag, Props* out) {
  SizedSPropTagArray<1> tags = {1, {tag}};
  return obj->GetProps(tags, MAPI_UNICODE, &out->count, &out->v);
}

inline std::vector<uint8_t> EntryIdOf(IMAPIProp* obj) {
  Props p;
  // A missing property does not make GetProps fail; it comes back under an error tag. Comparing
  // the tag is what tells a value from an error here and in the two helpers below.
  if (FAILED(GetOne(obj, PR_ENTRYID, &p)) || p.v[0].ulPropTag != PR_ENTRYID) return {};
  return Bytes(p.v[0].Value.bin);
}

inline std::u16string NameOf(IMAPIProp* obj) {
  Props p;
  if (FAILED(GetOne(obj, PR_DISPLAY_NAME_W, &p)) || p.v[0].ulPropTag != PR_DISPLAY_NAME_W) return u"?";
  return U(p.v[0].Value.lpszW);
}

inline LONG LongOf(IMAPIProp* obj, ULONG tag) {
  Props p;
  // -1 stands for a failed read or a missing property, so a stored -1 cannot be told apart from
  // them.
  if (FAILED(GetOne(obj, tag, &p)) || p.v[0].ulPropTag != tag) return -1;
  return p.v[0].Value.l;
}

// Every row of a table: the values of its first column, as texts or numbers.
inline std::vector<std::u16string> ColumnTexts(IMAPITable* table) {
  std::vector<std::u16string> texts;
  for (;;) {
    Rows rows;
    // Reads from the cursor onwards and leaves it at the end, so a second call on the same table
    // gives nothing. A failed query ends the loop like an empty one.
    if (FAILED(table->QueryRows(1, 0, &rows.set)) || rows.set->cRows == 0) break;
    const SPropValue& v = rows.set->aRow[0].lpProps[0];
    texts.push_back(PROP_TYPE(v.ulPropTag) == PT_UNICODE ? U(v.Value.lpszW) : u"<missing>");
  }
  return texts;
}

inline void SetColumn(IMAPITable* table, ULONG tag) {
  SizedSPropTagArray<1> columns = {1, {tag}};
  // A failed ASSERT in a helper leaves only the helper; the calling test goes on.
  ASSERT_EQ(table->SetColumns(columns, 0), S_OK);
}

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes before the logon, so that the session works on the temporary file and not on the
    // default one.
    MapiSetStoreFile(dir_.File("cemapi.db"));
    ASSERT_EQ(MAPIInitialize(nullptr), S_OK);
    ASSERT_EQ(MAPILogonEx(0, nullptr, nullptr, 0, session_.out()), S_OK);
    OpenSmsStore();
  }
  void TearDown() override {
    // The Ref members are still alive here. They release their interfaces when the fixture is
    // destroyed, which is after MAPIUninitialize.
    if (session_.p) session_->Logoff(0, 0, 0);
    MAPIUninitialize();
  }

  void OpenSmsStore() {
    Ref<IMAPITable> stores;
    ASSERT_EQ(session_->GetMsgStoresTable(MAPI_UNICODE, stores.out()), S_OK);
    for (;;) {
      Rows rows;
      // Relies on the table's default columns: the entry id first, the display name second.
      // Running out of rows fails the assertion below, which also ends the loop.
      ASSERT_EQ(stores->QueryRows(1, 0, &rows.set), S_OK);
      ASSERT_EQ(rows.set->cRows, 1u) << "no SMS store";
      const SRow& row = rows.set->aRow[0];
      ASSERT_EQ(row.lpProps[1].ulPropTag, PR_DISPLAY_NAME_W);
      if (U(row.lpProps[1].Value.lpszW) != u"SMS") continue;
      ULONG type = 0;
      ASSERT_EQ(session_->OpenEntry(row.lpProps[0].Value.bin.cb, reinterpret_cast<LPENTRYID>(row.lpProps[0].Value.bin.lpb),
                                    nullptr, MAPI_BEST_ACCESS, &type, store_.unknown()),
                S_OK);
      EXPECT_EQ(type, static_cast<ULONG>(MAPI_STORE));
      break;
    }
    Props subtree;
    ASSERT_EQ(GetOne(store_.p, PR_IPM_SUBTREE_ENTRYID, &subtree), S_OK);
    ASSERT_EQ(Open(store_.p, Bytes(subtree.v[0].Value.bin), root_.unknown()), S_OK);
  }

  // A template because the session and the store both offer OpenEntry but are different
  // interfaces.
  template <class Container>
  HRESULT Open(Container* via, const std::vector<uint8_t>& id, LPUNKNOWN* out) {
    ULONG type = 0;
    return via->OpenEntry(static_cast<ULONG>(id.size()), reinterpret_cast<LPENTRYID>(const_cast<uint8_t*>(id.data())),
                          nullptr, MAPI_MODIFY, &type, out);
  }

  // A direct subfolder of the IPM subtree, by name.
  void OpenFolder(const char16_t* name, Ref<IMAPIFolder>* folder) {
    // OPEN_IF_EXISTS lets the same call serve the standard folders and ones a test has yet to
    // make.
    ASSERT_EQ(root_->CreateFolder(FOLDER_GENERIC, W(name), nullptr, nullptr, MAPI_UNICODE | OPEN_IF_EXISTS,
                                  folder->out()),
              S_OK);
  }

  // A received message with its text, sender and delivery time.
  void AddReceived(IMAPIFolder* folder, const char16_t* text, const char16_t* from, uint64_t time, LONG flags,
                   Ref<IMessage>* out) {
    // No SaveChanges follows: the tests expect the message to count in its folder as soon as these
    // two calls return.
    ASSERT_EQ(folder->CreateMessage(nullptr, 0, out->out()), S_OK);
    SPropValue props[] = {Text(PR_SUBJECT_W, text), Text(PR_SENDER_EMAIL_ADDRESS_W, from),
                          Text(PR_SENDER_NAME_W, from), Time(PR_MESSAGE_DELIVERY_TIME, time),
                          Long(PR_MESSAGE_FLAGS, flags)};
    ASSERT_EQ((*out)->SetProps(5, props, nullptr), S_OK);
  }

  // Declared first so that it is destroyed last, after the interfaces below have been released.
  testsupport::TempDir dir_;
  Ref<IMAPISession> session_;
  Ref<IMsgStore> store_;
  Ref<IMAPIFolder> root_;
};

}  // namespace mapitest
