// The library's class object and unload answer.
#include <windows.h>

#include <new>

#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/factory.h"
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/smsf_module.h"

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, void** object) {
  if (clsid != CLSID_HalvexSmsRule) return CLASS_E_CLASSNOTAVAILABLE;
  CFactory* factory = new (std::nothrow) CFactory();
  if (!factory) return E_OUTOFMEMORY;
  // QueryInterface adds the caller's reference on success, so the Release below leaves the caller
  // as sole owner; on failure that Release deletes the factory.
  const HRESULT hr = factory->QueryInterface(riid, object);
  factory->Release();
  return hr;
}

STDAPI DllCanUnloadNow() { return g_lock_count == 0 && g_object_count == 0 ? S_OK : S_FALSE; }
