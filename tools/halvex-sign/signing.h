// Signatures of catalog files: RSA-2048 with SHA-256, PKCS#1 v1.5, made
// with OpenSSL. The formats are the ones an operator's openssl prints:
//   private key   PEM (openssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:2048)
//   SigningKey    base64 on one line of the DER SubjectPublicKeyInfo
//                 (openssl pkey -pubout -outform DER | base64 -w0)
//   FILE.sig      the raw 256-byte signature over the SHA-256 of FILE
//                 (openssl dgst -sha256 -sign KEY -out FILE.sig FILE)
#pragma once

#include <memory>
#include <string>

namespace halvex_sign {

constexpr size_t kSignatureBytes = 256;
constexpr int kKeyBits = 2048;

struct KeyDeleter {
  void operator()(void* key) const;
};
// An OpenSSL EVP_PKEY holding an RSA-2048 private key.
using PrivateKey = std::unique_ptr<void, KeyDeleter>;

// A new RSA-2048 key; null (error set) when OpenSSL fails.
PrivateKey GenerateKey(std::string* error);

// The key of a PEM file; null (error set) when it cannot be read, is not
// RSA, or is not 2048 bits long.
PrivateKey LoadPrivateKey(const std::string& pem_path, std::string* error);

// Writes the key as unencrypted PEM, readable only by its owner.
bool SavePrivateKey(const PrivateKey& key, const std::string& pem_path, std::string* error);

// The SigningKey text of the key's public half.
std::string SigningKeyText(const PrivateKey& key);

// The 256-byte signature of the bytes; empty (error set) on failure.
std::string SignBytes(const PrivateKey& key, const std::string& bytes, std::string* error);

// Checks a signature with the SigningKey text, as the handset does.
bool VerifyBytes(const std::string& signing_key_text, const std::string& bytes, const std::string& signature);

// Whole-file helpers.
bool ReadFileBytes(const std::string& path, std::string* bytes);
bool WriteFileBytes(const std::string& path, const std::string& bytes);

}  // namespace halvex_sign
