/*
 * Checks how a public key is read, from base64 text down to the modulus and exponent inside the
 * DER bytes. The tests that need real keys are built only with OpenSSL; they generate a key,
 * encode it through SpkiOf and take OpenSSL's own numbers as the expected values. Damaged,
 * lengthened or wrongly sized encodings are then made from such keys, and each must be refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "COMM/DLL/Wirelet/signature/rsa_public_key.h"

#ifdef HALVEX_HAVE_OPENSSL
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#endif

namespace wirelet {
namespace {

TEST(DecodeBase64, StrictAlphabetAndPadding) {
  // Four characters carry 24 bits, so "TWFu" gives three bytes; each "=" takes one byte away.
  // Padding inside the text, a length that is not a multiple of four and a trailing line end are
  // all refused.
  struct Case {
    const char* text;
    bool ok;
    const char* bytes;
  } cases[] = {
      {"TWFu", true, "Man"}, {"TWE=", true, "Ma"}, {"TQ==", true, "M"}, {"", false, ""},
      {"TWF", false, ""},    {"TW=u", false, ""},  {"T===", false, ""}, {"TWFu\n", false, ""},
      {"TQ==TWFu", false, ""}, {"TW*u", false, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = "untouched";
    EXPECT_EQ(DecodeBase64(c.text, &bytes), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(bytes, c.bytes) << c.text;
    }
  }
}

TEST(ParseSigningKey, EmptyOrGarbageIsNoKey) {
  RsaPublicKey key;
  for (const char* text : {"", "AAAA", "MIIBIjANBgkqhkiG9w0BAQEFAAOCAQ8AMIIBCgKCAQEA"}) {
    EXPECT_FALSE(ParseSigningKey(text, &key)) << text;
  }
}

#ifdef HALVEX_HAVE_OPENSSL
// With a null pointer passed in, i2d_PUBKEY allocates the buffer itself, so it is copied first and
// then released with OPENSSL_free.
std::string SpkiOf(EVP_PKEY* key) {
  unsigned char* der = nullptr;
  const int size = i2d_PUBKEY(key, &der);
  std::string bytes(reinterpret_cast<char*>(der), static_cast<size_t>(size));
  OPENSSL_free(der);
  return bytes;
}

TEST(ParseRsaPublicKeyInfo, ReadsTheModulusAndExponentOpensslWrote) {
  EVP_PKEY* key = EVP_RSA_gen(2048);
  ASSERT_NE(key, nullptr);
  const std::string der = SpkiOf(key);
  RsaPublicKey parsed;
  ASSERT_TRUE(ParseRsaPublicKeyInfo(der, &parsed));
  BIGNUM* n = nullptr;
  ASSERT_EQ(EVP_PKEY_get_bn_param(key, OSSL_PKEY_PARAM_RSA_N, &n), 1);
  std::string modulus(256, '\0');
  // Padding to 256 bytes (2048 / 8) gives the number a fixed width, so it can be compared byte for
  // byte with the parsed modulus.
  ASSERT_EQ(BN_bn2binpad(n, reinterpret_cast<unsigned char*>(&modulus[0]), 256), 256);
  EXPECT_EQ(parsed.modulus, modulus);
  EXPECT_EQ(parsed.exponent, 65537u);
  BN_free(n);

  // Every cut of the DER is refused, as is any extra byte.
  for (size_t size = 0; size < der.size(); ++size) {
    EXPECT_FALSE(ParseRsaPublicKeyInfo(der.substr(0, size), &parsed)) << size;
  }
  EXPECT_FALSE(ParseRsaPublicKeyInfo(der + '\0', &parsed));
  // Another algorithm's identifier.
  std::string other = der;
  const size_t oid = other.find(std::string("\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01", 9));
  ASSERT_NE(oid, std::string::npos);
  // Changing one byte in place keeps every length in the DER valid, so the refusal has to come
  // from comparing the identifier itself.
  other[oid + 8] = 0x05;
  EXPECT_FALSE(ParseRsaPublicKeyInfo(other, &parsed));
  EVP_PKEY_free(key);
}

TEST(ParseRsaPublicKeyInfo, RefusesKeysOfOtherSizes) {
  // One size below and one above the 2048 bits accepted in the test before.
  for (int bits : {1024, 3072}) {
    EVP_PKEY* key = EVP_RSA_gen(bits);
    ASSERT_NE(key, nullptr);
    RsaPublicKey parsed;
    EXPECT_FALSE(ParseRsaPublicKeyInfo(SpkiOf(key), &parsed)) << bits;
    EVP_PKEY_free(key);
  }
}
#endif

}  // namespace
}  // namespace wirelet
