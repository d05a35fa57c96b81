/*
 * Checks the little-endian reader and writer on small buffers with known bytes. The reader tests
 * cover decoded values and failures that stick. The writer test fills part of a buffer, runs into
 * its end, then reads the same bytes back.
 */
#include "shared/bytes/bytes.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LeReaderTest, ReadsLittleEndianValuesAndTexts) {
  // The 11 bytes split into 1, 2, 4 and two 2-byte units, so 34 12 reads as 0x1234 and 1F 04 as
  // U+041F.
  const uint8_t record[] = {0x01, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x41, 0x00, 0x1F, 0x04};
  halvex::LeReader in(record, sizeof record);
  uint8_t b = 0;
  uint16_t w = 0;
  uint32_t d = 0;
  std::u16string text;
  ASSERT_TRUE(in.U8(&b) && in.U16(&w) && in.U32(&d) && in.Utf16(2, &text));
  EXPECT_EQ(b, 0x01);
  EXPECT_EQ(w, 0x1234);
  EXPECT_EQ(d, 0x12345678u);
  EXPECT_EQ(text, u"A\u041F");
  EXPECT_EQ(in.remaining(), 0u);
  EXPECT_TRUE(in.ok());
}

// A read past the end fails, leaves its output alone, and every later step
// fails too: one check after a run of reads is enough.
TEST(LeReaderTest, AReadPastTheEndFailsAndStaysFailed) {
  const uint8_t record[] = {0x10, 0x20, 0x30};
  struct Case {
    const char* what;
    // Each function returns true if the read succeeded or changed its output where that is
    // checked, so one EXPECT_FALSE covers both.
    bool (*read)(halvex::LeReader&);
  } cases[] = {
      {"32 bits of 3 bytes", [](halvex::LeReader& in) { uint32_t v = 7; return in.U32(&v) || v != 7; }},
      {"2 units of 3 bytes", [](halvex::LeReader& in) { std::u16string t = u"x"; return in.Utf16(2, &t) || t != u"x"; }},
      {"a huge unit count", [](halvex::LeReader& in) { std::u16string t; return in.Utf16(SIZE_MAX / 2 + 1, &t); }},
      {"skipping 4 of 3", [](halvex::LeReader& in) { return in.Skip(4); }},
      {"seeking past the end", [](halvex::LeReader& in) { return in.Seek(4); }},
  };
  // Each case gets a fresh reader, since a failure would carry over to the next.
  for (const Case& c : cases) {
    halvex::LeReader in(record, sizeof record);
    EXPECT_FALSE(c.read(in)) << c.what;
    EXPECT_FALSE(in.ok()) << c.what;
    uint8_t b = 0;
    EXPECT_FALSE(in.U8(&b)) << c.what << ": failed for good";
  }
  // A null buffer counts as size 0 whatever length is passed.
  halvex::LeReader none(nullptr, 10);
  uint8_t b = 0;
  EXPECT_FALSE(none.U8(&b)) << "no bytes";
}

TEST(LeWriterTest, WritesWhatTheReaderReadsAndRefusesToPassTheEnd) {
  std::vector<uint8_t> buffer(9, 0xEE);
  halvex::LeWriter out(buffer.data(), buffer.size());
  // This takes 1 + 2 + 4 = 7 of the 9 bytes, leaving two 0xEE bytes as markers.
  ASSERT_TRUE(out.U8(0xAB) && out.U16(0xBEEF) && out.Utf16(u"hi", 2));
  EXPECT_EQ(out.offset(), 7u);
  EXPECT_FALSE(out.U32(1)) << "4 bytes do not fit in the 2 left";
  EXPECT_EQ(buffer[7], 0xEE) << "nothing written past the failure";
  EXPECT_FALSE(out.U8(1)) << "failed for good";
  halvex::LeReader in(buffer.data(), buffer.size());
  uint8_t b = 0;
  uint16_t w = 0;
  std::u16string text;
  ASSERT_TRUE(in.U8(&b) && in.U16(&w) && in.Utf16(2, &text));
  EXPECT_EQ(b, 0xAB);
  EXPECT_EQ(w, 0xBEEF);
  EXPECT_EQ(text, u"hi");
}

}  // namespace
