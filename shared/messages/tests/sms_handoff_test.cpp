// The hand-off record: its byte layout and the decoder's refusals.
#include <gtest/gtest.h>

#include "shared/messages/sms_handoff.h"

namespace {

// Puts the value together byte by byte, lowest first, so the offset need not be aligned. The top
// byte is widened to uint32_t before the shift, because a byte of 0x80 or more would otherwise be
// shifted into the sign bit of an int.
uint32_t Le32At(const std::vector<uint8_t>& r, size_t offset) {
  return r[offset] | r[offset + 1] << 8 | r[offset + 2] << 16 | static_cast<uint32_t>(r[offset + 3]) << 24;
}

SmsHandOffTexts Sample() {
  SmsHandOffTexts t;
  t.address = u"+861391234567";  // 13 units: the next length is not 4-byte aligned
  t.name = u"Wang Wei";
  t.text = u"Hello \u4f60\u597d";
  // All eight bytes differ, so swapped halves or swapped bytes cannot pass unnoticed.
  t.delivery_time = 0x01D9A1B2C3D4E5F6ull;
  return t;
}

TEST(SmsHandOffLayout, FieldsSitAtTheirOffsetsWithOddLengths) {
  const SmsHandOffTexts t = Sample();
  const std::vector<uint8_t> r = EncodeSmsHandOff(t);
  // The 20 fixed bytes are three 4-byte lengths and the 8-byte time. The texts add 2 bytes a unit
  // and no terminators, which makes 20 + 58 = 78.
  ASSERT_EQ(r.size(), 20u + 2 * (13 + 8 + 8));
  EXPECT_EQ(Le32At(r, 0), 13u);
  EXPECT_EQ(r[4], '+');
  EXPECT_EQ(r[5], 0);
  EXPECT_EQ(Le32At(r, 30), 8u) << "L2 at 4 + 2*13";
  // The name starts at 34 and takes 16 bytes, so the third length sits at 50.
  EXPECT_EQ(Le32At(r, 30 + 4 + 16), 8u) << "L3";
  const size_t time = 12 + 2 * (13 + 8 + 8);
  EXPECT_EQ(r[time - 2], 0x7D);  // U+597D, low byte first
  EXPECT_EQ(r[time - 1], 0x59);
  EXPECT_EQ(Le32At(r, time), 0x01D9A1B2u) << "upper half first";
  EXPECT_EQ(Le32At(r, time + 4), 0xC3D4E5F6u);
}

TEST(SmsHandOffLayout, EmptyTextStillMakesARecord) {
  SmsHandOffTexts t = Sample();
  t.text.clear();
  const std::vector<uint8_t> r = EncodeSmsHandOff(t);
  ASSERT_EQ(r.size(), 20u + 2 * (13 + 8));
  SmsHandOffTexts back;
  ASSERT_TRUE(DecodeSmsHandOff(1, r.data(), r.size(), &back));
  EXPECT_EQ(back.text, u"");
  EXPECT_EQ(back.name, t.name);
}

TEST(SmsHandOffDecode, ReadsBackWhatWasWrittenFromAnUnalignedBuffer) {
  const SmsHandOffTexts t = Sample();
  const std::vector<uint8_t> r = EncodeSmsHandOff(t);
  // One spare byte in front moves the record off the start of the allocation, so its 4-byte fields
  // are read from shifted addresses.
  std::vector<uint8_t> shifted(r.size() + 1);
  std::copy(r.begin(), r.end(), shifted.begin() + 1);
  SmsHandOffTexts back;
  ASSERT_TRUE(DecodeSmsHandOff(1, shifted.data() + 1, r.size(), &back));
  EXPECT_EQ(back.address, t.address);
  EXPECT_EQ(back.name, t.name);
  EXPECT_EQ(back.text, t.text);
  EXPECT_EQ(back.delivery_time, t.delivery_time);
}

TEST(SmsHandOffDecode, RefusesWhatIsNotAWellFormedRecord) {
  const std::vector<uint8_t> good = EncodeSmsHandOff(Sample());
  // Overwrites one length in a copy of the good record, low byte first, and leaves the rest alone,
  // so that length is the one thing wrong.
  auto with_length = [&](size_t offset, uint32_t value) {
    std::vector<uint8_t> r = good;
    for (int i = 0; i < 4; ++i) r[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return r;
  };
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  // In the 78-byte sample the name starts at 34 and the text at 54. A name of 21 units would end
  // at 76 and leave 2 bytes for a 4-byte length; a text of 12 units would end at 78 and leave none
  // for the time.
  struct Case {
    const char* what;
    uintptr_t dw_data;
    std::vector<uint8_t> record;
    size_t size;
  } cases[] = {
      {"dwData 2", 2, good, good.size()},
      {"dwData 0", 0, good, good.size()},
      {"first length past cbData", 1, with_length(0, 0xFFFFFFFFu), good.size()},
      {"second length one unit too long", 1, with_length(30, 9 + 8 + 4), good.size()},
      {"third length past the time", 1, with_length(50, 8 + 4), good.size()},
      {"cbData cuts the time", 1, good, good.size() - 1},
      {"cbData cuts the text", 1, good, 40},
      {"cbData cuts a length", 1, good, 2},
      {"empty", 1, good, 0},
      {"bytes after the time", 1, longer, longer.size()},
  };
  for (const Case& c : cases) {
    SmsHandOffTexts out;
    // A marker that shows whether a refused record has changed the output.
    out.text = u"untouched";
    EXPECT_FALSE(DecodeSmsHandOff(c.dw_data, c.record.data(), c.size, &out)) << c.what;
    EXPECT_EQ(out.text, u"untouched") << c.what;
  }
  SmsHandOffTexts out;
  EXPECT_FALSE(DecodeSmsHandOff(1, nullptr, good.size(), &out)) << "null data";
}

TEST(SmsHandOffEncode, RefusesABufferOfTheWrongSize) {
  const char16_t text[] = u"abc";
  // Larger than each size passed below, so the stated size alone decides the result.
  uint8_t buffer[32] = {};
  EXPECT_EQ(SmsHandOffSize(0, 0, 3), 26u);
  EXPECT_FALSE(WriteSmsHandOff(nullptr, 0, nullptr, 0, text, 3, 0, buffer, 25));
  EXPECT_FALSE(WriteSmsHandOff(nullptr, 0, nullptr, 0, text, 3, 0, buffer, 27));
  EXPECT_TRUE(WriteSmsHandOff(nullptr, 0, nullptr, 0, text, 3, 0, buffer, 26));
  // 0x80000000 units are 2^32 bytes. The 0 cannot be mistaken for a real size, since even an empty
  // record takes 20.
  EXPECT_EQ(SmsHandOffSize(0x80000000u, 0, 0), 0u) << "a record must fit in 32 bits";
}

}  // namespace
