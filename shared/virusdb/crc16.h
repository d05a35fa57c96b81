// CRC-16/XMODEM (polynomial 0x1021, initial value 0, MSB first, no final
// XOR): the CRC engine of the signature matcher.
#pragma once

#include <cstddef>
#include <cstdint>

class CCrc16 {
 public:
  CCrc16() = default;

  void Reset() { register_ = 0; }

  // Continues the CRC over count bytes.
  void Update(const uint8_t* bytes, size_t count);

  // Resets, then takes the bytes at begin, begin + step, begin + 2 * step,
  // ... while below end. An empty range leaves the register at 0.
  void Sampled(const uint8_t* begin, const uint8_t* end, size_t step);

  uint16_t Value() const { return register_; }

  // Entry i of the byte-at-a-time table: the CRC of the single byte i.
  static uint16_t TableEntry(uint8_t i);

 private:
  uint16_t register_ = 0;
};
