// halvex-sign against the openssl command line, the operator's own tool:
// both must agree on the key text and the signature file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "testsupport/test_support.h"
#include "tools/halvex-sign/signing.h"

namespace {

// Runs the command through the shell and returns its stdout. The code is the exit status, or -1
// when the pipe cannot be opened or the shell did not exit normally.
std::string Shell(const std::string& command, int* code) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    *code = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  const int status = pclose(pipe);
  *code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

// Strips line ends only, so tool output can be compared with text that has none.
std::string Trim(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Each test gets its own directory, with a fresh key made by the real command line tool and a file
// to sign.
class SigningTool : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = dir_.File("catalog-key.pem");
    int code = 0;
    // Stderr is left out here, so a diagnostic cannot mix into the key line.
    const std::string line = Trim(Shell(std::string(HALVEX_SIGN_TOOL) + " new-key " + key_, &code));
    ASSERT_EQ(code, 0);
    ASSERT_EQ(line.rfind("SigningKey=", 0), 0u) << line;
    // "SigningKey=" is 11 characters long; the rest is the text that verify takes.
    signing_key_ = line.substr(11);
    file_ = dir_.File("Killer.exe");
    // 5000 filler bytes plus 12 of text, longer than one 4096-byte block.
    ASSERT_TRUE(testsupport::WriteFile(file_, std::string(5000, 'x') + "removal tool"));
  }

  // Returns the tool's exit code. Stderr is folded into the output, so a failure message can be
  // captured too.
  int Run(const std::string& args, std::string* out = nullptr) {
    int code = 0;
    const std::string text = Shell(std::string(HALVEX_SIGN_TOOL) + " " + args + " 2>&1", &code);
    if (out) *out = text;
    return code;
  }

  testsupport::TempDir dir_;
  std::string key_, signing_key_, file_;
};

TEST_F(SigningTool, KeyTextIsWhatOpensslPrintsForTheKey) {
  int code = 0;
  const std::string expected =
      Trim(Shell("openssl pkey -in " + key_ + " -pubout -outform DER | base64 -w0", &code));
  ASSERT_EQ(code, 0);
  EXPECT_EQ(signing_key_, expected);
  std::string out;
  // This reads the key back from the PEM file, so it also shows that new-key saved the same key it
  // printed.
  EXPECT_EQ(Run("public-key " + key_, &out), 0);
  EXPECT_EQ(Trim(out), expected);
}

TEST_F(SigningTool, SignatureFileIsWhatOpensslWritesAndOpensslAcceptsIt) {
  ASSERT_EQ(Run("sign " + key_ + " " + file_), 0);
  std::string ours, theirs;
  ASSERT_TRUE(testsupport::ReadFile(file_ + ".sig", &ours));
  EXPECT_EQ(ours.size(), 256u);
  int code = 0;
  // The openssl tool signs the same file with the same key, into another name so that our .sig is
  // kept.
  Shell("openssl dgst -sha256 -sign " + key_ + " -out " + dir_.File("theirs.sig") + " " + file_, &code);
  ASSERT_EQ(code, 0);
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("theirs.sig"), &theirs));
  EXPECT_EQ(ours, theirs);  // PKCS#1 v1.5 signatures are deterministic
  Shell("openssl pkey -in " + key_ + " -pubout -out " + dir_.File("pub.pem"), &code);
  // The opposite direction: openssl checks our signature with only the public half.
  const std::string verdict = Shell("openssl dgst -sha256 -verify " + dir_.File("pub.pem") + " -signature " + file_ +
                                        ".sig " + file_, &code);
  EXPECT_EQ(code, 0) << verdict;
}

TEST_F(SigningTool, VerifyTellsGoodFromBad) {
  ASSERT_EQ(Run("sign " + key_ + " " + file_), 0);
  EXPECT_EQ(Run("verify " + signing_key_ + " " + file_), 0);

  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(file_, &bytes));
  // Index 100 lies in the filler, so one 'x' (0x78) becomes 'y' (0x79) and the length stays the
  // same. The old .sig is left in place and must now give exit code 1.
  bytes[100] ^= 1;
  ASSERT_TRUE(testsupport::WriteFile(file_, bytes));
  EXPECT_EQ(Run("verify " + signing_key_ + " " + file_), 1);
}

// Calls the library directly, without the tool or any files. The untouched triple must verify
// first, otherwise the failures below would prove nothing.
TEST(SignBytes, FailsForEveryChangeOfFileSignatureOrKey) {
  std::string error;
  halvex_sign::PrivateKey key = halvex_sign::GenerateKey(&error);
  halvex_sign::PrivateKey other = halvex_sign::GenerateKey(&error);
  ASSERT_TRUE(key && other) << error;
  const std::string data = "component cabinet bytes";
  const std::string signature = halvex_sign::SignBytes(key, data, &error);
  ASSERT_EQ(signature.size(), 256u) << error;
  const std::string text = halvex_sign::SigningKeyText(key);
  EXPECT_TRUE(halvex_sign::VerifyBytes(text, data, signature));

  std::string flipped_data = data;
  flipped_data[0] ^= 0x80;
  std::string flipped_signature = signature;
  // The last of the 256 bytes, so the length check passes and the RSA check itself has to refuse
  // it.
  flipped_signature[255] ^= 1;
  // Each row spoils one input and keeps the other two good. The empty and 255-byte signatures fail
  // on length, and the empty key fails in decoding. The garbled key is still valid base64, but its
  // first three bytes become zero, so it no longer parses as a public key.
  struct Case {
    const char* what;
    std::string key_text, bytes, signature;
  } cases[] = {
      {"flipped byte", text, flipped_data, signature},
      {"flipped signature", text, data, flipped_signature},
      {"wrong key", halvex_sign::SigningKeyText(other), data, signature},
      {"empty signature", text, data, ""},
      {"short signature", text, data, signature.substr(0, 255)},
      {"empty key", "", data, signature},
      {"garbled key", "AAAA" + text.substr(4), data, signature},
  };
  for (const Case& c : cases) EXPECT_FALSE(halvex_sign::VerifyBytes(c.key_text, c.bytes, c.signature)) << c.what;
}

}  // namespace
