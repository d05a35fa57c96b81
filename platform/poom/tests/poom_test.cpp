// The contacts walk as the recommendation's loader makes it, over contacts
// each test adds to the device.
#include "platform/poom/poom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/poom/contact_store.h"
#include "testsupport/test_support.h"

namespace {

constexpr char16_t kContacts[] = u"\\Windows\\Contacts.db";

// One contact's texts copied out of their BSTRs, so they outlive the COM objects they came from.
struct Read {
  std::wstring first, last, mobile;
};

// Takes over the BSTR: copies it by its stored length, then frees it, so the caller must not use
// text again.
std::wstring Take(BSTR text) {
  std::wstring value(text, SysStringLen(text));
  SysFreeString(text);
  return value;
}

// Every test shares the one fixed contacts path, so the fixture removes the file on both sides of
// a test. Tests using it cannot run at the same time on the same device.
class Poom : public ::testing::Test {
 protected:
  void SetUp() override {
    CreateDirectoryW(L"\\Windows", nullptr);
    // A file left by an interrupted run would add its contacts to this test's counts. The result
    // is ignored, since usually there is nothing to delete.
    DeleteFileW(L"\\Windows\\Contacts.db");
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, 0)));
  }
  void TearDown() override {
    CoUninitialize();
    DeleteFileW(L"\\Windows\\Contacts.db");
  }
  // Returns an application already logged on, which the caller releases, or null after a recorded
  // failure.
  IPOutlookApp* LoggedOn() {
    IPOutlookApp* app = nullptr;
    EXPECT_EQ(PoomCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                 reinterpret_cast<void**>(&app)),
              S_OK);
    if (app) EXPECT_EQ(app->Logon(0), S_OK);
    return app;
  }
  // Goes through a fresh folder each time, so each call reads the contacts file again. The caller
  // releases the collection.
  IPOutlookItemCollection* Items(IPOutlookApp* app) {
    IFolder* folder = nullptr;
    EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, &folder), S_OK);
    if (!folder) return nullptr;
    IPOutlookItemCollection* items = nullptr;
    EXPECT_EQ(folder->get_Items(&items), S_OK);
    // The collection carries its own records, so it stays usable without the folder.
    folder->Release();
    return items;
  }
  // Reads the collection through its interfaces alone and leaves it to the caller to release. An
  // item that cannot be had is recorded as a failure and skipped, which also makes the result
  // shorter than the count.
  std::vector<Read> Walk(IPOutlookItemCollection* items) {
    std::vector<Read> read;
    int count = 0;
    EXPECT_EQ(items->get_Count(&count), S_OK);
    // Indices run from 1 to count inclusive; starting at 0 would ask for an item that is refused.
    for (int i = 1; i <= count; ++i) {
      IUnknown* item = nullptr;
      IContact* contact = nullptr;
      EXPECT_EQ(items->Item(i, &item), S_OK);
      if (!item) continue;
      EXPECT_EQ(item->QueryInterface(IID_IContact, reinterpret_cast<void**>(&contact)), S_OK);
      // The contact pointer has its own reference from QueryInterface, so the item's can go at
      // once.
      item->Release();
      if (!contact) continue;
      BSTR first = nullptr, last = nullptr, mobile = nullptr;
      EXPECT_EQ(contact->get_FirstName(&first), S_OK);
      EXPECT_EQ(contact->get_LastName(&last), S_OK);
      EXPECT_EQ(contact->get_MobileTelephoneNumber(&mobile), S_OK);
      read.push_back({Take(first), Take(last), Take(mobile)});
      contact->Release();
    }
    return read;
  }
};

TEST_F(Poom, TheContactsFolderListsEveryContactWithItsNamesAndMobileNumber) {
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Ann", u"Lee", u"13800000001"}));
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Bob", u"", u""}));
  IPOutlookApp* app = LoggedOn();
  ASSERT_NE(app, nullptr);
  IPOutlookItemCollection* items = Items(app);
  ASSERT_NE(items, nullptr);
  const std::vector<Read> read = Walk(items);
  // Fatal on a mismatch, as the lines below index both entries.
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].first, L"Ann");
  EXPECT_EQ(read[0].last, L"Lee");
  EXPECT_EQ(read[0].mobile, L"13800000001");
  EXPECT_EQ(read[1].first, L"Bob");
  EXPECT_EQ(read[1].last, L"");
  EXPECT_EQ(read[1].mobile, L"") << "no mobile number: an empty text";

  // A non-null start value shows that the refused call itself sets the pointer to null.
  IUnknown* item = reinterpret_cast<IUnknown*>(1);
  EXPECT_EQ(items->Item(0, &item), E_INVALIDARG);
  EXPECT_EQ(item, nullptr);
  // With two contacts, 3 is the first index past the end, as 0 is the last one before the start.
  EXPECT_EQ(items->Item(3, &item), E_INVALIDARG);
  items->Release();
  EXPECT_EQ(app->Logoff(), S_OK);
  app->Release();
}

TEST_F(Poom, ACollectionKeepsTheContactsOfItsTimeAndANewOneSeesLaterAdditions) {
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Ann", u"", u"1"}));
  IPOutlookApp* app = LoggedOn();
  ASSERT_NE(app, nullptr);
  IPOutlookItemCollection* before = Items(app);
  ASSERT_NE(before, nullptr);
  // Added while the first collection is still held, so before and after differ by exactly this
  // contact.
  ASSERT_TRUE(poom::AddContact(kContacts, {u"Bob", u"", u"2"}));
  IPOutlookItemCollection* after = Items(app);
  ASSERT_NE(after, nullptr);
  // Walked only after the addition: a collection that read the file lazily would give 2 here.
  EXPECT_EQ(Walk(before).size(), 1u);
  EXPECT_EQ(Walk(after).size(), 2u);
  before->Release();
  after->Release();
  app->Release();
}

TEST_F(Poom, NoContactsFileIsAnEmptyFolderAndAnUnreadableOneFailsTheItems) {
  IPOutlookApp* app = LoggedOn();
  ASSERT_NE(app, nullptr);
  IPOutlookItemCollection* items = Items(app);
  // A missing file still yields a collection, one with a count of 0, rather than an error.
  ASSERT_NE(items, nullptr);
  EXPECT_TRUE(Walk(items).empty());
  items->Release();

  // Bytes that do not form a SQLite database, put where the contacts are expected.
  ASSERT_TRUE(testsupport::WriteFile("\\Windows\\Contacts.db", std::string(2048, 'c')));
  IFolder* folder = nullptr;
  // Getting the folder succeeds even now, because the file is first read in get_Items.
  ASSERT_EQ(app->GetDefaultFolder(olFolderContacts, &folder), S_OK);
  items = reinterpret_cast<IPOutlookItemCollection*>(1);
  EXPECT_EQ(folder->get_Items(&items), E_FAIL);
  EXPECT_EQ(items, nullptr);
  folder->Release();
  app->Release();
}

TEST_F(Poom, CreationAndFolderRequestsOutsideTheModelAreRefused) {
  void* object = reinterpret_cast<void*>(1);
  // An interface id passed as the class id: it differs from the real class, so creation stops at
  // the class check.
  EXPECT_EQ(PoomCreateInstance(IID_IPOutlookApp, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp, &object),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(PoomCreateInstance(CLSID_Application, nullptr, CLSCTX_LOCAL_SERVER, IID_IPOutlookApp, &object),
            REGDB_E_CLASSNOTREG);
  int outer_stand_in = 0;  // refused before it would be used
  EXPECT_EQ(PoomCreateInstance(CLSID_Application, reinterpret_cast<IUnknown*>(&outer_stand_in), CLSCTX_INPROC_SERVER,
                               IID_IPOutlookApp, &object),
            CLASS_E_NOAGGREGATION);
  // The interface exists in the model, but contacts answer it and the application does not.
  EXPECT_EQ(PoomCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IContact, &object),
            E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  IPOutlookApp* app = nullptr;
  // CLSCTX_ALL includes the in-process flag, so it is accepted where CLSCTX_LOCAL_SERVER alone was
  // not.
  ASSERT_EQ(PoomCreateInstance(CLSID_Application, nullptr, CLSCTX_ALL, IID_IPOutlookApp,
                               reinterpret_cast<void**>(&app)),
            S_OK);
  IFolder* folder = reinterpret_cast<IFolder*>(1);
  EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, &folder), E_UNEXPECTED) << "not logged on";
  EXPECT_EQ(folder, nullptr);
  ASSERT_EQ(app->Logon(0), S_OK);
  // Asked while logged on, since otherwise the logon check would answer first with E_UNEXPECTED.
  EXPECT_EQ(app->GetDefaultFolder(9, &folder), E_INVALIDARG) << "only the contacts folder";
  ASSERT_EQ(app->Logoff(), S_OK);
  EXPECT_EQ(app->GetDefaultFolder(olFolderContacts, &folder), E_UNEXPECTED) << "logged off";
  app->Release();
}

}  // namespace
