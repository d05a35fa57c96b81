// How an item's signature is made: the 32-bit key over the first block (or
// the text) and the 16-bit check value. The block and byte counts are part
// of the signature format: a value computed over other bytes never matches.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/virusdb/block_file.h"
#include "shared/virusdb/crc16.h"

namespace virusdb {

// Files are read in blocks of this many 16-bit units (2,048 bytes).
constexpr size_t kBlockUnits = 1024;
constexpr size_t kBlockBytes = kBlockUnits * 2;
// Texts of 1 to 1,023 code units are matched.
constexpr size_t kMaxTextUnits = 1023;

struct Signature {
  uint32_t key = 0;
  uint16_t check = 0;
};

// Key of units code units held little-endian in bytes (2 * units bytes):
// CRC of the bytes at offsets 2, 4, ... (upper half) and of those at
// 0, 2, 4, ... (lower half). The odd-offset bytes never enter a key.
uint32_t SignatureKey(CCrc16& crc, const uint8_t* bytes, size_t units);

// Check value of a text: the CRC of its first units bytes, fed twice.
uint16_t TextCheckValue(CCrc16& crc, const uint8_t* bytes, size_t units);

// Check value of an open file whose first full block is in work (already
// read): the first 1,024 bytes of that block, then of every further block
// of m whole units its first m bytes. Reads the file to its end.
uint16_t FileCheckValue(CCrc16& crc, CBlockFile& file, uint8_t* work);

// Signature of the file at path (both values, whatever a store holds).
// False when it cannot be opened or is shorter than one block.
bool FileSignature(CCrc16& crc, const char16_t* path, uint8_t* work, Signature* out);

// Signature of a text of 1 to 1,023 units; false for other lengths.
bool TextSignature(CCrc16& crc, const char16_t* text, size_t units, Signature* out);

}  // namespace virusdb
