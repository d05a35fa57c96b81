// Shared fixtures of the store tests: item bytes made at run time, scripts
// and stores built from records.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/virusdb/crc16.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "testsupport/test_support.h"

namespace virusdbtest {

constexpr uint8_t kMask = 0x5A;

// Deterministic bytes that differ from one seed to the next.
inline std::string PseudoRandomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

// The CRC of bytes computed one bit at a time, independent of the tables.
inline uint16_t BitwiseCrc(const std::string& bytes) {
  uint16_t crc = 0;
  for (const char c : bytes) {
    crc ^= static_cast<uint16_t>(static_cast<uint8_t>(c) << 8);
    for (int i = 0; i < 8; ++i) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// Every step-th byte of bytes from offset first, below end.
inline std::string EveryOther(const std::string& bytes, size_t first, size_t end) {
  std::string out;
  for (size_t i = first; i < end; i += 2) out.push_back(bytes[i]);
  return out;
}

inline uint32_t KeyOf(const std::string& bytes, size_t units) {
  const uint32_t hi = BitwiseCrc(EveryOther(bytes, 2, 2 * units));
  const uint32_t lo = BitwiseCrc(EveryOther(bytes, 0, 2 * units));
  return (hi << 16) | lo;
}

inline bool WriteScript(const std::string& path, const std::vector<virusdb::DefinitionRecord>& records,
                        uint8_t mask = kMask) {
  std::u16string text;
  if (!virusdb::FormatScript(records, &text)) return false;
  return testsupport::WriteFile(path, virusdb::ScrambleScript(text, mask));
}

inline bool WriteRawScript(const std::string& path, const std::u16string& text, uint8_t mask = kMask) {
  return testsupport::WriteFile(path, virusdb::ScrambleScript(text, mask));
}

// A built store in a temporary folder.
struct Store {
  testsupport::TempDir dir;
  std::string volume = dir.File("HalvexDB.cdb");
  std::string script = dir.File("script.txt");

  int Build(const std::vector<virusdb::DefinitionRecord>& records) {
    if (!WriteScript(script, records)) return -2;
    return virusdb::BuildDefinitionStoreAt(testsupport::ToU16(volume), testsupport::ToU16(script), kMask);
  }
};

}  // namespace virusdbtest
