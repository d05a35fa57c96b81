/*
 * Serves one message store through COM, holding only a share of the open store file and the
 * store's id. Properties are computed on each read and cannot be set; OpenEntry makes folder and
 * message objects that share the same file.
 */
#include <new>

#include "platform/mapi/com_object.h"
#include "platform/mapi/objects.h"

namespace mapi {
namespace {

class MsgStore : public ComObject<IMsgStore> {
 public:
  MsgStore(Db db, int64_t id) : ComObject({&kIID_IMAPIProp, &kIID_IMsgStore}), db_(std::move(db)), id_(id) {}

  HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) override {
    return GetPropsWith([this](ULONG tag, PropValue* v) { return ReadStoreProp(db_, id_, tag, v); }, tags, count,
                        props);
  }

  HRESULT STDMETHODCALLTYPE SetProps(ULONG count, LPSPropValue props, LPSPropProblemArray* problems) override {
    return MAPI_E_NO_SUPPORT;
  }

  HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cb, LPENTRYID entry, LPCIID iface, ULONG flags, ULONG* obj_type,
                                      LPUNKNOWN* object) override {
    // An id other than 0 limits the lookup to entries of this store and keeps store entry ids from
    // opening here.
    return OpenStoreEntry(db_, id_, cb, entry, iface, obj_type, object);
  }

 private:
  Db db_;
  int64_t id_;
};

}  // namespace

IMsgStore* NewMsgStore(Db db, int64_t store) { return new (std::nothrow) MsgStore(std::move(db), store); }

}  // namespace mapi
