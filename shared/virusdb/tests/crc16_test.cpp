/*
 * Checks CCrc16 against known values and against BitwiseCrc, which works out the same CRC
 * separately. The tests cover whole and split updates, table entries, and sampling, which skips
 * bytes and starts from a cleared register.
 */
#include "shared/virusdb/crc16.h"

#include <gtest/gtest.h>

#include "virusdb_fixture.h"

namespace {

using virusdbtest::BitwiseCrc;
using virusdbtest::PseudoRandomBytes;

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

TEST(Crc16, CheckValueOfDigitsAndEmptyInput) {
  CCrc16 crc;
  crc.Update(Bytes("123456789"), 9);
  // The usual check value for polynomial 0x1021 with a zero start, over the digits 1 to 9.
  EXPECT_EQ(crc.Value(), 0x31C3);
  crc.Reset();
  EXPECT_EQ(crc.Value(), 0);
  crc.Update(nullptr, 0);
  EXPECT_EQ(crc.Value(), 0);
}

TEST(Crc16, TableStartsAsThePolynomialTable) {
  // Entry 1 is the polynomial itself, and entry 3 is entries 1 and 2 XORed: 0x1021 ^ 0x2042 =
  // 0x3063.
  const uint16_t expected[] = {0x0000, 0x1021, 0x2042, 0x3063, 0x4084, 0x50A5, 0x60C6, 0x70E7};
  for (uint8_t i = 0; i < 8; ++i) EXPECT_EQ(CCrc16::TableEntry(i), expected[i]) << int(i);
  EXPECT_EQ(CCrc16::TableEntry(255), 0x1EF0);
}

// Every length around the eight-byte steps, and updates split anywhere,
// give the bit-at-a-time CRC.
TEST(Crc16, SlicedUpdateMatchesBitwiseCrcForAnyLengthAndSplit) {
  const std::string data = PseudoRandomBytes(300, 7);
  for (size_t len = 0; len <= data.size(); ++len) {
    CCrc16 crc;
    crc.Update(Bytes(data), len);
    ASSERT_EQ(crc.Value(), BitwiseCrc(data.substr(0, len))) << "length " << len;
  }
  for (size_t split = 0; split <= 40; ++split) {
    CCrc16 crc;
    crc.Update(Bytes(data), split);
    crc.Update(Bytes(data) + split, data.size() - split);
    ASSERT_EQ(crc.Value(), BitwiseCrc(data)) << "split " << split;
  }
}

TEST(Crc16, SampledTakesEveryStepthByteFromAFreshRegister) {
  const std::string data = PseudoRandomBytes(2048, 3);
  // In {0, 7, 3} the offsets taken are 0, 3 and 6; {5, 6, 1} takes a single byte.
  const struct {
    size_t begin, end, step;
  } cases[] = {{0, 2048, 2}, {2, 2048, 2}, {1, 2048, 2}, {0, 7, 3}, {5, 6, 1}, {0, 2048, 1}, {100, 1700, 5}};
  for (const auto& c : cases) {
    std::string expected;
    for (size_t i = c.begin; i < c.end; i += c.step) expected.push_back(data[i]);
    CCrc16 crc;
    // Leaves old state behind, which Sampled has to discard.
    crc.Update(Bytes("dirty"), 5);
    crc.Sampled(Bytes(data) + c.begin, Bytes(data) + c.end, c.step);
    EXPECT_EQ(crc.Value(), BitwiseCrc(expected)) << c.begin << ".." << c.end << " step " << c.step;
  }
  CCrc16 crc;
  crc.Update(Bytes("dirty"), 5);
  crc.Sampled(Bytes(data) + 10, Bytes(data) + 10, 2);
  EXPECT_EQ(crc.Value(), 0);
}

}  // namespace
