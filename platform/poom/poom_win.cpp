/*
 * Serves the contacts file through a chain of COM objects. PoomCreateInstance makes the
 * application, which hands out a folder once logged on; the folder reads the file anew for each
 * collection, and the collection makes a contact object for each item asked for. Records are
 * copied at each step, so a later object does not need the earlier ones to stay alive. Each object
 * handed out is the caller's to release.
 */
#include <string>
#include <vector>

#include "platform/mapi/com_object.h"
#include "platform/poom/contact_store.h"
#include "platform/poom/poom.h"
#include "shared/text/utf.h"

const CLSID CLSID_Application = {0x05058F23, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID IID_IPOutlookApp = {0x05058F22, 0x20BE, 0x11D2, {0x8F, 0x18, 0x00, 0x00, 0xF8, 0x7A, 0x43, 0x35}};
const IID IID_IFolder = {0x7D1A4C01, 0x5E3B, 0x4F20, {0x9A, 0x61, 0x48, 0x61, 0x6C, 0x76, 0x65, 0x01}};
const IID IID_IPOutlookItemCollection = {0x7D1A4C02, 0x5E3B, 0x4F20, {0x9A, 0x61, 0x48, 0x61, 0x6C, 0x76, 0x65, 0x02}};
const IID IID_IContact = {0x7D1A4C03, 0x5E3B, 0x4F20, {0x9A, 0x61, 0x48, 0x61, 0x6C, 0x76, 0x65, 0x03}};

namespace {

constexpr char16_t kContactsPath[] = u"\\Windows\\Contacts.db";

HRESULT TextOut(const std::u16string& text, BSTR* out) {
  if (!out) return E_POINTER;
  *out = SysAllocStringLen(AsWide(text.c_str()), static_cast<UINT>(text.size()));
  // An empty text still gets a BSTR of length 0, so null here can only mean that the allocation
  // failed.
  return *out ? S_OK : E_OUTOFMEMORY;
}

class Contact : public mapi::ComObject<IContact> {
 public:
  explicit Contact(poom::ContactRecord record) : ComObject({&IID_IContact}), record_(std::move(record)) {}
  HRESULT STDMETHODCALLTYPE get_FirstName(BSTR* name) override { return TextOut(record_.first_name, name); }
  HRESULT STDMETHODCALLTYPE get_LastName(BSTR* name) override { return TextOut(record_.last_name, name); }
  HRESULT STDMETHODCALLTYPE get_MobileTelephoneNumber(BSTR* number) override {
    return TextOut(record_.mobile, number);
  }

 private:
  poom::ContactRecord record_;
};

class ItemCollection : public mapi::ComObject<IPOutlookItemCollection> {
 public:
  explicit ItemCollection(std::vector<poom::ContactRecord> records)
      : ComObject({&IID_IPOutlookItemCollection}), records_(std::move(records)) {}
  HRESULT STDMETHODCALLTYPE get_Count(int* count) override {
    if (!count) return E_POINTER;
    *count = static_cast<int>(records_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Item(int index, IUnknown** item) override {
    if (!item) return E_POINTER;
    *item = nullptr;
    // With two records, indices 1 and 2 reach records_[0] and records_[1], while 0 and 3 are
    // refused with *item already null.
    if (index < 1 || static_cast<size_t>(index) > records_.size()) return E_INVALIDARG;
    *item = new Contact(records_[static_cast<size_t>(index) - 1]);
    return S_OK;
  }

 private:
  std::vector<poom::ContactRecord> records_;
};

// Holds no link to the application, so a folder obtained before Logoff still gives its items
// afterwards.
class ContactsFolder : public mapi::ComObject<IFolder> {
 public:
  ContactsFolder() : ComObject({&IID_IFolder}) {}
  HRESULT STDMETHODCALLTYPE get_Items(IPOutlookItemCollection** items) override {
    if (!items) return E_POINTER;
    *items = nullptr;
    std::vector<poom::ContactRecord> records;
    if (!poom::ReadContacts(kContactsPath, &records)) return E_FAIL;
    *items = new ItemCollection(std::move(records));
    return S_OK;
  }
};

class Application : public mapi::ComObject<IPOutlookApp> {
 public:
  Application() : ComObject({&IID_IPOutlookApp}) {}
  HRESULT STDMETHODCALLTYPE Logon(LONG) override {
    logged_on_ = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Logoff() override {
    logged_on_ = false;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDefaultFolder(int folder, IFolder** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    // Checked before the folder number, so an unknown folder also gets E_UNEXPECTED while logged
    // off.
    if (!logged_on_) return E_UNEXPECTED;
    if (folder != olFolderContacts) return E_INVALIDARG;
    *result = new ContactsFolder;
    return S_OK;
  }

 private:
  bool logged_on_ = false;
};

}  // namespace

HRESULT PoomCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  // The context is tested as a bit, so a combination such as CLSCTX_ALL passes.
  if (clsid != CLSID_Application || !(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (outer) return CLASS_E_NOAGGREGATION;
  Application* app = new Application;
  // QueryInterface takes the caller's reference and Release then drops the one from creation. With
  // an unknown interface id no caller reference exists, so the Release lets the object go.
  const HRESULT result = app->QueryInterface(iid, object);
  app->Release();
  return result;
}
