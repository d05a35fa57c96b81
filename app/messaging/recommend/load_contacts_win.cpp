/*
 * Reads the default contacts folder through COM and turns its items into rows. LoadContacts starts
 * COM and logs on, ReadContactsFolder walks the items, and ReadContact fetches three fields and
 * lets MakeContactEntry decide whether the contact becomes a row. Held releases each interface at
 * the end of its scope, which fixes the order of release. A failing item is skipped without ending
 * the walk.
 */
#include "app/messaging/recommend/load_contacts.h"

#include <string>

#include "platform/poom/poom.h"
#include "shared/text/utf.h"

namespace {

// Releases a COM object when it goes.
template <typename T>
class Held {
 public:
  Held() = default;
  ~Held() {
    if (object_) object_->Release();
  }
  // A copy would release the same reference a second time.
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Gives out the address without releasing what is held, so a Held is to be filled only once.
  T** out() { return &object_; }
  void** out_void() { return reinterpret_cast<void**>(&object_); }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  T* object_ = nullptr;
};

// A BSTR field's text, freed at once; empty when the field cannot be read.
template <typename Getter>
std::u16string Field(IContact* contact, Getter getter) {
  BSTR text = nullptr;
  std::u16string value;
  // SysStringLen reads the length stored with the BSTR, so no search for a terminator is needed.
  if (SUCCEEDED((contact->*getter)(&text)) && text)
    value.assign(AsU16(text), SysStringLen(text));
  // Reached on failure too; SysFreeString accepts null.
  SysFreeString(text);
  return value;
}

void ReadContact(IUnknown* item, std::vector<ContactEntry>* entries) {
  Held<IContact> contact;
  if (FAILED(item->QueryInterface(IID_IContact, contact.out_void())) || !contact) return;
  const std::u16string first = Field(contact.get(), &IContact::get_FirstName);
  const std::u16string last = Field(contact.get(), &IContact::get_LastName);
  const std::u16string mobile = Field(contact.get(), &IContact::get_MobileTelephoneNumber);
  // Left uninitialised, and read only after MakeContactEntry has returned true and filled it.
  ContactEntry entry;
  if (MakeContactEntry(first, last, mobile, &entry)) entries->push_back(entry);
}

void ReadContactsFolder(IPOutlookApp* app, std::vector<ContactEntry>* entries) {
  Held<IFolder> folder;
  if (FAILED(app->GetDefaultFolder(olFolderContacts, folder.out())) || !folder) return;
  Held<IPOutlookItemCollection> items;
  if (FAILED(folder->get_Items(items.out())) || !items) return;
  int count = 0;
  if (FAILED(items->get_Count(&count))) return;
  // The collection counts from 1, so with three contacts the indexes are 1, 2 and 3.
  for (int index = 1; index <= count; ++index) {
    Held<IUnknown> item;
    if (SUCCEEDED(items->Item(index, item.out())) && item) ReadContact(item.get(), entries);
  }
}

}  // namespace

void LoadContacts(std::vector<ContactEntry>* entries) {
  if (!entries) return;
  const HRESULT com = CoInitializeEx(nullptr, 0);
  // A failed start must not be matched by CoUninitialize, whereas S_FALSE, for COM already started
  // on this thread, passes the test and must be.
  if (FAILED(com)) return;
  {
    // The inner block makes app release its object before CoUninitialize runs; a release after
    // that would call into a COM library already shut down.
    Held<IPOutlookApp> app;
    if (SUCCEEDED(PoomCreateInstance(CLSID_Application, nullptr, CLSCTX_INPROC_SERVER, IID_IPOutlookApp,
                                     app.out_void())) &&
        app && SUCCEEDED(app->Logon(0))) {
      // The folder and its items are released inside this call, before Logoff.
      ReadContactsFolder(app.get(), entries);
      app->Logoff();
    }
  }
  CoUninitialize();
}
