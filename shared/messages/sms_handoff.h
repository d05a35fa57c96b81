// The record that hands one incoming text message from the inbox rule to
// the running HalvexPPC (WM_COPYDATA, dwData 1).
//
//   0              4   L1, then L1 UTF-16LE units: sender address
//   4 + 2·L1       4   L2, then L2 units: sender name
//   8 + 2·(L1+L2)  4   L3, then L3 units: message text
//   12 + 2·(L1+L2+L3)  4 + 4: delivery time, upper half then lower half
//
// Integers are unsigned 32-bit little-endian and, since the texts have any
// length, in general not aligned: they are written and read byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uintptr_t kSmsHandOffData = 1;  // COPYDATASTRUCT.dwData of a hand-off

struct SmsHandOffTexts {
  std::u16string address;
  std::u16string name;
  std::u16string text;
  uint64_t delivery_time = 0;  // FILETIME as one number
};

// 20 + 2·(L1+L2+L3); 0 when that does not fit in 32 bits.
size_t SmsHandOffSize(size_t address_units, size_t name_units, size_t text_units);

// Fills buffer, which must hold exactly SmsHandOffSize bytes of these texts.
bool WriteSmsHandOff(const char16_t* address, size_t address_units, const char16_t* name, size_t name_units,
                     const char16_t* text, size_t text_units, uint64_t delivery_time, uint8_t* buffer, size_t size);

std::vector<uint8_t> EncodeSmsHandOff(const SmsHandOffTexts& texts);

// Decodes a received COPYDATASTRUCT. False, with out untouched, unless
// dw_data is 1, data is set and the record is well formed: every length
// stays inside size and the record ends exactly at size. The texts are
// copied, so the caller may let the sender free the record at once.
bool DecodeSmsHandOff(uintptr_t dw_data, const void* data, size_t size, SmsHandOffTexts* out);
