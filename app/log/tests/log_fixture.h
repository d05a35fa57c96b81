// A log volume as the definition store build leaves it: "LogRecords" with
// its three descending sort orders and the End Mark.
#pragma once

#include <string>
#include <vector>

#include "app/log/log_store.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/store_schema.h"
#include "testsupport/test_support.h"

namespace logtest {

// Builds a volume with an empty signature database (the script is missing).
inline bool MakeLogVolume(const std::u16string& path) {
  return virusdb::BuildDefinitionStoreAt(path, path + u".no-script", 0x5A) == kStoreBuilt;
}

// A script of count distinct signatures, scrambled with 0x5A.
inline bool WriteBulkScript(const std::string& path, long count) {
  std::vector<virusdb::DefinitionRecord> records;
  for (long i = 0; i < count; ++i)
    records.push_back({static_cast<uint32_t>(0x01000000 + i), static_cast<uint16_t>(i), u"Bulk.Record"});
  std::u16string text;
  if (!virusdb::FormatScript(records, &text)) return false;
  return testsupport::WriteFile(path, virusdb::ScrambleScript(text, 0x5A));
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
