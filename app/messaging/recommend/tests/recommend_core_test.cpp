// The recommendation's rows, ticks and message text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/messaging/recommend/contact_entry.h"
#include "app/messaging/recommend/contact_selection.h"
#include "app/messaging/recommend/recommendation_text.h"

namespace {

// Spelled out in full instead of using kRecommendationHost, so that a change to the sentence or
// the host shows up as a failure.
constexpr char16_t kPrefix[] = u"Halvex Mobile Anti-Virus World Leading Security Service!http://hvx.mobi";

// Fills every unit, the last included, so neither array has a terminating null. It can be read as
// a string only after MakeContactEntry has written to it, and the 7 shows whether selected is
// really reset to 0.
ContactEntry Sentinel() {
  ContactEntry entry;
  for (char16_t& unit : entry.name) unit = u'#';
  for (char16_t& unit : entry.number) unit = u'#';
  entry.selected = 7;
  return entry;
}

TEST(ContactEntryTest, NamesAndNumbersAsTheRowHoldsThem) {
  struct Case {
    std::u16string first, last, mobile;
    bool listed;
    std::u16string name, number;
  } cases[] = {
      {u"Ann", u"Lee", u"13800000001", true, u"AnnLee", u"13800000001"},
      {u"Bob", u"", u"+8613800000002", true, u"Bob", u"+8613800000002"},
      {u"", u"Chen", u"139 0000 0003", true, u"Chen", u"139 0000 0003"},
      {u"Nobody", u"", u"", false, u"", u""},
      {std::u16string(47, u'a'), u"", u"1", true, std::u16string(47, u'a'), u"1"},
      {std::u16string(48, u'b'), u"", u"1", true, std::u16string(47, u'b'), u"1"},
      {std::u16string(40, u'c'), std::u16string(20, u'd'), u"1",
       true, std::u16string(40, u'c') + std::u16string(7, u'd'), u"1"},
      {u"Max", u"", std::u16string(31, u'5'), true, u"Max", std::u16string(31, u'5')},
      {u"Long", u"", std::u16string(32, u'5'), false, u"", u""},
  };
  // The length cases sit on both sides of the limits. A name is cut to 47 units, so 40 of 'c' and
  // 20 of 'd' leave 40 + 7. A number is not cut: 31 digits are listed, while 32 reject the
  // contact.
  for (const Case& c : cases) {
    ContactEntry entry = Sentinel();
    const std::string label = "contact with name of " + std::to_string(c.first.size() + c.last.size()) +
                              " units and number of " + std::to_string(c.mobile.size());
    ASSERT_EQ(MakeContactEntry(c.first, c.last, c.mobile, &entry), c.listed) << label;
    if (!c.listed) {
      // Only one unit is compared, since an untouched sentinel has no end at which a string could
      // stop.
      EXPECT_EQ(entry.name[0], u'#') << label << ": nothing written";
      continue;
    }
    EXPECT_EQ(std::u16string(entry.name), c.name) << label;
    EXPECT_EQ(std::u16string(entry.number), c.number) << label;
    EXPECT_EQ(entry.selected, 0u) << label;
  }
}

// The numbers differ only in their last digit and repeat every ten rows, so rows 10 and 60 share
// one. Tests must tell rows apart by index or address.
std::vector<ContactEntry> Rows(size_t count) {
  std::vector<ContactEntry> rows(count);
  for (size_t i = 0; i < count; ++i)
    EXPECT_TRUE(MakeContactEntry(u"Friend", u"", std::u16string(u"1380000") + static_cast<char16_t>(u'0' + i % 10),
                                 &rows[i]));
  return rows;
}

TEST(ContactSelectionTest, TicksAndUnticksKeepingTheCount) {
  std::vector<ContactEntry> rows = Rows(3);
  uint32_t chosen = 0;
  EXPECT_EQ(ToggleContact(&rows, 1, &chosen), ToggleOutcome::kTicked);
  EXPECT_EQ(ToggleContact(&rows, 2, &chosen), ToggleOutcome::kTicked);
  EXPECT_EQ(chosen, 2u);
  EXPECT_EQ(rows[1].selected, 1u);
  EXPECT_EQ(ToggleContact(&rows, 1, &chosen), ToggleOutcome::kUnticked);
  EXPECT_EQ(rows[1].selected, 0u);
  EXPECT_EQ(chosen, 1u);
  // With three rows, index 3 is the first one past the end; the count must not move.
  EXPECT_EQ(ToggleContact(&rows, 3, &chosen), ToggleOutcome::kNoSuchRow);
  EXPECT_EQ(chosen, 1u);
  const auto picked = ChosenContacts(rows);
  ASSERT_EQ(picked.size(), 1u);
  // The result points into rows instead of holding copies, hence the comparison of addresses. Rows
  // must outlive it and must not be resized meanwhile.
  EXPECT_EQ(picked[0], &rows[2]);
}

TEST(ContactSelectionTest, TheSixtyFirstTickChangesNothingUntilOneIsUnticked) {
  std::vector<ContactEntry> rows = Rows(70);
  uint32_t chosen = 0;
  for (uint32_t row = 0; row < 60; ++row) ASSERT_EQ(ToggleContact(&rows, row, &chosen), ToggleOutcome::kTicked);
  EXPECT_EQ(chosen, 60u);
  // Index 60 is the 61st row. The refusal must leave both the row's mark and the count as they
  // were.
  EXPECT_EQ(ToggleContact(&rows, 60, &chosen), ToggleOutcome::kLimitReached);
  EXPECT_EQ(rows[60].selected, 0u);
  EXPECT_EQ(chosen, 60u);
  EXPECT_EQ(ToggleContact(&rows, 10, &chosen), ToggleOutcome::kUnticked);
  EXPECT_EQ(ToggleContact(&rows, 60, &chosen), ToggleOutcome::kTicked);
  EXPECT_EQ(chosen, 60u);
  EXPECT_EQ(ChosenContacts(rows).size(), 60u);
  // Rows 0 to 59 without row 10, plus row 60, make 60 again, and row 60 comes last.
  EXPECT_EQ(ChosenContacts(rows).back(), &rows[60]);
}

TEST(RecommendationTextTest, TheLinkCarriesTheClientIdAndTheNumber) {
  struct Case {
    std::u16string client_id, number, link_end;
  } cases[] = {
      {u"0", u"13800000001", u"/k?u=0&m=13800000001&l=en_US"},
      {u"", u"13800000001", u"/k?u=0&m=13800000001&l=en_US"},
      {u"A7x-41", u"+8613800000002", u"/k?u=A7x-41&m=+8613800000002&l=en_US"},
      {u"9", u"139 0000#3&x=1", u"/k?u=9&m=139%200000%233%26x%3D1&l=en_US"},
      {u"id\u00e9", u"1", u"/k?u=id%C3%A9&m=1&l=en_US"},
  };
  // In the fourth case the blank, '#', '&' and '=' become %20, %23, %26 and %3D; a bare "&x=1"
  // would otherwise read as a further parameter. In the last one, U+00E9 is two UTF-8 bytes and so
  // gives two escapes.
  for (const Case& c : cases)
    EXPECT_EQ(RecommendationText(c.client_id, c.number), std::u16string(kPrefix) + c.link_end);
}

}  // namespace
