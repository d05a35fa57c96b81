/*
 * Runs both public key parsers on the same arbitrary bytes and key object; their results are
 * ignored.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "COMM/DLL/Wirelet/signature/rsa_public_key.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  wirelet::RsaPublicKey key;
  wirelet::ParseRsaPublicKeyInfo(bytes, &key);
  wirelet::ParseSigningKey(bytes, &key);
  return 0;
}
