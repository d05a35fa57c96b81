/*
 * Packs an object type and a row id into a 16-byte entry id and takes them apart again, refusing
 * malformed ones.
 */
#include "platform/mapi/entry_id.h"

#include "shared/bytes/bytes.h"

namespace mapi {
using halvex::GetLe32;
using halvex::PutLe32;

std::vector<uint8_t> MakeEntryId(uint32_t object_type, int64_t id) {
  std::vector<uint8_t> bytes(kEntryIdSize, 0);
  PutLe32(&bytes[4], object_type);
  // For id 0x100000005 the low half puts 05 00 00 00 at byte 8 and the high half 01 00 00 00 at
  // byte 12.
  PutLe32(&bytes[8], static_cast<uint32_t>(static_cast<uint64_t>(id)));
  PutLe32(&bytes[12], static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32));
  return bytes;
}

uint32_t EntryIdType(const void* bytes, size_t size) {
  if (!bytes || size != kEntryIdSize) return 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (GetLe32(p) != 0) return 0;
  return GetLe32(p + 4);
}

bool ParseEntryId(const void* bytes, size_t size, uint32_t object_type, int64_t* id) {
  // EntryIdType answers 0 for a wrong size or non-zero flags, which matches none of the object
  // types.
  if (EntryIdType(bytes, size) != object_type) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  const uint64_t value = static_cast<uint64_t>(GetLe32(p + 8)) | static_cast<uint64_t>(GetLe32(p + 12)) << 32;
  if (value == 0 || value > static_cast<uint64_t>(INT64_MAX)) return false;
  *id = static_cast<int64_t>(value);
  return true;
}

}  // namespace mapi
