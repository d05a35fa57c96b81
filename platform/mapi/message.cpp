/*
 * Serves one message through COM: its properties, its recipients as a table, and additions to
 * both. The object caches nothing; it holds a share of the open store file and a row id, and its
 * calls go to the database, so a change made through another object shows on the next read.
 * GetProps, SetProps and ModifyRecipients check that the message row still has a folder before
 * they read or write it.
 */
#include <new>

#include "platform/mapi/com_object.h"
#include "platform/mapi/objects.h"

namespace mapi {
namespace {

const std::vector<ULONG> kRecipientColumns = {PR_ROWID, PR_DISPLAY_NAME_W, PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W,
                                              PR_RECIPIENT_TYPE};

class Message : public ComObject<IMessage> {
 public:
  Message(Db db, int64_t store, int64_t id)
      : ComObject({&kIID_IMAPIProp, &kIID_IMessage}), db_(std::move(db)), store_(store), id_(id) {}

  HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) override {
    if (!db_->MessageFolder(id_)) return MAPI_E_NOT_FOUND;
    return GetPropsWith([this](ULONG tag, PropValue* v) { return ReadMessageProp(db_, id_, tag, v); }, tags, count,
                        props);
  }

  HRESULT STDMETHODCALLTYPE SetProps(ULONG count, LPSPropValue props, LPSPropProblemArray* problems) override {
    if (problems) *problems = nullptr;
    std::vector<PropValue> values;
    // The whole array is converted before the database is touched, so one bad entry leaves the
    // message unchanged.
    const HRESULT hr = PropsFromArray(count, props, &values);
    if (FAILED(hr)) return hr;
    if (!db_->MessageFolder(id_)) return MAPI_E_NOT_FOUND;
    return db_->WriteProps(false, id_, values) ? S_OK : MAPI_E_CALL_FAILED;
  }

  HRESULT STDMETHODCALLTYPE GetRecipientTable(ULONG flags, IMAPITable** table) override {
    if (!table) return E_INVALIDARG;
    // The table may outlive this object, so its callbacks hold their own share of the store and a
    // copy of the id instead of this.
    Db db = db_;
    const int64_t id = id_;
    *table = NewTable([db, id] { return db->Recipients(id); },
                      [db](int64_t r, ULONG tag, PropValue* v) { return ReadRecipientProp(db, r, tag, v); },
                      kRecipientColumns);
    return *table ? S_OK : E_OUTOFMEMORY;
  }

  // Only additions: every entry becomes one more recipient.
  HRESULT STDMETHODCALLTYPE ModifyRecipients(ULONG flags, LPADRLIST recipients) override {
    if (flags != MODRECIP_ADD) return MAPI_E_NO_SUPPORT;
    if (!recipients) return E_INVALIDARG;
    std::vector<std::vector<PropValue>> added(recipients->cEntries);
    // Entries are converted first and then written together in one transaction, so either all the
    // recipients are added or none.
    for (ULONG i = 0; i < recipients->cEntries; ++i) {
      const ADRENTRY& entry = recipients->aEntries[i];
      const HRESULT hr = PropsFromArray(entry.cValues, entry.rgPropVals, &added[i]);
      if (FAILED(hr)) return hr;
    }
    if (!db_->MessageFolder(id_)) return MAPI_E_NOT_FOUND;
    return db_->AddRecipients(id_, added) ? S_OK : MAPI_E_CALL_FAILED;
  }

 private:
  Db db_;
  int64_t store_;
  int64_t id_;
};

}  // namespace

IMessage* NewMessage(Db db, int64_t store, int64_t message) {
  return new (std::nothrow) Message(std::move(db), store, message);
}

}  // namespace mapi
