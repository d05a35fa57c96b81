/*
 * Defines the interface ids of the store's objects and the hand-over of an object to its caller.
 * The ids built by MapiIid differ in their first field alone.
 */
#include "platform/mapi/com_object.h"

namespace mapi {
namespace {
constexpr IID MapiIid(uint32_t first) { return IID{first, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
}  // namespace

const IID kIID_IMAPISession = MapiIid(0x00020300);
const IID kIID_IMAPITable = MapiIid(0x00020301);
const IID kIID_IMAPIProp = MapiIid(0x00020303);
const IID kIID_IMsgStore = MapiIid(0x00020306);
const IID kIID_IMessage = MapiIid(0x00020307);
const IID kIID_IMAPIContainer = MapiIid(0x0002030B);
const IID kIID_IMAPIFolder = MapiIid(0x0002030C);

HRESULT HandOut(IUnknown* obj, LPCIID iface, LPUNKNOWN* out) {
  if (!iface) {
    *out = obj;
    return S_OK;
  }
  void* asked = nullptr;
  const HRESULT hr = obj->QueryInterface(*iface, &asked);
  // A successful QueryInterface added a reference, so the caller's own is dropped here; on failure
  // this destroys an object that nobody else holds.
  obj->Release();
  *out = SUCCEEDED(hr) ? static_cast<IUnknown*>(asked) : nullptr;
  return hr;
}

}  // namespace mapi

#ifndef _WIN32
const IID IID_IUnknown = {0x00000000, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
#endif
