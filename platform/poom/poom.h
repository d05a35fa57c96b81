// The handset's Pocket Outlook object model, for what this system reads of
// it: the application object, its default contacts folder, the folder's
// items, and each contact's two name fields and mobile number.
//
// The contacts are "\Windows\Contacts.db" (platform/poom/contact_store.h),
// filled with `tools/device contact add`. The application object is made by
// PoomCreateInstance, which stands where the handset's COM registration of
// the object model would answer CoCreateInstance. The interface ids of the
// folder, the collection and the contact are this layer's own.
#pragma once

#include <windows.h>
#include <oleauto.h>
#include <unknwn.h>

extern const CLSID CLSID_Application;   // {05058F23-20BE-11D2-8F18-0000F87A4335}
extern const IID IID_IPOutlookApp;      // {05058F22-20BE-11D2-8F18-0000F87A4335}
extern const IID IID_IFolder;
extern const IID IID_IPOutlookItemCollection;
extern const IID IID_IContact;

constexpr int olFolderContacts = 10;

// Texts come back as BSTRs the caller frees with SysFreeString; a field
// that is not set is an empty text.
struct IContact : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_FirstName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_LastName(BSTR* name) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_MobileTelephoneNumber(BSTR* number) = 0;
};

// The items as they were when the collection was taken; indices count
// from 1. Item hands out an object to ask for IID_IContact.
struct IPOutlookItemCollection : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE get_Count(int* count) = 0;
  virtual HRESULT STDMETHODCALLTYPE Item(int index, IUnknown** item) = 0;
};

struct IFolder : public IUnknown {
  // E_FAIL when the contacts cannot be read.
  virtual HRESULT STDMETHODCALLTYPE get_Items(IPOutlookItemCollection** items) = 0;
};

struct IPOutlookApp : public IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Logon(LONG window) = 0;
  virtual HRESULT STDMETHODCALLTYPE Logoff() = 0;
  // Only olFolderContacts is known (E_INVALIDARG otherwise); E_UNEXPECTED
  // before Logon or after Logoff.
  virtual HRESULT STDMETHODCALLTYPE GetDefaultFolder(int folder, IFolder** result) = 0;
};

// CoCreateInstance for the object model: CLSID_Application as an
// in-process server (CLSCTX_INPROC_SERVER among the context flags) answering
// IID_IPOutlookApp or IID_IUnknown. REGDB_E_CLASSNOTREG for another class
// or context, CLASS_E_NOAGGREGATION with an outer object, E_NOINTERFACE for
// another interface.
HRESULT PoomCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object);
