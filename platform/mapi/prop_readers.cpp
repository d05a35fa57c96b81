// What each kind of object answers for its properties: the stored ones, and
// the ones the store computes (entry ids, names, counts).
#include "platform/mapi/com_object.h"
#include "platform/mapi/entry_id.h"
#include "platform/mapi/objects.h"

namespace mapi {

// The row is looked up before the tag, so a store that is gone has no properties at all, not even
// the entry id that could be built from its number.
bool ReadStoreProp(const Db& db, int64_t store, ULONG tag, PropValue* value) {
  StoreRow row;
  if (!db->Store(store, &row)) return false;
  switch (tag) {
    case PR_ENTRYID: *value = BinaryProp(tag, MakeEntryId(MAPI_STORE, store)); return true;
    case PR_DISPLAY_NAME_W: *value = TextProp(tag, row.name); return true;
    case PR_IPM_SUBTREE_ENTRYID: *value = BinaryProp(tag, MakeEntryId(MAPI_FOLDER, row.subtree)); return true;
    default: return false;
  }
}

// The two counts are queried anew on each read, so they follow messages added, moved or deleted
// since the folder was opened.
bool ReadFolderProp(const Db& db, int64_t folder, ULONG tag, PropValue* value) {
  FolderRow row;
  if (!db->Folder(folder, &row)) return false;
  switch (tag) {
    case PR_ENTRYID: *value = BinaryProp(tag, MakeEntryId(MAPI_FOLDER, folder)); return true;
    case PR_PARENT_ENTRYID:
      // The IPM subtree is its own parent.
      *value = BinaryProp(tag, MakeEntryId(MAPI_FOLDER, row.parent ? row.parent : folder));
      return true;
    case PR_DISPLAY_NAME_W: *value = TextProp(tag, row.name); return true;
    case PR_CONTENT_COUNT: *value = NumberProp(tag, db->CountMessages(folder, false)); return true;
    case PR_CONTENT_UNREAD: *value = NumberProp(tag, db->CountMessages(folder, true)); return true;
    default: return false;
  }
}

// Unlike the store and folder readers, this builds PR_ENTRYID without looking for the row, so a
// caller that needs the message to exist checks that first, as Message::GetProps does.
bool ReadMessageProp(const Db& db, int64_t message, ULONG tag, PropValue* value) {
  switch (tag) {
    case PR_ENTRYID: *value = BinaryProp(tag, MakeEntryId(MAPI_MESSAGE, message)); return true;
    case PR_PARENT_ENTRYID: {
      const int64_t folder = db->MessageFolder(message);
      if (!folder) return false;
      *value = BinaryProp(tag, MakeEntryId(MAPI_FOLDER, folder));
      return true;
    }
    default: return db->ReadProp(false, message, tag, value);
  }
}

bool ReadRecipientProp(const Db& db, int64_t recipient, ULONG tag, PropValue* value) {
  if (tag == PR_ROWID) {
    *value = NumberProp(tag, recipient);
    return true;
  }
  return db->ReadProp(true, recipient, tag, value);
}

// The result has one entry for each tag, in the order asked. With two tags of which the second is
// missing, the array holds the first value and a PT_ERROR entry with the second tag's property id,
// and the return value is MAPI_W_ERRORS_RETURNED. That is a success code, so callers have to look
// at each entry's tag.
HRESULT GetPropsWith(const std::function<bool(ULONG, PropValue*)>& read, LPSPropTagArray tags, ULONG* count,
                     LPSPropValue* props) {
  if (!tags || !count || !props) return E_INVALIDARG;
  std::vector<PropValue> values(tags->cValues);
  bool missing = false;
  for (ULONG i = 0; i < tags->cValues; ++i) {
    if (!read(tags->aulPropTag[i], &values[i])) {
      values[i] = NotFoundProp(tags->aulPropTag[i]);
      missing = true;
    }
  }
  const HRESULT hr = BuildPropArray(values, count, props);
  if (FAILED(hr)) return hr;
  return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
}

HRESULT PropsFromArray(ULONG count, const SPropValue* props, std::vector<PropValue>* out) {
  if (count && !props) return E_INVALIDARG;
  out->clear();
  for (ULONG i = 0; i < count; ++i) {
    const ULONG tag = props[i].ulPropTag;
    if (tag == PR_ENTRYID || tag == PR_PARENT_ENTRYID || tag == PR_ROWID) return E_ACCESSDENIED;
    PropValue value;
    // KindOfTag counts PT_ERROR as a number, so it needs its own test here to be kept from being
    // stored.
    if (KindOfTag(tag) == PropKind::kUnsupported || PROP_TYPE(tag) == PT_ERROR) return MAPI_E_INVALID_TYPE;
    if (!FromSPropValue(props[i], &value)) return MAPI_E_BAD_VALUE;
    out->push_back(std::move(value));
  }
  return S_OK;
}

HRESULT OpenStoreEntry(const Db& db, int64_t store, ULONG cb, LPENTRYID entry, LPCIID iface, ULONG* obj_type,
                       LPUNKNOWN* object) {
  if (!object) return E_INVALIDARG;
  *object = nullptr;
  int64_t id = 0;
  IUnknown* opened = nullptr;
  // The type read from the id picks the branch, and ParseEntryId must then accept the id as that
  // type; anything else falls through to MAPI_E_INVALID_ENTRYID, as does a store id when the
  // caller is limited to one store.
  ULONG type = EntryIdType(entry, cb);
  if (type == MAPI_FOLDER && ParseEntryId(entry, cb, type, &id)) {
    FolderRow row;
    if (!db->Folder(id, &row) || (store && row.store != store)) return MAPI_E_NOT_FOUND;
    opened = NewFolder(db, row.store, id);
  } else if (type == MAPI_MESSAGE && ParseEntryId(entry, cb, type, &id)) {
    // A message row names only its folder, so the owning store is found through the folder row.
    const int64_t folder = db->MessageFolder(id);
    FolderRow row;
    if (!folder || !db->Folder(folder, &row) || (store && row.store != store)) return MAPI_E_NOT_FOUND;
    opened = NewMessage(db, row.store, id);
  } else if (type == MAPI_STORE && !store && ParseEntryId(entry, cb, type, &id)) {
    StoreRow row;
    if (!db->Store(id, &row)) return MAPI_E_NOT_FOUND;
    opened = NewMsgStore(db, id);
  } else {
    return MAPI_E_INVALID_ENTRYID;
  }
  if (!opened) return E_OUTOFMEMORY;
  if (obj_type) *obj_type = type;
  return HandOut(opened, iface, object);
}

bool FolderIdOf(void* folder, int64_t* id) {
  if (!folder) return false;
  auto* f = static_cast<IMAPIFolder*>(folder);
  SizedSPropTagArray<1> tags = {1, {PR_ENTRYID}};
  ULONG count = 0;
  LPSPropValue props = nullptr;
  const HRESULT hr = f->GetProps(tags, 0, &count, &props);
  // A missing property still gives a success code and one entry, but with a PT_ERROR tag, so the
  // tag is checked before the binary value is read.
  bool ok = SUCCEEDED(hr) && count == 1 && props[0].ulPropTag == PR_ENTRYID &&
            ParseEntryId(props[0].Value.bin.lpb, props[0].Value.bin.cb, MAPI_FOLDER, id);
  MAPIFreeBuffer(props);
  return ok;
}

}  // namespace mapi
