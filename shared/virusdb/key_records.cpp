/*
 * Walks the run of records that share one key. SeekFirstOfKey places the database on the first of
 * them, VisitCurrent reads the record under the cursor and shows it to accept, and FindRecordOfKey
 * steps on until a record is accepted, another key turns up or a seek fails. The cursor of the
 * database handle carries the position between these calls, so accept must not seek on the same
 * handle.
 */
#include "shared/virusdb/key_records.h"

#include "platform/cedb/cedb_scoped.h"
#include "shared/virusdb/store_schema.h"

namespace virusdb {
namespace {

enum class Visit { kAccepted, kRefused, kOtherKey, kUnreadable };

// Reads the current record and, when it has the key, shows it to accept.
Visit VisitCurrent(CEHANDLE database, uint32_t key, const std::function<bool(const SignatureView&)>& accept) {
  uint8_t* raw = nullptr;
  uint16_t count = 0;
  uint32_t size = 0;
  if (!CeReadRecordPropsEx(database, CEDB_ALLOWREALLOC, &count, nullptr, &raw, &size, nullptr))
    return Visit::kUnreadable;
  // Frees the buffer at return; accept has run by then, so the description it sees is still valid.
  const ScopedCeRecordBuffer buffer(raw);
  const auto* props = reinterpret_cast<const CEPROPVAL*>(raw);
  Visit visit = Visit::kUnreadable;
  // The properties are matched by position, so a record laid out differently counts as unreadable
  // and is stepped over.
  if (count >= 3 && props[0].propid == kPropKey && props[1].propid == kPropCheck &&
      props[2].propid == kPropDescription) {
    SignatureView view;
    view.key = props[0].val.ulVal;
    view.check = props[1].val.uiVal;
    view.description = props[2].val.lpwstr;
    if (view.key != key) {
      visit = Visit::kOtherKey;
    } else {
      visit = accept(view) ? Visit::kAccepted : Visit::kRefused;
    }
  }
  return visit;
}

}  // namespace

bool SeekFirstOfKey(CEHANDLE database, uint32_t key) {
  if (database == CE_INVALID_HANDLE) return false;
  CEPROPVAL value = {};
  value.propid = kPropKey;
  value.val.ulVal = key;
  return CeSeekDatabaseEx(database, CEDB_SEEK_VALUEFIRSTEQUAL, reinterpret_cast<uintptr_t>(&value), 1, nullptr) != 0;
}

bool FindRecordOfKey(CEHANDLE database, uint32_t key, const std::function<bool(const SignatureView&)>& accept) {
  for (bool more = SeekFirstOfKey(database, key); more;
       more = CeSeekDatabaseEx(database, CEDB_SEEK_CURRENT, 1, 1, nullptr) != 0) {
    switch (VisitCurrent(database, key, accept)) {
      case Visit::kAccepted: return true;
      case Visit::kOtherKey: return false;  // past the last record of the key
      case Visit::kRefused:
      case Visit::kUnreadable: break;
    }
  }
  return false;
}

}  // namespace virusdb
