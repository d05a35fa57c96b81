// The records of one key in the signature database, which is open on its
// key sort order: one first-equal seek on the key, then single steps while
// the key stays the same. Several definitions may share a key (variants of
// one family behind the same packer stub share their first 2,048 bytes), so
// a search for a signature looks at each of them.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/cedb/cedb.h"

namespace virusdb {

// One signature record as read from the store; description points into the
// read buffer and lives as long as the visit.
struct SignatureView {
  uint32_t key = 0;
  uint16_t check = 0;
  const char16_t* description = nullptr;
};

// True when a record with this key exists: one indexed seek.
bool SeekFirstOfKey(CEHANDLE database, uint32_t key);

// Shows accept each record with this key, in sort order, until it returns
// true; returns whether one was accepted. A record that cannot be read is
// passed over.
bool FindRecordOfKey(CEHANDLE database, uint32_t key, const std::function<bool(const SignatureView&)>& accept);

}  // namespace virusdb
