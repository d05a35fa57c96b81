#include "shared/virusdb/signature_rules.h"

#include <array>
#include <vector>

namespace virusdb {

namespace {

// The lower half of a key takes the same bytes as the upper half and one
// more in front: byte 0. A CRC whose register starts at 0 is linear in its
// bytes, so that byte adds what it gives alone followed by zero bytes:
// kLeadingByte[b] is the CRC of b and then kBlockUnits - 1 zero bytes. A
// block's key then costs one CRC pass instead of two.
using LeadingByteTable = std::array<uint16_t, 256>;

constexpr uint16_t CrcStep(uint16_t crc, uint8_t b) {
  uint16_t value = static_cast<uint16_t>(crc ^ (b << 8));
  for (int bit = 0; bit < 8; ++bit) value = static_cast<uint16_t>((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
  return value;
}

constexpr LeadingByteTable BuildLeadingByteTable() {
  uint16_t single_bit[8] = {};
  for (int bit = 0; bit < 8; ++bit) {
    uint16_t crc = CrcStep(0, static_cast<uint8_t>(1u << bit));
    for (size_t i = 1; i < kBlockUnits; ++i) crc = CrcStep(crc, 0);
    single_bit[bit] = crc;
  }
  LeadingByteTable table{};
  for (unsigned b = 0; b < 256; ++b)
    for (int bit = 0; bit < 8; ++bit)
      if (b & (1u << bit)) table[b] = static_cast<uint16_t>(table[b] ^ single_bit[bit]);
  return table;
}

constexpr LeadingByteTable kLeadingByte = BuildLeadingByteTable();

}  // namespace

uint32_t SignatureKey(CCrc16& crc, const uint8_t* bytes, size_t units) {
  const uint8_t* end = bytes + 2 * units;
  crc.Sampled(bytes + 2, end, 2);
  const uint32_t hi = crc.Value();
  if (units == kBlockUnits) return (hi << 16) | (hi ^ kLeadingByte[bytes[0]]);
  crc.Sampled(bytes, end, 2);
  const uint32_t lo = crc.Value();
  return (hi << 16) | lo;
}

uint16_t TextCheckValue(CCrc16& crc, const uint8_t* bytes, size_t units) {
  crc.Reset();
  crc.Update(bytes, units);
  crc.Update(bytes, units);
  return crc.Value();
}

uint16_t FileCheckValue(CCrc16& crc, CBlockFile& file, uint8_t* work) {
  crc.Reset();
  crc.Update(work, kBlockUnits);
  for (;;) {
    const size_t m = file.ReadUnits(work, kBlockUnits);
    if (m == 0) break;
    crc.Update(work, m);
  }
  return crc.Value();
}

bool FileSignature(CCrc16& crc, const char16_t* path, uint8_t* work, Signature* out) {
  CBlockFile file;
  if (!file.Open(path)) return false;
  if (file.ReadUnits(work, kBlockUnits) < kBlockUnits) return false;
  out->key = SignatureKey(crc, work, kBlockUnits);
  out->check = FileCheckValue(crc, file, work);
  return true;
}

// The little-endian bytes of a text, as the handset holds it in memory.
static std::vector<uint8_t> LittleEndianBytes(const char16_t* text, size_t units) {
  std::vector<uint8_t> bytes(2 * units);
  for (size_t i = 0; i < units; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return bytes;
}

bool TextSignature(CCrc16& crc, const char16_t* text, size_t units, Signature* out) {
  if (units == 0 || units > kMaxTextUnits) return false;
  const std::vector<uint8_t> bytes = LittleEndianBytes(text, units);
  out->key = SignatureKey(crc, bytes.data(), units);
  out->check = TextCheckValue(crc, bytes.data(), units);
  return true;
}

}  // namespace virusdb
