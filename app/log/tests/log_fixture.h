// A log volume as the definition store build leaves it: "LogRecords" with
// its three descending sort orders and the End Mark.
#pragma once

#include <string>

#include "app/log/log_store.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/store_schema.h"

namespace logtest {

// Builds a volume with an empty signature database (the script is missing).
inline bool MakeLogVolume(const std::u16string& path) {
  return virusdb::BuildDefinitionStoreAt(path, path + u".no-script", 0x5A) == kStoreBuilt;
}

// The End Mark's position, looked up through a mount of its own; -1 when
// there is none.
inline int EndMarkPosition(const std::u16string& path) {
  CEGUID volume = {};
  if (!CeMountDBVolEx(&volume, path.c_str(), nullptr, CEDB_OPEN_EXISTING)) return -1;
  CEHANDLE session = CeCreateSession(&volume);
  CEHANDLE db = virusdb::OpenSortedDatabase(session, &volume, virusdb::kLogDatabase, kLogPropStamp);
  CEPROPVAL mark = {};
  mark.propid = kLogPropStamp;
  mark.val.lpwstr = const_cast<char16_t*>(kEndMarkStamp);
  uint32_t index = 0;
  int position = -1;
  if (db && CeSeekDatabaseEx(db, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&mark), 1, &index))
    position = static_cast<int>(index);
  if (db) CeCloseHandle(db);
  if (session) CeCloseHandle(session);
  CeUnmountDBVol(&volume);
  return position;
}

}  // namespace logtest
