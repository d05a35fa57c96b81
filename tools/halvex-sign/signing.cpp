/*
 * Makes, saves and loads RSA-2048 keys through OpenSSL, and signs and checks byte strings held in
 * memory. The private half travels as an owning PrivateKey, the public half as base64 text, so
 * checking a signature needs no key file. SignBytes and VerifyBytes must name the same digest and
 * padding, or good signatures stop verifying. No state is kept between calls.
 */
#include "tools/halvex-sign/signing.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

namespace halvex_sign {

namespace {

// The handle is stored as void so that signing.h needs no OpenSSL header. The result is borrowed:
// the PrivateKey still owns it.
EVP_PKEY* Raw(const PrivateKey& key) { return static_cast<EVP_PKEY*>(key.get()); }

// The length test alone would let other 2048-bit key types through. A 2048-bit modulus is also
// what makes every signature 2048 / 8 = 256 bytes.
bool IsRsa2048(EVP_PKEY* key) { return EVP_PKEY_get_base_id(key) == EVP_PKEY_RSA && EVP_PKEY_get_bits(key) == kKeyBits; }

std::string Base64(const unsigned char* data, size_t size) {
  // Four characters for each started group of three bytes, plus one for the NUL that
  // EVP_EncodeBlock appends. Four bytes need 4 * 2 + 1 = 9; the resize below then drops the NUL
  // and leaves 8.
  std::string out(4 * ((size + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(&out[0]), data, static_cast<int>(size));
  out.resize(written < 0 ? 0 : static_cast<size_t>(written));
  return out;
}

bool DecodeBase64(const std::string& text, std::string* out) {
  // Base64 comes in whole groups of four, which makes the buffer size below exact: 392 characters
  // decode to 294 bytes.
  if (text.empty() || text.size() % 4 != 0) return false;
  std::string bytes(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(&bytes[0]),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return false;
  size_t size = static_cast<size_t>(n);
  // EVP_DecodeBlock counts the padding as zero bytes.
  for (size_t i = text.size(); i > 0 && text[i - 1] == '='; --i) --size;
  bytes.resize(size);
  *out = bytes;
  return true;
}

}  // namespace

void KeyDeleter::operator()(void* key) const { EVP_PKEY_free(static_cast<EVP_PKEY*>(key)); }

PrivateKey GenerateKey(std::string* error) {
  EVP_PKEY* key = EVP_RSA_gen(kKeyBits);
  if (!key) *error = "OpenSSL could not make an RSA key";
  // A null key is wrapped as well, and the caller sees it as a PrivateKey that tests false.
  return PrivateKey(key);
}

PrivateKey LoadPrivateKey(const std::string& pem_path, std::string* error) {
  FILE* file = fopen(pem_path.c_str(), "rb");
  if (!file) {
    *error = "cannot open the key file " + pem_path;
    return nullptr;
  }
  EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
  // Closed before the key is looked at, so no return below can leak the file.
  fclose(file);
  if (!key) {
    *error = pem_path + " holds no PEM private key";
    return nullptr;
  }
  if (!IsRsa2048(key)) {
    // No PrivateKey owns the key yet, so this early return has to free it by hand.
    EVP_PKEY_free(key);
    *error = pem_path + " is not an RSA-2048 key";
    return nullptr;
  }
  return PrivateKey(key);
}

bool SavePrivateKey(const PrivateKey& key, const std::string& pem_path, std::string* error) {
  FILE* file = fopen(pem_path.c_str(), "wb");
  if (!file) {
    *error = "cannot create " + pem_path;
    return false;
  }
  chmod(pem_path.c_str(), 0600);
  const bool ok = PEM_write_PrivateKey(file, Raw(key), nullptr, nullptr, 0, nullptr, nullptr) == 1;
  // fclose comes first in the condition so that it runs even after a failed write. It also flushes
  // buffered data, so a full disk may show up only here.
  if (fclose(file) != 0 || !ok) {
    *error = "cannot write " + pem_path;
    return false;
  }
  return true;
}

std::string SigningKeyText(const PrivateKey& key) {
  unsigned char* der = nullptr;
  // With der null, i2d_PUBKEY allocates the buffer itself, which is why it must go back through
  // OPENSSL_free once the text is made.
  const int size = i2d_PUBKEY(Raw(key), &der);
  if (size <= 0) return std::string();
  std::string text = Base64(der, static_cast<size_t>(size));
  OPENSSL_free(der);
  return text;
}

std::string SignBytes(const PrivateKey& key, const std::string& bytes, std::string* error) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  std::string signature(kSignatureBytes, '\0');
  // Goes in as the room in the buffer and comes back as the length written.
  size_t size = signature.size();
  // Set by EVP_DigestSignInit and owned by ctx, so it is never freed separately.
  EVP_PKEY_CTX* pctx = nullptr;
  // The order matters: a null ctx stops the chain, and pctx is valid only after the init call.
  const bool ok = ctx && EVP_DigestSignInit(ctx, &pctx, EVP_sha256(), nullptr, Raw(key)) == 1 &&
                  EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1 &&
                  EVP_DigestSign(ctx, reinterpret_cast<unsigned char*>(&signature[0]), &size,
                                 reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1 &&
                  size == kSignatureBytes;
  EVP_MD_CTX_free(ctx);
  if (!ok) {
    *error = "OpenSSL could not sign";
    return std::string();
  }
  return signature;
}

bool VerifyBytes(const std::string& signing_key_text, const std::string& bytes, const std::string& signature) {
  std::string der;
  if (!DecodeBase64(signing_key_text, &der)) return false;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(der.data());
  // d2i_PUBKEY moves p past what it parsed, so it gets a separate pointer and der stays untouched.
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.size()));
  if (!key) return false;
  bool ok = false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  EVP_PKEY_CTX* pctx = nullptr;
  if (IsRsa2048(key) && signature.size() == kSignatureBytes && ctx &&
      EVP_DigestVerifyInit(ctx, &pctx, EVP_sha256(), nullptr, key) == 1 &&
      EVP_PKEY_CTX_set_rsa_padding(pctx, RSA_PKCS1_PADDING) == 1) {
    // The call can return a negative value on error, which would count as true, so only exactly 1
    // is accepted.
    ok = EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) == 1;
  }
  EVP_MD_CTX_free(ctx);
  EVP_PKEY_free(key);
  return ok;
}

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  // Replaces whatever the string held. An empty file gives an empty string and still succeeds.
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

bool WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a late write error still reaches the result. A failed open needs no check
  // of its own, since the stream stays in its failed state.
  out.close();
  return static_cast<bool>(out);
}

}  // namespace halvex_sign
