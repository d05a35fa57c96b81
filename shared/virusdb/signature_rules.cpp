#include "shared/virusdb/signature_rules.h"

#include <vector>

namespace virusdb {

uint32_t SignatureKey(CCrc16& crc, const uint8_t* bytes, size_t units) {
  const uint8_t* end = bytes + 2 * units;
  crc.Sampled(bytes + 2, end, 2);
  const uint32_t hi = crc.Value();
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
