/*
 * Hands out the table of stores and opens any store, folder or message by entry id. The session
 * owns one share of the open store file; the tables and objects it makes take their own, and
 * Logoff drops only the session's, after which its calls for a table or an entry fail.
 */
#include <new>

#include "platform/mapi/com_object.h"
#include "platform/mapi/objects.h"

namespace mapi {
namespace {

class Session : public ComObject<IMAPISession> {
 public:
  explicit Session(Db db) : ComObject({&kIID_IMAPISession}), db_(std::move(db)) {}

  HRESULT STDMETHODCALLTYPE GetMsgStoresTable(ULONG flags, IMAPITable** table) override {
    if (!table) return E_INVALIDARG;
    if (!db_) return MAPI_E_CALL_FAILED;
    Db db = db_;
    *table = NewTable(
        [db] {
          std::vector<int64_t> ids;
          for (const StoreRow& row : db->Stores()) ids.push_back(row.id);
          return ids;
        },
        [db](int64_t id, ULONG tag, PropValue* v) { return ReadStoreProp(db, id, tag, v); },
        {PR_ENTRYID, PR_DISPLAY_NAME_W});
    return *table ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cb, LPENTRYID entry, LPCIID iface, ULONG flags, ULONG* obj_type,
                                      LPUNKNOWN* object) override {
    if (!db_) return MAPI_E_CALL_FAILED;
    return OpenStoreEntry(db_, 0, cb, entry, iface, obj_type, object);
  }

  // Objects opened through the session keep working until released.
  HRESULT STDMETHODCALLTYPE Logoff(ULONG_PTR ui_param, ULONG flags, ULONG reserved) override {
    // The database closes when the last share goes, which may be well after this call.
    db_.reset();
    return S_OK;
  }

 private:
  Db db_;
};

}  // namespace

IMAPISession* NewSession(Db db) { return new (std::nothrow) Session(std::move(db)); }

}  // namespace mapi
