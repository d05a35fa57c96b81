/*
 * Makes mail rule objects for COM callers and counts its own references. A factory starts with one
 * reference that belongs to its creator, and its constructor and destructor keep the module's
 * object count, which together with the lock count decides whether the library may be unloaded.
 */
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/factory.h"

#include <new>

#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/mail_rule_client.h"
#include "SMSModule/SetupHalvexSMSF/HalvexSMSF/smsf_module.h"

CFactory::CFactory() : count_(1) { InterlockedIncrement(&g_object_count); }

CFactory::~CFactory() { InterlockedDecrement(&g_object_count); }

HRESULT CFactory::QueryInterface(REFIID riid, void** object) {
  if (!object) return E_INVALIDARG;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *object = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG CFactory::AddRef() {
  DebugLine(L"Factory Reference is now %d\r\n", count_ + 1);
  return static_cast<ULONG>(InterlockedIncrement(&count_));
}

ULONG CFactory::Release() {
  const LONG left = InterlockedDecrement(&count_);
  DebugLine(L"Factory Reference is now %d\r\n", left);
  if (left == 0) {
    DebugLine(L"CFactory Deleted!\r\n");
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

HRESULT CFactory::CreateInstance(IUnknown* outer, REFIID riid, void** object) {
  if (outer) return CLASS_E_NOAGGREGATION;
  CMailRuleClient* client = new (std::nothrow) CMailRuleClient();
  if (!client) return E_OUTOFMEMORY;
  // The first reference belongs to this function. After a successful query the count is 2 and
  // Release brings it to 1; when the interface is refused, Release deletes the object.
  const HRESULT hr = client->QueryInterface(riid, object);
  client->Release();
  return hr;
}

HRESULT CFactory::LockServer(BOOL lock) {
  if (lock) {
    ++g_lock_count;
  } else {
    --g_lock_count;
  }
  return S_OK;
}
