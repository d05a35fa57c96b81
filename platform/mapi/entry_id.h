// Entry ids of the store's objects: four zero flag bytes, the object type
// (MAPI_STORE, MAPI_FOLDER, MAPI_MESSAGE) as 4 bytes and the object's row id
// as 8 bytes, little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mapi {

constexpr size_t kEntryIdSize = 16;

std::vector<uint8_t> MakeEntryId(uint32_t object_type, int64_t id);

// False for anything that is not an entry id of that type (size, flags,
// type, id not positive).
bool ParseEntryId(const void* bytes, size_t size, uint32_t object_type, int64_t* id);

// The object type of an entry id, or 0.
uint32_t EntryIdType(const void* bytes, size_t size);

}  // namespace mapi
