// The check every downloaded removal tool and component cabinet passes
// before it is run or installed: an RSA-2048 PKCS#1 v1.5 signature over the
// file's SHA-256, in the 256-byte file beside it, against the SigningKey
// setting, through the platform's CryptoAPI.
#pragma once

#include <windows.h>

#include <string>

namespace wirelet {

constexpr wchar_t kSignatureSuffix[] = L".sig";
constexpr DWORD kSignatureBytes = 256;

// True only when signing_key is a usable RSA-2048 SigningKey text and the
// signature file holds exactly its signature of the file's contents. An
// empty key, a missing, empty or short signature file, or any read error
// fails.
bool VerifyDownloadSignature(const wchar_t* file_path, const wchar_t* signature_path, const std::string& signing_key);

// The signature file beside a download: its path plus ".sig".
std::wstring SignaturePathFor(const wchar_t* file_path);

}  // namespace wirelet
