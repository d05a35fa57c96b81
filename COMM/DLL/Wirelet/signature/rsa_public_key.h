// The SigningKey setting: base64 on one line of the DER SubjectPublicKeyInfo
// of an RSA-2048 key (what `openssl pkey -pubout -outform DER | base64 -w0`
// prints), taken apart into modulus and exponent. Every length of the DER
// is checked against what is left before it is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace wirelet {

constexpr size_t kRsaModulusBytes = 256;  // RSA-2048

struct RsaPublicKey {
  std::string modulus;    // big-endian, exactly kRsaModulusBytes bytes
  uint32_t exponent = 0;
};

// Strict base64 (no line breaks; padding only at the end). False for
// anything else.
bool DecodeBase64(std::string_view text, std::string* bytes);

// False unless the bytes are exactly one SubjectPublicKeyInfo of an RSA
// key with a 2048-bit modulus and an exponent of at most 32 bits.
bool ParseRsaPublicKeyInfo(std::string_view der, RsaPublicKey* key);

// DecodeBase64 and ParseRsaPublicKeyInfo together; an empty text fails.
bool ParseSigningKey(std::string_view text, RsaPublicKey* key);

}  // namespace wirelet
