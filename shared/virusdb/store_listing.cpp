/*
 * Mounts a store volume read-only, opens its signature database on the key order, and then either
 * walks it or asks for the index of its last record. Each function keeps the mount in a local
 * CStoreMount, so every return closes it. A record that ReadSignature turns down is left out of
 * the walk but still counted.
 */
#include "shared/virusdb/store_listing.h"

#include "platform/cedb/cedb.h"
#include "platform/cedb/cedb_scoped.h"
#include "shared/virusdb/store_mount.h"
#include "shared/virusdb/store_schema.h"

namespace virusdb {
namespace {

constexpr uint32_t kListingWindowMs = 250;

bool ReadSignature(CEHANDLE db, DefinitionRecord* record) {
  uint8_t* raw = nullptr;
  uint16_t count = 0;
  uint32_t size = 0;
  if (!CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &raw, &size, nullptr)) return false;
  const ScopedCeRecordBuffer buffer(raw);
  const auto* props = reinterpret_cast<const CEPROPVAL*>(raw);
  const bool ok = count >= 3 && props[0].propid == kPropKey && props[1].propid == kPropCheck &&
                  props[2].propid == kPropDescription;
  if (ok) {
    record->key = props[0].val.ulVal;
    record->check = props[1].val.uiVal;
    // A string cannot be assigned from a null pointer, so a missing description becomes empty
    // text.
    record->description = props[2].val.lpwstr ? props[2].val.lpwstr : u"";
  }
  return ok;
}

}  // namespace

long long CountSignatures(const std::u16string& volume_path) {
  CStoreMount store;
  if (!store.Mount(volume_path.c_str(), CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY)) return -1;
  const CEHANDLE db = store.OpenDatabase(kSignatureDatabase, kPropKey);
  if (db == CE_INVALID_HANDLE) return -1;
  uint32_t last = 0;
  // The index is zero-based: 41 for the last record means 42 records. A seek that finds no record
  // gives 0, not -1.
  return CeSeekDatabaseEx(db, CEDB_SEEK_END, 0, 1, &last) ? static_cast<long long>(last) + 1 : 0;
}

bool ForEachSignature(const std::u16string& volume_path, const std::function<void(const DefinitionRecord&)>& visit) {
  CStoreMount store;
  if (!store.Mount(volume_path.c_str(), CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY)) return false;
  // The walk shares one read transaction per window instead of taking the
  // file's locks again for every step and every read.
  CeSetReadWindow(store.volume(), kListingWindowMs);
  const CEHANDLE db = store.OpenDatabase(kSignatureDatabase, kPropKey);
  if (db == CE_INVALID_HANDLE) return false;
  // Reused for each step, so visit must copy what it wants to keep.
  DefinitionRecord record;
  for (CEOID oid = CeSeekDatabaseEx(db, CEDB_SEEK_BEGINNING, 0, 1, nullptr); oid;
       oid = CeSeekDatabaseEx(db, CEDB_SEEK_CURRENT, 1, 1, nullptr)) {
    if (ReadSignature(db, &record)) visit(record);
  }
  return true;
}

}  // namespace virusdb
