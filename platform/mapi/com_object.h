// The reference-counted base of the store's objects.
#pragma once

#include <atomic>
#include <initializer_list>
#include <vector>

#include "platform/mapi/mapi.h"

namespace mapi {

extern const IID kIID_IMAPISession;
extern const IID kIID_IMAPITable;
extern const IID kIID_IMAPIProp;
extern const IID kIID_IMAPIContainer;
extern const IID kIID_IMAPIFolder;
extern const IID kIID_IMessage;
extern const IID kIID_IMsgStore;

// Interface is the most derived interface the object implements; the
// object answers QueryInterface for IUnknown and the ids it lists.
template <class Interface>
class ComObject : public Interface {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    if (!object) return E_INVALIDARG;
    if (riid == IID_IUnknown || Accepts(riid)) {
      *object = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++count_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --count_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(std::initializer_list<const IID*> ids) : ids_(ids) {}
  virtual ~ComObject() = default;

 private:
  bool Accepts(REFIID riid) const {
    for (const IID* id : ids_) {
      if (*id == riid) return true;
    }
    return false;
  }

  std::atomic<ULONG> count_{1};
  std::vector<const IID*> ids_;
};

// Hands out obj through the requested interface (null: its own), consuming
// the caller's reference to obj.
HRESULT HandOut(IUnknown* obj, LPCIID iface, LPUNKNOWN* out);

}  // namespace mapi
