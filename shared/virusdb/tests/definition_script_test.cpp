/*
 * Scripts written out by hand or made by FormatScript are read back through
 * CDefinitionScriptReader, and the scrambling and number parsing beneath it are checked on their
 * own. ReadAll drains a reader into a vector, so a test can compare the count a script announces
 * with the records that really came out. The announced count is an upper limit, and the first
 * record that lacks a part ends the reading even when more were announced.
 */
#include "shared/virusdb/definition_script.h"

#include <gtest/gtest.h>

#include <vector>

#include "virusdb_fixture.h"

namespace {

using virusdb::CDefinitionScriptReader;
using virusdb::DefinitionRecord;

// The count is taken before the first Next, so it is what the script announces, not the number of
// records read.
std::vector<DefinitionRecord> ReadAll(const std::u16string& text, uint32_t* count = nullptr) {
  CDefinitionScriptReader reader(text);
  if (count) *count = reader.count();
  std::vector<DefinitionRecord> out;
  DefinitionRecord r;
  while (reader.Next(&r)) out.push_back(r);
  return out;
}

TEST(DefinitionScript, ScrambleTouchesOnlyLowBytesAndRoundTrips) {
  // The last two units lie outside ASCII, so both bytes of a unit are nonzero there. U+20AC ends
  // the text as the bytes 0xAC and 0x20, and only 0xAC is scrambled, so the final byte must still
  // be 0x20.
  const std::u16string text = u"<Count>1</Count>\x0416\x20AC";
  const std::string bytes = virusdb::ScrambleScript(text, 0x5A);
  ASSERT_EQ(bytes.size(), text.size() * 2);
  EXPECT_EQ(static_cast<uint8_t>(bytes[0]), '<' ^ 0x5A);
  EXPECT_EQ(static_cast<uint8_t>(bytes[1]), 0);
  EXPECT_EQ(static_cast<uint8_t>(bytes[bytes.size() - 1]), 0x20);
  EXPECT_EQ(virusdb::UnscrambleScript(bytes, 0x5A), text);
  EXPECT_EQ(virusdb::UnscrambleScript(bytes + "x", 0x5A), text);  // odd byte dropped
  EXPECT_NE(virusdb::UnscrambleScript(bytes, 0x5B), text);
}

TEST(DefinitionScript, WrittenRecordsReadBackExactly) {
  // The third description holds other tags of the format, which must come back as plain text
  // because only </D> ends a description. The fourth is empty and still counts as a record.
  const std::vector<DefinitionRecord> records = {
      {0x12345678, 0xABCD, u"Trojan.Sample A"},
      {0x00000001, 0x0000, u"  spaces kept  "},
      {0xFFFFFFFF, 0xFFFF, u"\x0412\x0438\x0440\x0443\x0441 <F> & </S>"},
      {0x0000ABCD, 0x0102, u""},
  };
  std::u16string text;
  ASSERT_TRUE(virusdb::FormatScript(records, &text));
  uint32_t count = 0;
  const auto back = ReadAll(text, &count);
  EXPECT_EQ(count, records.size());
  ASSERT_EQ(back.size(), records.size());
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(back[i].key, records[i].key) << i;
    EXPECT_EQ(back[i].check, records[i].check) << i;
    EXPECT_TRUE(back[i].description == records[i].description) << i;
  }
}

TEST(DefinitionScript, WriterRefusesDescriptionsNoReaderCouldEnd) {
  std::u16string text;
  EXPECT_FALSE(virusdb::FormatScript({{1, 2, u"bad</D>name"}}, &text));
  EXPECT_FALSE(virusdb::FormatScript({{1, 2, u"two\nlines"}}, &text));
}

TEST(DefinitionScript, CountLimitsTheRecordsRead) {
  // Text before <Count> and the line break after it are skipped. The third record is complete, yet
  // must not be returned because the count is 2.
  const std::u16string text =
      u"noise<Count>2</Count>\r\n<F>1</F><S>2</S><D>one</D><F>3</F><S>4</S><D>two</D><F>5</F><S>6</S><D>three</D>";
  const auto records = ReadAll(text);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_TRUE(records[1].description == u"two");
}

TEST(DefinitionScript, StopsAtTheFirstIncompleteRecord) {
  const struct {
    const char16_t* text;
    size_t records;
  } cases[] = {
      {u"<Count>5</Count><F>1</F><S>2</S><D>a</D>", 1},              // count above the records
      {u"<Count>3</Count><F>1</F><S>2</S><D>a</D><F>3</F><S>4</S><D>b", 1},  // last </D> missing
      {u"<Count>3</Count><F>1</F><S>2</S><D>a</D><F>3</F><D>b</D>", 1},      // <S> missing
      {u"<Count>2</Count><F>1</F><S>2</S><D>a</D><F>", 1},
      {u"<Count>4294967295</Count><F>1</F><S>2</S><D>a</D>", 1},
      {u"<Count></Count><F>1</F><S>2</S><D>a</D>", 0},
      {u"<Count>-1</Count><F>1</F><S>2</S><D>a</D>", 0},
      {u"<F>1</F><S>2</S><D>a</D>", 0},                                // no count
      {u"</Count>1<Count><F>1</F><S>2</S><D>a</D>", 0},                // tags reversed
      {u"", 0},
  };
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
    EXPECT_EQ(ReadAll(cases[i].text).size(), cases[i].records) << "case " << i;
}

TEST(DefinitionScript, NumbersConvertLikeWcstoul) {
  // Leading white space, a sign and, in base 16, a 0x prefix are accepted, and parsing stops at
  // the first character that is no digit: 12G4 gives 0x12, and 0xZ gives the 0 before the x.
  // Values too large for 32 bits become 0xFFFFFFFF, while -1 wraps round to the same value.
  const struct {
    const char16_t* text;
    int base;
    uint32_t value;
  } cases[] = {
      {u"  1A2b", 16, 0x1A2B},   {u"0x10", 16, 0x10},       {u"0X1f", 16, 0x1F},     {u"0xZ", 16, 0},
      {u"12G4", 16, 0x12},       {u"\t\r\n 42 ", 10, 42},    {u"42abc", 10, 42},      {u"", 10, 0},
      {u"x", 16, 0},             {u"+7", 10, 7},            {u"123456789", 16, 0xFFFFFFFF},
      {u"FFFFFFFF", 16, 0xFFFFFFFF}, {u"4294967296", 10, 0xFFFFFFFF}, {u"-1", 16, 0xFFFFFFFF},
  };
  for (const auto& c : cases)
    EXPECT_EQ(virusdb::ParseUnsigned(c.text, c.base), c.value)
        << "base " << c.base << " case with value " << std::hex << c.value;
}

TEST(DefinitionScript, CheckValueKeepsLowSixteenBits) {
  // Both numbers are hexadecimal even without 0x, so 12345 is 0x12345 and keeps 0x2345 as the
  // check value.
  const auto records = ReadAll(u"<Count>1</Count><F>0xDEADBEEF</F><S>12345</S><D>x</D>");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].key, 0xDEADBEEFu);
  EXPECT_EQ(records[0].check, 0x2345);
}

}  // namespace
