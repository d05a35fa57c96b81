// The one-byte XOR scrambler of service messages and information files. The
// key is the "ScrambleKey" of Service.ini (shared/service_settings), the
// same on the handset and on the content server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace halvex {

// XORs every byte with key; the same call scrambles and unscrambles.
void ScrambleBytes(uint8_t* bytes, size_t count, uint8_t key);
void ScrambleBytes(std::string* bytes, uint8_t key);

}  // namespace halvex
