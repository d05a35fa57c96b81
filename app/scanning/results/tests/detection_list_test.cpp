/*
 * Checks how a detection list grows, cuts its texts and ties rows to cabinets. Each test fills a
 * fresh list through Add, changes rows by the index Add returned, and reads the result back
 * through the accessors. Call order matters in the cabinet test: a cabinet is opened on its first
 * row, then its infected members are counted as their rows are added.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/scanning/results/detection_list.h"

namespace {

// Writes n as two decimal digits, so 7 gives "07" and 10 gives "10"; n has to stay within 0 to 99.
std::u16string Numbered(const char16_t* base, int n) {
  std::u16string text(base);
  text += static_cast<char16_t>(u'0' + n / 10);
  text += static_cast<char16_t>(u'0' + n % 10);
  return text;
}

TEST(DetectionList, GrowsByTenKeepingEveryRow) {
  DetectionList list;
  EXPECT_EQ(list.room(), 10u);
  // The eleventh Add takes room() from 10 to 20. Rows written before it show whether texts and
  // statuses survive the growth.
  for (int i = 0; i < 11; ++i) {
    const uint32_t row = list.Add(Numbered(u"Virus.", i), Numbered(u"\\My Documents\\file", i));
    if (i % 2) list.SetStatus(row, kDetectionTextMessage);
  }
  EXPECT_EQ(list.count(), 11u);
  EXPECT_EQ(list.room(), 20u);
  for (uint32_t i = 0; i < 11; ++i) {
    EXPECT_EQ(std::u16string(list.name(i)), Numbered(u"Virus.", static_cast<int>(i)));
    EXPECT_EQ(std::u16string(list.item(i)), Numbered(u"\\My Documents\\file", static_cast<int>(i)));
    EXPECT_EQ(list.status(i), i % 2 ? kDetectionTextMessage : kDetectionFile);
  }
  EXPECT_EQ(list.name(11), nullptr);
  // Row 15 is past the 11 rows in use but inside the room of 20.
  EXPECT_EQ(list.status(15), kDetectionFile) << "empty slots read as files";
  list.Reset();
  EXPECT_EQ(list.count(), 0u);
  EXPECT_EQ(list.room(), 10u);
}

TEST(DetectionList, CutsLongTextsAndTracksTheLongestItem) {
  DetectionList list;
  list.Add(std::u16string(100, u'n'), std::u16string(300, u'i'));
  list.Add(u"short", u"\\a");
  EXPECT_EQ(std::u16string(list.name(0)).size(), 63u);
  EXPECT_EQ(std::u16string(list.item(0)).size(), 255u);
  EXPECT_EQ(list.longest_item(), 255u);
  list.SetOutcome(1, u"Deleted");
  EXPECT_EQ(std::u16string(list.item(1)), u"Deleted");
  EXPECT_EQ(std::u16string(list.path(1)), u"\\a") << "the outcome never replaces what was found";
}

TEST(DetectionList, CabinetRowsMapToTheirCabinet) {
  DetectionList list;
  list.Add(u"Worm.A", u"\\plain.exe");
  const uint32_t first = list.Add(u"Worm.B", u"\\a.cab");
  const uint32_t a = list.BeginCabinet(first, 3);
  list.CountInfectedMember(a);
  list.Add(u"Worm.C", u"\\a.cab");
  list.CountInfectedMember(a);
  list.FinishCabinet(a, {{100, 0, 0, 0}, {200, 100, 1, 0}, {50, 300, 1, 0}});
  const uint32_t b_row = list.Add(u"Worm.D", u"\\b.cab");
  list.CountInfectedMember(list.BeginCabinet(b_row, 1));
  // Row 0 is a plain file, rows 1 and 2 are the two members counted for cabinet 0, row 3 belongs
  // to cabinet 1, and row 4 was never added.
  const int expected[] = {-1, 0, 0, 1, -1};
  for (uint32_t row = 0; row < 5; ++row) EXPECT_EQ(list.CabinetOfRow(row), expected[row]) << row;
  // Twelve more cabinets on top of two make 14, enough to pass ten and grow the room to 20.
  for (int i = 0; i < 12; ++i) list.BeginCabinet(10 + i, 1);
  EXPECT_EQ(list.cabinet_count(), 14u);
  EXPECT_EQ(list.cabinet_room(), 20u);
  EXPECT_EQ(list.cabinet(0)->members, 3u);
  EXPECT_EQ(list.cabinet(0)->infected_members, 2u);
  ASSERT_EQ(list.cabinet(0)->table.size(), 3u);
  EXPECT_EQ(list.cabinet(0)->table[1].startPosition, 100u);
  EXPECT_EQ(list.cabinet(14), nullptr);
}

}  // namespace
