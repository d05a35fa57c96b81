// The store's objects, made over one open store file.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/mapi/prop_value.h"
#include "platform/mapi/store_db.h"

namespace mapi {

typedef std::shared_ptr<StoreDb> Db;

// Reads one property of a table row or object; false when it has none.
typedef std::function<bool(int64_t id, ULONG tag, PropValue* value)> PropReader;

IMAPISession* NewSession(Db db);
IMsgStore* NewMsgStore(Db db, int64_t store);
IMAPIFolder* NewFolder(Db db, int64_t store, int64_t folder);
IMessage* NewMessage(Db db, int64_t store, int64_t message);
// A table of the rows that list() yields, read through read().
IMAPITable* NewTable(std::function<std::vector<int64_t>()> list, PropReader read, std::vector<ULONG> columns);

// The property readers of the object kinds.
bool ReadStoreProp(const Db& db, int64_t store, ULONG tag, PropValue* value);
bool ReadFolderProp(const Db& db, int64_t folder, ULONG tag, PropValue* value);
bool ReadMessageProp(const Db& db, int64_t message, ULONG tag, PropValue* value);
bool ReadRecipientProp(const Db& db, int64_t recipient, ULONG tag, PropValue* value);

// GetProps over one reader: missing properties come back as PT_ERROR.
HRESULT GetPropsWith(const std::function<bool(ULONG, PropValue*)>& read, LPSPropTagArray tags, ULONG* count,
                     LPSPropValue* props);

// Converts an SPropValue array; MAPI_E_INVALID_TYPE for a type the store
// does not keep, E_ACCESSDENIED for the computed entry ids.
HRESULT PropsFromArray(ULONG count, const SPropValue* props, std::vector<PropValue>* out);

// Opens a folder or message of the store by entry id (store 0: any store;
// then stores open too).
HRESULT OpenStoreEntry(const Db& db, int64_t store, ULONG cb, LPENTRYID entry, LPCIID iface, ULONG* obj_type,
                       LPUNKNOWN* object);

// The folder id of a folder object of this store file, read through its
// interface (PR_ENTRYID), so any IMAPIFolder pointer is checked alike.
bool FolderIdOf(void* folder, int64_t* id);

}  // namespace mapi
