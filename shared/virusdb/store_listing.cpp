#include "shared/virusdb/store_listing.h"

#include "platform/cedb/cedb.h"
#include "shared/virusdb/store_schema.h"

namespace virusdb {
namespace {

constexpr uint32_t kListingWindowMs = 250;

bool ReadSignature(CEHANDLE db, DefinitionRecord* record) {
  uint8_t* buffer = nullptr;
  uint16_t count = 0;
  uint32_t size = 0;
  if (!CeReadRecordPropsEx(db, CEDB_ALLOWREALLOC, &count, nullptr, &buffer, &size, nullptr)) return false;
  const auto* props = reinterpret_cast<const CEPROPVAL*>(buffer);
  const bool ok = count >= 3 && props[0].propid == kPropKey && props[1].propid == kPropCheck &&
                  props[2].propid == kPropDescription;
  if (ok) {
    record->key = props[0].val.ulVal;
    record->check = props[1].val.uiVal;
    record->description = props[2].val.lpwstr ? props[2].val.lpwstr : u"";
  }
  CeFreeRecordBuffer(buffer);
  return ok;
}

}  // namespace

long long CountSignatures(const std::u16string& volume_path) {
  CEGUID volume = {};
  if (!CeMountDBVolEx(&volume, volume_path.c_str(), nullptr, CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY)) return -1;
  CEHANDLE session = CeCreateSession(&volume);
  CEHANDLE db = OpenSortedDatabase(session, &volume, kSignatureDatabase, kPropKey);
  long long count = -1;
  if (db != CE_INVALID_HANDLE) {
    uint32_t last = 0;
    count = CeSeekDatabaseEx(db, CEDB_SEEK_END, 0, 1, &last) ? static_cast<long long>(last) + 1 : 0;
    CeCloseHandle(db);
  }
  if (session != CE_INVALID_HANDLE) CeCloseHandle(session);
  CeUnmountDBVol(&volume);
  return count;
}

bool ForEachSignature(const std::u16string& volume_path, const std::function<void(const DefinitionRecord&)>& visit) {
  CEGUID volume = {};
  if (!CeMountDBVolEx(&volume, volume_path.c_str(), nullptr, CEDB_OPEN_EXISTING | CEDB_OPEN_READ_ONLY)) return false;
  // The walk shares one read transaction per window instead of taking the
  // file's locks again for every step and every read.
  CeSetReadWindow(&volume, kListingWindowMs);
  CEHANDLE session = CeCreateSession(&volume);
  CEHANDLE db = OpenSortedDatabase(session, &volume, kSignatureDatabase, kPropKey);
  const bool found = db != CE_INVALID_HANDLE;
  DefinitionRecord record;
  for (CEOID oid = found ? CeSeekDatabaseEx(db, CEDB_SEEK_BEGINNING, 0, 1, nullptr) : 0; oid;
       oid = CeSeekDatabaseEx(db, CEDB_SEEK_CURRENT, 1, 1, nullptr)) {
    if (ReadSignature(db, &record)) visit(record);
  }
  if (found) CeCloseHandle(db);
  if (session != CE_INVALID_HANDLE) CeCloseHandle(session);
  CeUnmountDBVol(&volume);
  return found;
}

}  // namespace virusdb
