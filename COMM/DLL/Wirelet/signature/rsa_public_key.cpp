/*
 * Turns the one-line text of an RSA public key into modulus and exponent. Base64 decoding yields
 * the DER bytes, and nested readers then walk them from the outer sequence down to the two
 * integers. Each level must be used up completely, so trailing bytes are refused at any depth. The
 * intermediate results are views into the decoded bytes, and the key is written only once all
 * checks have passed.
 */
#include "COMM/DLL/Wirelet/signature/rsa_public_key.h"

namespace wirelet {

namespace {

// rsaEncryption, 1.2.840.113549.1.1.1
constexpr char kRsaOid[] = "\x2A\x86\x48\x86\xF7\x0D\x01\x01\x01";
constexpr uint8_t kSequence = 0x30, kInteger = 0x02, kBitString = 0x03, kNull = 0x05, kOid = 0x06;

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Reads DER elements off the front of a byte range.
class DerReader {
 public:
  explicit DerReader(std::string_view bytes) : rest_(bytes) {}
  bool empty() const { return rest_.empty(); }

  // The contents of the next element, which must have the tag.
  bool Next(uint8_t tag, std::string_view* contents) {
    if (rest_.size() < 2 || static_cast<uint8_t>(rest_[0]) != tag) return false;
    size_t length = static_cast<uint8_t>(rest_[1]);
    size_t header = 2;
    // With the top bit set, the low seven bits count the length bytes that follow: 82 01 22 means
    // 0x122, or 290. A count of 0 is the indefinite form, which DER forbids, and more than two
    // bytes is refused.
    if (length & 0x80) {
      const size_t count = length & 0x7F;
      if (count == 0 || count > 2 || rest_.size() < 2 + count) return false;
      length = 0;
      for (size_t i = 0; i < count; ++i) length = (length << 8) | static_cast<uint8_t>(rest_[2 + i]);
      // 81 7F fails because 127 fits the short form, and 82 00 FF because one length byte would
      // do.
      if (length < 0x80 || (count == 2 && length < 0x100)) return false;  // not the shortest form
      header += count;
    }
    // The checks above ensure that header is no larger than what is left, so the subtraction
    // cannot wrap.
    if (length > rest_.size() - header) return false;
    *contents = rest_.substr(header, length);
    rest_.remove_prefix(header + length);
    return true;
  }

 private:
  std::string_view rest_;
};

// A positive INTEGER's magnitude without its sign byte.
bool PositiveInteger(std::string_view contents, std::string_view* magnitude) {
  // A set top bit means a negative number in DER, so a 2048-bit modulus arrives as 257 bytes, the
  // first of them zero.
  if (contents.empty() || (static_cast<uint8_t>(contents[0]) & 0x80)) return false;
  if (contents.size() > 1 && contents[0] == 0) {
    if (!(static_cast<uint8_t>(contents[1]) & 0x80)) return false;  // needless leading zero
    contents.remove_prefix(1);
  }
  *magnitude = contents;
  return true;
}

}  // namespace

// Each four characters carry 24 bits. "TWE=" gives 19, 22, 4 and a padding 0, which make 0x4D6100;
// one padding sign drops the last byte and leaves "Ma".
bool DecodeBase64(std::string_view text, std::string* bytes) {
  if (text.empty() || text.size() % 4 != 0) return false;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int padding = 0;
    for (int j = 0; j < 4; ++j) {
      const char c = text[i + j];
      // Padding may stand only in the last two places of the last group. Once it has begun, the
      // next branch is closed, so "QQ=A" fails.
      if (c == '=' && last && j >= 2) {
        v[j] = 0;
        ++padding;
      } else if (padding == 0 && (v[j] = Base64Value(c)) >= 0) {
      } else {
        return false;
      }
    }
    const uint32_t group = (v[0] << 18) | (v[1] << 12) | (v[2] << 6) | v[3];
    out.push_back(static_cast<char>(group >> 16));
    if (padding < 2) out.push_back(static_cast<char>(group >> 8));
    if (padding < 1) out.push_back(static_cast<char>(group));
  }
  *bytes = out;
  return true;
}

bool ParseRsaPublicKeyInfo(std::string_view der, RsaPublicKey* key) {
  DerReader outer(der);
  std::string_view info, algorithm, oid, null_parameters, bit_string, rsa_key, n, e;
  if (!outer.Next(kSequence, &info) || !outer.empty()) return false;
  DerReader fields(info);
  if (!fields.Next(kSequence, &algorithm) || !fields.Next(kBitString, &bit_string) || !fields.empty()) return false;
  DerReader algorithm_fields(algorithm);
  // The explicit length leaves out the literal's terminating zero, which is not part of the
  // identifier.
  if (!algorithm_fields.Next(kOid, &oid) || oid != std::string_view(kRsaOid, sizeof kRsaOid - 1)) return false;
  if (!algorithm_fields.Next(kNull, &null_parameters) || !null_parameters.empty() || !algorithm_fields.empty()) {
    return false;
  }
  if (bit_string.empty() || bit_string[0] != 0) return false;  // no unused bits
  DerReader key_reader(bit_string.substr(1));
  if (!key_reader.Next(kSequence, &rsa_key) || !key_reader.empty()) return false;
  DerReader numbers(rsa_key);
  std::string_view modulus, exponent;
  if (!numbers.Next(kInteger, &n) || !numbers.Next(kInteger, &e) || !numbers.empty()) return false;
  if (!PositiveInteger(n, &modulus) || !PositiveInteger(e, &exponent)) return false;
  // A full 256 bytes with the top bit set is exactly 2048 bits.
  if (modulus.size() != kRsaModulusBytes || !(static_cast<uint8_t>(modulus[0]) & 0x80)) return false;
  if (exponent.empty() || exponent.size() > 4) return false;
  uint32_t value = 0;
  // The usual 01 00 01 becomes 65537. Four bytes at most, checked above, fit the 32 bits.
  for (char c : exponent) value = (value << 8) | static_cast<uint8_t>(c);
  // An RSA public exponent must be odd, and 1 would leave a signature unchanged by the public
  // operation.
  if (value < 3 || !(value & 1)) return false;
  // Copied, since the views point into the caller's bytes; ParseSigningKey's buffer is gone once
  // it returns.
  key->modulus = std::string(modulus);
  key->exponent = value;
  return true;
}

bool ParseSigningKey(std::string_view text, RsaPublicKey* key) {
  std::string der;
  return DecodeBase64(text, &der) && ParseRsaPublicKeyInfo(der, key);
}

}  // namespace wirelet
