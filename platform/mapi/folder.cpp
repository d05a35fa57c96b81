/*
 * Implements a folder as a COM object around a row id: the methods check their arguments and pass
 * the work to the store database, so no folder contents are cached here. Tables read their rows
 * through callbacks, and new messages and subfolders reach the caller through HandOut. Copying,
 * moving and deleting first turn the whole entry list into row ids with MessagesOfThisFolder, and
 * change nothing if an entry is refused.
 */
#include <new>

#include "platform/mapi/com_object.h"
#include "platform/mapi/entry_id.h"
#include "platform/mapi/objects.h"

namespace mapi {
namespace {

const std::vector<ULONG> kContentsColumns = {PR_ENTRYID, PR_SUBJECT_W, PR_SENDER_NAME_W, PR_MESSAGE_DELIVERY_TIME,
                                             PR_MESSAGE_FLAGS};
const std::vector<ULONG> kHierarchyColumns = {PR_ENTRYID, PR_DISPLAY_NAME_W};

class Folder : public ComObject<IMAPIFolder> {
 public:
  Folder(Db db, int64_t store, int64_t id)
      : ComObject({&kIID_IMAPIProp, &kIID_IMAPIContainer, &kIID_IMAPIFolder}),
        db_(std::move(db)),
        store_(store),
        id_(id) {}

  HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray tags, ULONG flags, ULONG* count, LPSPropValue* props) override {
    FolderRow row;
    // The folder may have been deleted since this object was made, so its row is looked up before
    // any property is read.
    if (!db_->Folder(id_, &row)) return MAPI_E_NOT_FOUND;
    return GetPropsWith([this](ULONG tag, PropValue* v) { return ReadFolderProp(db_, id_, tag, v); }, tags, count,
                        props);
  }

  HRESULT STDMETHODCALLTYPE SetProps(ULONG count, LPSPropValue props, LPSPropProblemArray* problems) override {
    return MAPI_E_NO_SUPPORT;
  }

  HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG flags, IMAPITable** table) override {
    if (!table) return E_INVALIDARG;
    // The callbacks capture copies instead of this, so the table does not depend on the folder
    // object staying alive.
    Db db = db_;
    const int64_t id = id_;
    *table = NewTable([db, id] { return db->FolderMessages(id); },
                      [db](int64_t m, ULONG tag, PropValue* v) { return ReadMessageProp(db, m, tag, v); },
                      kContentsColumns);
    return *table ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG flags, IMAPITable** table) override {
    if (!table) return E_INVALIDARG;
    Db db = db_;
    const int64_t id = id_;
    *table = NewTable([db, id] { return db->ChildFolders(id); },
                      [db](int64_t f, ULONG tag, PropValue* v) { return ReadFolderProp(db, f, tag, v); },
                      kHierarchyColumns);
    return *table ? S_OK : E_OUTOFMEMORY;
  }

  HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cb, LPENTRYID entry, LPCIID iface, ULONG flags, ULONG* obj_type,
                                      LPUNKNOWN* object) override {
    return OpenStoreEntry(db_, store_, cb, entry, iface, obj_type, object);
  }

  HRESULT STDMETHODCALLTYPE CreateMessage(LPCIID iface, ULONG flags, IMessage** message) override {
    if (!message) return E_INVALIDARG;
    *message = nullptr;
    const int64_t id = db_->AddMessage(id_);
    if (!id) return MAPI_E_CALL_FAILED;
    IMessage* made = NewMessage(db_, store_, id);
    if (!made) return E_OUTOFMEMORY;
    LPUNKNOWN out = nullptr;
    // HandOut takes over the reference held by made, so there is no Release here whether it
    // succeeds or not.
    const HRESULT hr = HandOut(made, iface, &out);
    *message = static_cast<IMessage*>(out);
    return hr;
  }

  HRESULT STDMETHODCALLTYPE CopyMessages(LPENTRYLIST messages, LPCIID iface, void* dest_folder, ULONG_PTR ui_param,
                                         IMAPIProgress* progress, ULONG flags) override {
    int64_t dest = 0;
    FolderRow dest_row;
    // The destination must exist and belong to the same store, which is settled before a message
    // is touched.
    if (!FolderIdOf(dest_folder, &dest) || !db_->Folder(dest, &dest_row) || dest_row.store != store_) {
      return E_INVALIDARG;
    }
    std::vector<int64_t> ids;
    const HRESULT hr = MessagesOfThisFolder(messages, &ids);
    if (FAILED(hr)) return hr;
    for (int64_t id : ids) {
      // MoveMessage answers yes or no, CopyMessage an id that is 0 on failure. The first failure
      // ends the loop, and this method does not undo the earlier ones: if the third of five fails,
      // two have already been moved or copied.
      const bool done = (flags & MESSAGE_MOVE) ? db_->MoveMessage(id, dest) : db_->CopyMessage(id, dest) != 0;
      if (!done) return MAPI_E_CALL_FAILED;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DeleteMessages(LPENTRYLIST messages, ULONG_PTR ui_param, IMAPIProgress* progress,
                                           ULONG flags) override {
    std::vector<int64_t> ids;
    const HRESULT hr = MessagesOfThisFolder(messages, &ids);
    if (FAILED(hr)) return hr;
    for (int64_t id : ids) {
      if (!db_->DeleteMessage(id)) return MAPI_E_CALL_FAILED;
    }
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateFolder(ULONG folder_type, const WCHAR* name, const WCHAR* comment, LPCIID iface,
                                         ULONG flags, IMAPIFolder** folder) override {
    if (!name || !folder || !*name) return E_INVALIDARG;
    *folder = nullptr;
    const std::u16string wanted(reinterpret_cast<const char16_t*>(name));
    int64_t id = db_->FindChildFolder(id_, wanted);
    // An existing child named "Archive" gives MAPI_E_COLLISION without OPEN_IF_EXISTS and is
    // opened with it; a new name is added either way.
    if (id && !(flags & OPEN_IF_EXISTS)) return MAPI_E_COLLISION;
    if (!id) id = db_->AddFolder(store_, id_, wanted);
    if (!id) return MAPI_E_CALL_FAILED;
    IMAPIFolder* made = NewFolder(db_, store_, id);
    if (!made) return E_OUTOFMEMORY;
    LPUNKNOWN out = nullptr;
    const HRESULT hr = HandOut(made, iface, &out);
    *folder = static_cast<IMAPIFolder*>(out);
    return hr;
  }

  // Deletes a direct subfolder; DEL_MESSAGES and DEL_FOLDERS allow it to
  // hold messages and subfolders, which go with it.
  HRESULT STDMETHODCALLTYPE DeleteFolder(ULONG cb, LPENTRYID entry, ULONG_PTR ui_param, IMAPIProgress* progress,
                                         ULONG flags) override {
    int64_t id = 0;
    if (!ParseEntryId(entry, cb, MAPI_FOLDER, &id)) return MAPI_E_INVALID_ENTRYID;
    FolderRow row;
    // A folder deeper in the tree has another parent and is answered as not found, just like one
    // that does not exist.
    if (!db_->Folder(id, &row) || row.parent != id_) return MAPI_E_NOT_FOUND;
    // Subfolders are checked first, so a folder holding both kinds, with neither flag given,
    // answers MAPI_E_HAS_FOLDERS.
    if (!(flags & DEL_FOLDERS) && !db_->ChildFolders(id).empty()) return MAPI_E_HAS_FOLDERS;
    if (!(flags & DEL_MESSAGES) && db_->CountMessages(id, false) != 0) return MAPI_E_HAS_MESSAGES;
    return db_->DeleteFolderTree(id) ? S_OK : MAPI_E_CALL_FAILED;
  }

  HRESULT STDMETHODCALLTYPE EmptyFolder(ULONG_PTR ui_param, IMAPIProgress* progress, ULONG flags) override {
    FolderRow row;
    if (!db_->Folder(id_, &row)) return MAPI_E_NOT_FOUND;
    return db_->EmptyFolder(id_) ? S_OK : MAPI_E_CALL_FAILED;
  }

 private:
  // The message ids of an entry list, each of which must be in this folder.
  HRESULT MessagesOfThisFolder(LPENTRYLIST messages, std::vector<int64_t>* ids) {
    // A null array is accepted when the count is 0; the callers then succeed without changing a
    // message.
    if (!messages || (messages->cValues && !messages->lpbin)) return E_INVALIDARG;
    for (ULONG i = 0; i < messages->cValues; ++i) {
      int64_t id = 0;
      if (!ParseEntryId(messages->lpbin[i].lpb, messages->lpbin[i].cb, MAPI_MESSAGE, &id)) {
        return MAPI_E_INVALID_ENTRYID;
      }
      // On a refusal ids may already hold the earlier entries, so callers use it only after
      // success.
      if (db_->MessageFolder(id) != id_) return MAPI_E_NOT_FOUND;
      ids->push_back(id);
    }
    return S_OK;
  }

  Db db_;
  // Needed to compare with the store of a destination folder and to make new folders and messages
  // in the same store.
  int64_t store_;
  int64_t id_;
};

}  // namespace

IMAPIFolder* NewFolder(Db db, int64_t store, int64_t folder) {
  // A failed allocation gives null instead of an exception, which CreateFolder turns into
  // E_OUTOFMEMORY. The new object carries one reference, owned by the caller.
  return new (std::nothrow) Folder(std::move(db), store, folder);
}

}  // namespace mapi
