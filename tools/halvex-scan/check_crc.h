// The CRC of the matcher (CRC-16/XMODEM, shared/virusdb/crc16.h) over the
// long runs of a whole-file check value, by carry-less multiplication where
// the processor has it (several times the table's speed), by the table
// elsewhere. Same values as CCrc16 for every input.
//
// The register starts at 0 and nothing is XORed in or out, so the CRC of a
// message is the message as a polynomial times x**16 modulo the CRC's
// polynomial P. A run is folded 16 bytes at a time into a 128-bit value
// that is the same modulo P (multiplying the part that is moved up by
// x**n mod P); the CRC of those 16 bytes is the run's, and the table
// finishes it. The register the run continues from is XORed into the run's
// first two bytes, which is what it stands for.
#pragma once

#include <cstddef>
#include <cstdint>

#include "shared/virusdb/crc16.h"

class CCheckValueCrc {
 public:
  CCheckValueCrc();

  void Reset() {
    register_ = 0;
    table_.Reset();
  }
  void Update(const uint8_t* bytes, size_t count);
  uint16_t Value() const { return fast_ ? register_ : table_.Value(); }

  // Whether this processor takes the carry-less path.
  bool fast() const { return fast_; }

 private:
  bool fast_;
  uint16_t register_ = 0;
  CCrc16 table_;  // the whole CRC where there is no fast path; the tail of a run where there is
};
