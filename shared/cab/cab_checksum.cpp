/*
 * Computes cabinet block checksums by XOR over 32-bit words.
 */
#include "shared/cab/cab_checksum.h"

#include "shared/bytes/bytes.h"

namespace halvex::cab {

uint32_t CabChecksum(const uint8_t* data, size_t size, uint32_t seed) {
  uint32_t sum = seed;
  size_t i = 0;
  // For bytes 01 00 00 00 05 and seed 0, the loop gives 1, the tail is 5 and the result is 4.
  for (; i + 4 <= size; i += 4) sum ^= GetLe32(data + i);
  uint32_t tail = 0;
  switch (size - i) {
    case 3: tail = (static_cast<uint32_t>(data[i]) << 16) | (data[i + 1] << 8) | data[i + 2]; break;
    case 2: tail = (static_cast<uint32_t>(data[i]) << 8) | data[i + 1]; break;
    case 1: tail = data[i]; break;
    default: break;
  }
  return sum ^ tail;
}

uint32_t DataBlockChecksum(const uint8_t* sizes4, const uint8_t* data, size_t size) {
  return CabChecksum(sizes4, 4, CabChecksum(data, size, 0));
}

}  // namespace halvex::cab
