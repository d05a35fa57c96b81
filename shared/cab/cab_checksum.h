// The Cabinet format's data block checksum.
#pragma once

#include <cstddef>
#include <cstdint>

namespace halvex::cab {

// XOR of the bytes taken as little-endian 32-bit words, seeded with seed; a
// tail of 1 to 3 bytes is folded in high byte first (b0<<16 | b1<<8 | b2).
uint32_t CabChecksum(const uint8_t* data, size_t size, uint32_t seed);

// The csum of a CFDATA block: the data area first, then the four bytes of
// cbData and cbUncomp seeded with that result. The block's reserve bytes are
// not covered, as cabinet readers (cabextract among them) check it.
uint32_t DataBlockChecksum(const uint8_t* sizes4, const uint8_t* data, size_t size);

}  // namespace halvex::cab
