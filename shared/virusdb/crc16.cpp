// The CRC is computed sixteen bytes at a time with slicing tables: table k
// holds the CRC of byte i followed by k zero bytes, so one step combines
// sixteen independent lookups (8 KiB of tables, which stay in the cache). Table 0 is the usual byte-at-a-time table. The tables are
// built at compile time and never change.
#include "shared/virusdb/crc16.h"

#include <array>

namespace {

constexpr uint16_t kPolynomial = 0x1021;
constexpr size_t kSlices = 16;
constexpr size_t kGatherChunk = 512;

using SliceTables = std::array<std::array<uint16_t, 256>, kSlices>;

constexpr SliceTables BuildTables() {
  SliceTables t{};
  for (unsigned i = 0; i < 256; ++i) {
    unsigned value = i << 8;
    for (int bit = 0; bit < 8; ++bit) value = (value & 0x8000) ? (value << 1) ^ kPolynomial : value << 1;
    t[0][i] = static_cast<uint16_t>(value);
  }
  for (size_t k = 1; k < kSlices; ++k)
    for (unsigned i = 0; i < 256; ++i) {
      const uint16_t prev = t[k - 1][i];
      t[k][i] = static_cast<uint16_t>((prev << 8) ^ t[0][prev >> 8]);
    }
  return t;
}

constexpr SliceTables kTables = BuildTables();

inline uint16_t UpdateByte(uint16_t crc, uint8_t b) {
  return static_cast<uint16_t>((crc << 8) ^ kTables[0][((crc >> 8) ^ b) & 0xFF]);
}

}  // namespace

uint16_t CCrc16::TableEntry(uint8_t i) { return kTables[0][i]; }

void CCrc16::Update(const uint8_t* p, size_t count) {
  uint16_t crc = register_;
  while (count >= kSlices) {
    const uint8_t x0 = static_cast<uint8_t>(p[0] ^ (crc >> 8));
    const uint8_t x1 = static_cast<uint8_t>(p[1] ^ (crc & 0xFF));
    crc = static_cast<uint16_t>(kTables[15][x0] ^ kTables[14][x1] ^ kTables[13][p[2]] ^ kTables[12][p[3]] ^
                                kTables[11][p[4]] ^ kTables[10][p[5]] ^ kTables[9][p[6]] ^ kTables[8][p[7]] ^
                                kTables[7][p[8]] ^ kTables[6][p[9]] ^ kTables[5][p[10]] ^ kTables[4][p[11]] ^
                                kTables[3][p[12]] ^ kTables[2][p[13]] ^ kTables[1][p[14]] ^ kTables[0][p[15]]);
    p += kSlices;
    count -= kSlices;
  }
  while (count--) crc = UpdateByte(crc, *p++);
  register_ = crc;
}

void CCrc16::Sampled(const uint8_t* begin, const uint8_t* end, size_t step) {
  Reset();
  if (step == 0 || begin >= end) return;
  // Gathered a chunk at a time into a small buffer, so no allocation.
  uint8_t chunk[kGatherChunk];
  const size_t total = static_cast<size_t>(end - begin - 1) / step + 1;
  size_t taken = 0;
  while (taken < total) {
    size_t n = total - taken;
    if (n > kGatherChunk) n = kGatherChunk;
    const uint8_t* from = begin + taken * step;
    for (size_t i = 0; i < n; ++i) chunk[i] = from[i * step];
    Update(chunk, n);
    taken += n;
  }
}
