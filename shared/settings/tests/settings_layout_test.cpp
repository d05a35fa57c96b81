/*
 * Checks the option tables, word fields, schedule times and connection records against literal
 * codes, bytes and offsets, so that a change of the stored format shows up as a failure.
 * Everything runs on memory buffers and no file is opened. The connection tests build their
 * records with MakeEntry, whose fully initialized entries can be compared byte for byte.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "shared/settings/settings_layout.h"

TEST(OptionLists, MapIndicesToCodesAndOutOfRangeToTheFirstChoice) {
  struct Case {
    const OptionList* list;
    std::vector<uint32_t> codes;
  } cases[] = {
      {&kScanFileTypesOptions, {200, 201}},
      {&kHandlingOptions, {400, 401}},
      {&kMonitorFileTypesOptions, {600, 601}},
      {&kUpdateScheduleOptions, {502, 503, 504}},
      {&kScanScheduleOptions, {500, 502, 503, 504}},
      {&kArchivesOptions, {300, 301}},
      {&kLogSizeOptions, {50, 100, 200}},
  };
  for (const Case& c : cases) {
    // The loop below stops at the expected number of codes, so an extra entry in the list would be
    // noticed only here.
    ASSERT_EQ(c.list->count, c.codes.size());
    for (uint32_t i = 0; i < c.codes.size(); ++i) EXPECT_EQ(c.list->Code(i), c.codes[i]) << "index " << i;
    // The first index past the end, the largest value a four-bit field can hold, and the largest
    // uint32_t.
    for (uint32_t bad : {static_cast<uint32_t>(c.codes.size()), 15u, 0xFFFFFFFFu}) {
      EXPECT_EQ(c.list->Code(bad), c.codes[0]);
      EXPECT_EQ(c.list->Normalize(bad), 0u);
    }
  }
  EXPECT_EQ(ScheduleCodeDays(502), 7u);
  EXPECT_EQ(ScheduleCodeDays(503), 10u);
  EXPECT_EQ(ScheduleCodeDays(504), 15u);
  EXPECT_EQ(ScheduleCodeDays(500), 0u);
}

TEST(WordField, ReplacesOnlyItsOwnBits) {
  // The field covers bits 12 and 13, mask 0x3000, so clearing it in 0xFFFF leaves 0xCFFF.
  EXPECT_EQ(kLogSizeField.Set(0xFFFF, 0), 0xCFFF);
  // 7 shifted by 12 is 0x7000; the mask drops bit 14, which belongs to the scan handling.
  EXPECT_EQ(kLogSizeField.Set(0x0000, 7), 0x3000) << "a value wider than the field is cut to it";
  // Get returns the raw 5 although the list has only two choices; bringing it into range is left
  // to Normalize.
  EXPECT_EQ(kHandlingField.Get(0x0A50), 5u);
  EXPECT_EQ(kScanHandlingField.Get(0x8000), 2u);
  EXPECT_EQ(kStartAtPowerOnField.Set(0x7FFF, 1), 0xFFFF);
}

TEST(ScheduleTimeLayout, FiveLittleEndianWordsMinuteFirst) {
  ScheduleTime t;
  // Impossible minutes and hours are used so that their four bytes all differ and a swap of bytes
  // or fields shows. The codec does no range check and carries them unchanged.
  t.minute = 0x0102;
  t.hour = 0x0304;
  t.day = 0x0506;
  t.month = 0x0708;
  t.year = 0x07D8;
  uint8_t bytes[kScheduleTimeSize];
  EncodeScheduleTime(t, bytes);
  const uint8_t expected[] = {0x02, 0x01, 0x04, 0x03, 0x06, 0x05, 0x08, 0x07, 0xD8, 0x07};
  EXPECT_EQ(std::memcmp(bytes, expected, sizeof expected), 0);
  const ScheduleTime back = DecodeScheduleTime(bytes);
  EXPECT_EQ(back.minute, t.minute);
  EXPECT_EQ(back.year, 2008);
  t.year = 1900;
  EXPECT_FALSE(ScheduleYearIsSet(t));
  t.year = 1901;
  EXPECT_TRUE(ScheduleYearIsSet(t));
}

namespace {

ConnectionEntry MakeEntry(const char16_t* name, const char16_t* kind, const char16_t* proxy, uint8_t guid_seed) {
  ConnectionEntry e;
  // Gives every byte a defined value, which the memcmp over the whole entry relies on.
  std::memset(&e, 0, sizeof e);
  CopyConnectionText(e.name, kConnectionNameUnits, name);
  CopyConnectionText(e.kind, kConnectionKindUnits, kind);
  CopyConnectionText(e.proxy, kConnectionProxyUnits, proxy);
  // Consecutive bytes make a shifted GUID visible: seed 0x40 gives 0x40 to 0x4F.
  for (size_t i = 0; i < kConnectionGuidSize; ++i) e.destination[i] = static_cast<uint8_t>(guid_seed + i);
  return e;
}

}  // namespace

TEST(ConnectionEntryLayout, FieldsAtTheirOffsets) {
  const ConnectionEntry e = MakeEntry(u"GPRS WAP", u"CMWAP", u"10.0.0.172:80", 0x40);
  uint8_t bytes[kConnectionEntrySize];
  // A filler other than zero, so that the checks for 0 fail if the encoder leaves a byte
  // unwritten.
  std::memset(bytes, 0xEE, sizeof bytes);
  EncodeConnectionEntry(e, bytes);
  EXPECT_EQ(bytes[0], 'G');
  EXPECT_EQ(bytes[1], 0);
  EXPECT_EQ(bytes[16], 0) << "NUL after the 8-unit name";
  EXPECT_EQ(bytes[255], 0) << "the name field is zero-filled to its end";
  EXPECT_EQ(bytes[256], 'C');
  // Two bytes per unit: unit 4 of "CMWAP" lies 8 bytes into the field.
  EXPECT_EQ(bytes[256 + 8], 'P');
  EXPECT_EQ(bytes[320], '1');
  // Unit 12, the last character of the 13-unit proxy text.
  EXPECT_EQ(bytes[320 + 2 * 12], '0');
  EXPECT_EQ(bytes[448], 0x40);
  EXPECT_EQ(bytes[463], 0x4F);

  ConnectionEntry back;
  DecodeConnectionEntry(bytes, &back);
  EXPECT_EQ(std::memcmp(&back, &e, sizeof e), 0);
}

TEST(ConnectionEntryLayout, DecodingTerminatesFieldsThatFillTheirWholeSpace) {
  uint8_t bytes[kConnectionEntrySize];
  // Every unit reads as 0x4141 and the record holds no NUL, so the terminators checked below must
  // come from the decoder.
  std::memset(bytes, 'A', sizeof bytes);
  ConnectionEntry e;
  DecodeConnectionEntry(bytes, &e);
  EXPECT_EQ(e.name[kConnectionNameUnits - 2], 0x4141);
  EXPECT_EQ(e.name[kConnectionNameUnits - 1], 0);
  EXPECT_EQ(e.kind[kConnectionKindUnits - 1], 0);
  EXPECT_EQ(e.proxy[kConnectionProxyUnits - 1], 0);
  EXPECT_EQ(e.destination[0], 'A');
}

TEST(ConnectionEntryLayout, CopyCutsLongTextsAndTerminates) {
  // Filled with non-zero units, so the NUL after "abc" has to be written by the copy.
  char16_t field[4] = {u'x', u'x', u'x', u'x'};
  CopyConnectionText(field, 4, u"abcdef");
  EXPECT_EQ(std::u16string(field), u"abc");
  CopyConnectionText(field, 4, u"");
  EXPECT_EQ(field[0], 0);
  EXPECT_EQ(field[3], 0);
}

TEST(StoredConnection, MatchesOnGuidAndExactName) {
  // Entries 1 and 2 share GUID and name and differ only in kind and proxy, so a lookup that
  // matches both must return 1, the first of them.
  const ConnectionEntry list[] = {
      MakeEntry(u"GPRS Internet", u"CMNET", u"", 1),
      MakeEntry(u"GPRS WAP", u"CMWAP", u"10.0.0.172:80", 2),
      MakeEntry(u"GPRS WAP", u"", u"other:1", 2),
  };
  struct Case {
    ConnectionEntry stored;
    int index;
  } cases[] = {
      {MakeEntry(u"GPRS WAP", u"stale", u"stale", 2), 1},  // kind and proxy do not count
      {MakeEntry(u"GPRS Internet", u"", u"", 1), 0},
      {MakeEntry(u"gprs wap", u"", u"", 2), -1},        // case-sensitive
      {MakeEntry(u"GPRS WAP", u"", u"", 1), -1},        // same name, other network
      {MakeEntry(u"GPRS WAP renamed", u"", u"", 2), -1},  // same network, renamed
  };
  for (const Case& c : cases) EXPECT_EQ(FindStoredConnection(list, 3, c.stored), c.index);
  // The entry searched for is at index 0, yet a count of 0 must keep it from being found.
  EXPECT_EQ(FindStoredConnection(list, 0, list[0]), -1);
}
