#include "platform/mapi/entry_id.h"

namespace mapi {
namespace {

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t Get32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::vector<uint8_t> MakeEntryId(uint32_t object_type, int64_t id) {
  std::vector<uint8_t> bytes(kEntryIdSize, 0);
  Put32(&bytes[4], object_type);
  Put32(&bytes[8], static_cast<uint32_t>(static_cast<uint64_t>(id)));
  Put32(&bytes[12], static_cast<uint32_t>(static_cast<uint64_t>(id) >> 32));
  return bytes;
}

uint32_t EntryIdType(const void* bytes, size_t size) {
  if (!bytes || size != kEntryIdSize) return 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  if (Get32(p) != 0) return 0;
  return Get32(p + 4);
}

bool ParseEntryId(const void* bytes, size_t size, uint32_t object_type, int64_t* id) {
  if (EntryIdType(bytes, size) != object_type) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  const uint64_t value = static_cast<uint64_t>(Get32(p + 8)) | static_cast<uint64_t>(Get32(p + 12)) << 32;
  if (value == 0 || value > static_cast<uint64_t>(INT64_MAX)) return false;
  *id = static_cast<int64_t>(value);
  return true;
}

}  // namespace mapi
