// Initialisation, logon and showing a message.
#include <atomic>

#include "platform/mapi/entry_id.h"
#include "platform/mapi/mapi_store_file.h"
#include "platform/mapi/objects.h"

namespace {
// Initialisations not yet undone; MAPILogonEx needs at least one.
std::atomic<int> g_initialized{0};
}  // namespace

HRESULT MAPIInitialize(void* init) {
  ++g_initialized;
  return S_OK;
}

void MAPIUninitialize() {
  int now = g_initialized.load();
  // A failed exchange reloads now, so the loop retries with the current count. It stops at 0, so a
  // surplus call cannot drive the count negative.
  while (now > 0 && !g_initialized.compare_exchange_weak(now, now - 1)) {
  }
}

HRESULT MAPILogonEx(ULONG_PTR ui_param, const WCHAR* profile, const WCHAR* password, ULONG flags,
                    IMAPISession** session) {
  if (!session) return E_INVALIDARG;
  *session = nullptr;
  if (g_initialized.load() <= 0) return MAPI_E_NOT_INITIALIZED;
  HRESULT hr = S_OK;
  auto db = mapi::StoreDb::Open(MapiStoreFile(), MapiStandardStores(), &hr);
  if (!db) return hr;
  *session = mapi::NewSession(std::move(db));
  return *session ? S_OK : E_OUTOFMEMORY;
}

HRESULT MailDisplayMessage(LPENTRYID entry_id, ULONG cb_entry_id) {
  int64_t message = 0;
  if (!mapi::ParseEntryId(entry_id, cb_entry_id, MAPI_MESSAGE, &message)) return MAPI_E_INVALID_ENTRYID;
  HRESULT hr = S_OK;
  // This opens the store directly, so the caller needs neither a session nor MAPIInitialize.
  auto db = mapi::StoreDb::Open(MapiStoreFile(), MapiStandardStores(), &hr);
  if (!db) return hr;
  // An entry id can be well formed and still name a message that is no longer in the store.
  if (!db->MessageFolder(message)) return MAPI_E_NOT_FOUND;
  return db->RecordDisplay(message) ? S_OK : MAPI_E_CALL_FAILED;
}
