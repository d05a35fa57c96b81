/*
 * Checks a file against a detached RSA signature and folds each outcome into one bool. The key
 * text is parsed and the signature read before a provider is opened, so bad input there fails with
 * no CryptoAPI handle to release. The file is then hashed in pieces and the digest verified with
 * the imported key. Key modulus and signature both arrive big-endian and are reversed, because
 * CryptoAPI expects little-endian numbers.
 */
#include "COMM/DLL/Wirelet/signature/download_signature.h"

#include <wincrypt.h>

#include <algorithm>
#include <vector>

#include "COMM/DLL/Wirelet/signature/rsa_public_key.h"

namespace wirelet {

namespace {

constexpr DWORD kReadBytes = 64 * 1024;
constexpr DWORD kRsaPublicMagic = 0x31415352;  // "RSA1"

// The key as CryptoAPI imports it: BLOBHEADER, RSAPUBKEY, then the modulus
// little-endian.
std::vector<BYTE> PublicKeyBlob(const RsaPublicKey& key) {
  // For a 256-byte modulus this is 8 + 12 + 256 = 276 bytes.
  std::vector<BYTE> blob(sizeof(BLOBHEADER) + sizeof(RSAPUBKEY) + key.modulus.size());
  auto* header = reinterpret_cast<BLOBHEADER*>(blob.data());
  header->bType = PUBLICKEYBLOB;
  header->bVersion = CUR_BLOB_VERSION;
  header->reserved = 0;
  header->aiKeyAlg = CALG_RSA_SIGN;
  auto* rsa = reinterpret_cast<RSAPUBKEY*>(blob.data() + sizeof(BLOBHEADER));
  rsa->magic = kRsaPublicMagic;
  // 256 bytes give 2048 bits; CryptoAPI takes the modulus length from this field.
  rsa->bitlen = static_cast<DWORD>(key.modulus.size() * 8);
  rsa->pubexp = key.exponent;
  std::reverse_copy(key.modulus.begin(), key.modulus.end(), blob.begin() + sizeof(BLOBHEADER) + sizeof(RSAPUBKEY));
  return blob;
}

bool ReadSignature(const wchar_t* path, std::vector<BYTE>* signature) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // One byte more than a signature, so that a longer file shows: it brings total to 257 and fails
  // below, where a 256-byte buffer would accept its first 256 bytes.
  signature->assign(kSignatureBytes + 1, 0);
  DWORD got = 0, total = 0;
  bool ok = true;
  // ReadFile may deliver less than asked, so reading goes on until the buffer is full, the file
  // ends with got at 0, or a read fails.
  while (total < signature->size() &&
         (ok = ReadFile(file, signature->data() + total, static_cast<DWORD>(signature->size()) - total, &got,
                        nullptr) != FALSE) &&
         got > 0) {
    total += got;
  }
  CloseHandle(file);
  if (!ok || total != kSignatureBytes) return false;
  signature->resize(kSignatureBytes);
  // CryptoAPI takes signatures little-endian.
  std::reverse(signature->begin(), signature->end());
  return true;
}

// Feeds the contents to the hash 64 KB at a time, so memory use does not grow with the file. An
// empty file adds nothing and still succeeds.
bool HashFile(HCRYPTHASH hash, const wchar_t* path) {
  HANDLE file = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::vector<BYTE> buffer(kReadBytes);
  bool ok = true;
  for (;;) {
    DWORD got = 0;
    if (!ReadFile(file, buffer.data(), kReadBytes, &got, nullptr)) {
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!CryptHashData(hash, buffer.data(), got, 0)) {
      ok = false;
      break;
    }
  }
  CloseHandle(file);
  return ok;
}

}  // namespace

std::wstring SignaturePathFor(const wchar_t* file_path) { return std::wstring(file_path) + kSignatureSuffix; }

bool VerifyDownloadSignature(const wchar_t* file_path, const wchar_t* signature_path, const std::string& signing_key) {
  RsaPublicKey key;
  std::vector<BYTE> signature;
  if (!file_path || !signature_path || !ParseSigningKey(signing_key, &key)) return false;
  if (!ReadSignature(signature_path, &signature)) return false;

  HCRYPTPROV provider = 0;
  if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_AES, CRYPT_VERIFYCONTEXT)) return false;
  bool good = false;
  HCRYPTKEY public_key = 0;
  HCRYPTHASH hash = 0;
  const std::vector<BYTE> blob = PublicKeyBlob(key);
  // The chain stops at the first failure and leaves later handles at 0, which the clean-up tests.
  // Hash and key go before the provider they belong to.
  if (CryptImportKey(provider, blob.data(), static_cast<DWORD>(blob.size()), 0, 0, &public_key) &&
      CryptCreateHash(provider, CALG_SHA_256, 0, 0, &hash) && HashFile(hash, file_path)) {
    good = CryptVerifySignatureW(hash, signature.data(), kSignatureBytes, public_key, nullptr, 0) != FALSE;
  }
  if (hash) CryptDestroyHash(hash);
  if (public_key) CryptDestroyKey(public_key);
  CryptReleaseContext(provider, 0);
  return good;
}

}  // namespace wirelet
