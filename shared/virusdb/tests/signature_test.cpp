// Keys and check values of files and texts, computed independently of the
// matcher with the bit-at-a-time CRC.
#include "shared/virusdb/signature_rules.h"

#include <gtest/gtest.h>

#include "virusdb_fixture.h"

namespace {

using testsupport::TempDir;
using testsupport::ToU16;
using virusdbtest::BitwiseCrc;
using virusdbtest::KeyOf;
using virusdbtest::PseudoRandomBytes;

// The check value of a file's bytes, block by block as the format says.
uint16_t ExpectedFileCheck(const std::string& bytes) {
  std::string fed;
  // Each block feeds only the first half of its bytes, rounded down. For 3,001 bytes the first
  // block feeds bytes 0 to 1023, and the second, 953 bytes long, feeds 476 bytes from offset 2048.
  // For 2,049 bytes the second block has one byte, and 1 / 2 feeds nothing.
  for (size_t block = 0; block < bytes.size(); block += 2048) {
    const size_t in_block = std::min<size_t>(2048, bytes.size() - block);
    fed += bytes.substr(block, in_block / 2);  // m whole units: m bytes
  }
  return BitwiseCrc(fed);
}

TEST(FileSignature, FollowsTheBlockRulesAroundTheBlockSize) {
  TempDir dir;
  const std::string base = PseudoRandomBytes(6200, 11);
  const struct {
    size_t size;
    const char* what;
  } cases[] = {{2048, "one block"}, {2049, "odd byte after one block"}, {2050, "one unit more"},
               {3001, "short odd second block"}, {4096, "two blocks"}, {6200, "three blocks"}};
  for (const auto& c : cases) {
    const std::string bytes = base.substr(0, c.size);
    const std::string path = dir.File("item");
    ASSERT_TRUE(testsupport::WriteFile(path, bytes));
    CCrc16 crc;
    uint8_t work[2048];
    virusdb::Signature s;
    ASSERT_TRUE(virusdb::FileSignature(crc, ToU16(path).c_str(), work, &s)) << c.what;
    // The key depends on the first 1,024 units alone. As all cases are prefixes of the same bytes,
    // every size must give the same key.
    EXPECT_EQ(s.key, KeyOf(bytes, 1024)) << c.what;
    EXPECT_EQ(s.check, ExpectedFileCheck(bytes)) << c.what;
  }
}

TEST(FileSignature, SpelledOutForTheEdgeSizes) {
  TempDir dir;
  const std::string bytes = PseudoRandomBytes(4096, 5);
  CCrc16 crc;
  uint8_t work[2048];
  virusdb::Signature s2048, s2049, s4096;
  ASSERT_TRUE(testsupport::WriteFile(dir.File("a"), bytes.substr(0, 2048)));
  ASSERT_TRUE(testsupport::WriteFile(dir.File("b"), bytes.substr(0, 2049)));
  ASSERT_TRUE(testsupport::WriteFile(dir.File("c"), bytes));
  ASSERT_TRUE(virusdb::FileSignature(crc, ToU16(dir.File("a")).c_str(), work, &s2048));
  ASSERT_TRUE(virusdb::FileSignature(crc, ToU16(dir.File("b")).c_str(), work, &s2049));
  ASSERT_TRUE(virusdb::FileSignature(crc, ToU16(dir.File("c")).c_str(), work, &s4096));
  // The same rules without the helper's loop, so a mistake in ExpectedFileCheck cannot hide one in
  // the matcher. At 4,096 bytes the second half of the first block, bytes 1024 to 2047, is skipped
  // and the check value goes on at byte 2048.
  EXPECT_EQ(s2048.check, BitwiseCrc(bytes.substr(0, 1024)));
  EXPECT_EQ(s2049.key, s2048.key);
  EXPECT_EQ(s2049.check, s2048.check);
  EXPECT_EQ(s4096.key, s2048.key);
  EXPECT_EQ(s4096.check, BitwiseCrc(bytes.substr(0, 1024) + bytes.substr(2048, 1024)));
}

TEST(FileSignature, OddOffsetBytesNeverEnterTheKey) {
  std::string a = PseudoRandomBytes(2048, 9);
  std::string b = a;
  // Odd offsets hold the high bytes of the little-endian units, and the key is made from the low
  // bytes only.
  for (size_t i = 1; i < b.size(); i += 2) b[i] = static_cast<char>(b[i] ^ 0x5A);
  CCrc16 crc;
  EXPECT_EQ(virusdb::SignatureKey(crc, reinterpret_cast<const uint8_t*>(a.data()), 1024),
            virusdb::SignatureKey(crc, reinterpret_cast<const uint8_t*>(b.data()), 1024));
  // Offset 2 is the low byte of the second unit. Changing one bit there must change the key, which
  // shows that the equality above does not come from a key that ignores its input.
  b[2] = static_cast<char>(b[2] ^ 1);
  EXPECT_NE(virusdb::SignatureKey(crc, reinterpret_cast<const uint8_t*>(a.data()), 1024),
            virusdb::SignatureKey(crc, reinterpret_cast<const uint8_t*>(b.data()), 1024));
}

// A block's key is made in one pass from the upper half and the first
// byte: every value of that byte gives the key of the two full passes.
TEST(FileSignature, KeyForEveryFirstByte) {
  CCrc16 crc;
  std::string bytes = virusdbtest::PseudoRandomBytes(2048, 77);
  for (unsigned b = 0; b < 256; ++b) {
    bytes[0] = static_cast<char>(b);
    EXPECT_EQ(virusdb::SignatureKey(crc, reinterpret_cast<const uint8_t*>(bytes.data()), 1024), KeyOf(bytes, 1024))
        << b;
  }
}

TEST(FileSignature, ShortEmptyAndMissingFilesHaveNone) {
  TempDir dir;
  CCrc16 crc;
  uint8_t work[2048];
  virusdb::Signature s;
  // One byte less than a full block is already too short for a signature.
  ASSERT_TRUE(testsupport::WriteFile(dir.File("short"), PseudoRandomBytes(2047, 1)));
  ASSERT_TRUE(testsupport::WriteFile(dir.File("empty"), ""));
  EXPECT_FALSE(virusdb::FileSignature(crc, ToU16(dir.File("short")).c_str(), work, &s));
  EXPECT_FALSE(virusdb::FileSignature(crc, ToU16(dir.File("empty")).c_str(), work, &s));
  EXPECT_FALSE(virusdb::FileSignature(crc, ToU16(dir.File("missing")).c_str(), work, &s));
}

TEST(TextSignature, OneUnitAndLimits) {
  CCrc16 crc;
  virusdb::Signature s;
  const char16_t one[] = {0x4241};  // low byte 0x41 'A', high byte 0x42
  ASSERT_TRUE(virusdb::TextSignature(crc, one, 1, &s));
  // With a single unit the upper half of the key is zero and the lower half is the CRC of the low
  // byte. The check value takes the first n bytes of the 2n-byte text twice over, which for one
  // unit is the byte 'A' twice.
  EXPECT_EQ(s.key >> 16, 0u);
  EXPECT_EQ(s.key & 0xFFFF, BitwiseCrc("A"));
  EXPECT_EQ(s.check, BitwiseCrc("AA"));

  std::u16string text(1024, u'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(0x0400 + i);  // Cyrillic and beyond
  ASSERT_TRUE(virusdb::TextSignature(crc, text.data(), 1023, &s));
  // The expected bytes are laid out low byte first by hand. The check value then takes bytes 0 to
  // 1022 twice, which is 511 whole units and the low byte of the next one.
  std::string le;
  for (size_t i = 0; i < 1023; ++i) {
    le.push_back(static_cast<char>(text[i] & 0xFF));
    le.push_back(static_cast<char>(text[i] >> 8));
  }
  EXPECT_EQ(s.key, KeyOf(le, 1023));
  EXPECT_EQ(s.check, BitwiseCrc(le.substr(0, 1023) + le.substr(0, 1023)));
  // 1,024 and 0 lie just outside the accepted range of 1 to 1,023 units.
  EXPECT_FALSE(virusdb::TextSignature(crc, text.data(), 1024, &s));
  EXPECT_FALSE(virusdb::TextSignature(crc, text.data(), 0, &s));
}

}  // namespace
