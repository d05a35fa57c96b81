// halvex-sign: the catalog's signing key and the ".sig" files beside the
// removal tools and components that the handset verifies before it runs or
// installs them.
#include <cstdio>
#include <string>

#include "tools/halvex-sign/signing.h"

namespace {

constexpr int kOk = 0;
// Also the result when FILE.sig cannot be read, so a script sees 1 whenever FILE itself is
// readable but does not verify.
constexpr int kBadSignature = 1;
constexpr int kBadInput = 2;

const char kUsage[] =
    "usage: halvex-sign COMMAND ...\n"
    "  new-key KEY.pem              make an RSA-2048 signing key; prints its SigningKey line\n"
    "  public-key KEY.pem           print the SigningKey text of a key (for Service.ini)\n"
    "  sign KEY.pem FILE...         write FILE.sig beside each file\n"
    "  verify SIGNINGKEY FILE       check FILE against FILE.sig (exit 0 good, 1 bad)\n";

// Returns the exit code so a caller can end with "return Fail(...)". The message goes to stderr,
// which leaves stdout to results.
int Fail(const std::string& message) {
  fprintf(stderr, "halvex-sign: %s\n", message.c_str());
  return kBadInput;
}

int NewKey(const std::string& path) {
  std::string error;
  halvex_sign::PrivateKey key = halvex_sign::GenerateKey(&error);
  // Whichever call fails first sets the error. The public text is printed only after the private
  // key has been saved.
  if (!key || !halvex_sign::SavePrivateKey(key, path, &error)) return Fail(error);
  printf("SigningKey=%s\n", halvex_sign::SigningKeyText(key).c_str());
  return kOk;
}

int PublicKey(const std::string& path) {
  std::string error;
  halvex_sign::PrivateKey key = halvex_sign::LoadPrivateKey(path, &error);
  if (!key) return Fail(error);
  printf("%s\n", halvex_sign::SigningKeyText(key).c_str());
  return kOk;
}

// Loads the key once, before any file is read, so a bad key leaves no new .sig behind. The loop
// stops at the first failure, and signatures already written for earlier files stay.
int Sign(const std::string& key_path, int count, char** files) {
  std::string error;
  halvex_sign::PrivateKey key = halvex_sign::LoadPrivateKey(key_path, &error);
  if (!key) return Fail(error);
  for (int i = 0; i < count; ++i) {
    const std::string file = files[i];
    std::string bytes;
    if (!halvex_sign::ReadFileBytes(file, &bytes)) return Fail("cannot read " + file);
    const std::string signature = halvex_sign::SignBytes(key, bytes, &error);
    // A real signature is 256 bytes, so an empty one can only mean failure.
    if (signature.empty()) return Fail(error);
    if (!halvex_sign::WriteFileBytes(file + ".sig", signature)) return Fail("cannot write " + file + ".sig");
    printf("%s.sig\n", file.c_str());
  }
  return kOk;
}

int Verify(const std::string& signing_key, const std::string& file) {
  std::string bytes, signature;
  if (!halvex_sign::ReadFileBytes(file, &bytes)) return Fail("cannot read " + file);
  if (!halvex_sign::ReadFileBytes(file + ".sig", &signature)) {
    printf("%s: no signature\n", file.c_str());
    return kBadSignature;
  }
  // False covers malformed key text as well as a mismatch, so both end in exit code 1.
  const bool good = halvex_sign::VerifyBytes(signing_key, bytes, signature);
  printf("%s: %s\n", file.c_str(), good ? "good signature" : "BAD signature");
  return good ? kOk : kBadSignature;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  // A known command with the wrong number of arguments matches none of these lines and ends at the
  // usage text with exit code 2.
  if (command == "new-key" && argc == 3) return NewKey(argv[2]);
  if (command == "public-key" && argc == 3) return PublicKey(argv[2]);
  // For "sign K a b" argc is 5, so the count is 2 and argv + 3 points at a.
  if (command == "sign" && argc >= 4) return Sign(argv[2], argc - 3, argv + 3);
  if (command == "verify" && argc == 4) return Verify(argv[2], argv[3]);
  fputs(kUsage, stderr);
  return kBadInput;
}
