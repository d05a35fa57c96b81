/*
 * XORs bytes in place, in a raw buffer or a whole string, embedded zeros included.
 */
#include "shared/messages/scramble.h"

namespace halvex {

void ScrambleBytes(uint8_t* bytes, size_t count, uint8_t key) {
  for (size_t i = 0; i < count; ++i) bytes[i] ^= key;
}

void ScrambleBytes(std::string* bytes, uint8_t key) {
  for (char& c : *bytes) c = static_cast<char>(static_cast<uint8_t>(c) ^ key);
}

}  // namespace halvex
