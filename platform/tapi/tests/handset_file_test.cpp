#include <gtest/gtest.h>

#include "platform/tapi/handset_file.h"

namespace handset {
namespace {

TEST(ParseHandsetFile, SectionsInOrderWithTrimmedValuesAndCaseFreeNames) {
  const auto sections = ParseHandsetFile(
      "\xEF\xBB\xBF; made by tools/device\r\n"
      "Loose=before any section\r\n"
      "[Line]\r\n"
      "Name = Cellular Line \r\n"
      "# a comment\r\n"
      "SubscriberNumber=\r\n"
      "[sms]\n"
      "ServiceCenter=+8613800100500\n"
      "no equals sign\n"
      "=no key\n"
      "[LINE]\n"
      "name=Second=Line\n");
  ASSERT_EQ(sections.size(), 4u);
  EXPECT_EQ(*sections[0].Find("loose"), "before any section");
  const auto lines = SectionsNamed(sections, "line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(*lines[0]->Find("NAME"), "Cellular Line");
  ASSERT_NE(lines[0]->Find("SubscriberNumber"), nullptr);
  EXPECT_EQ(*lines[0]->Find("SubscriberNumber"), "");
  EXPECT_EQ(lines[0]->Find("Model"), nullptr);
  EXPECT_EQ(*lines[1]->Find("Name"), "Second=Line");
  const auto sms = SectionsNamed(sections, "SMS");
  ASSERT_EQ(sms.size(), 1u);
  EXPECT_EQ(sms[0]->values.size(), 1u);
}

TEST(ParseHandsetFile, EmptyAndBrokenTextGiveNoValues) {
  for (const char* text : {"", "[", "]", "[]\n", "\n\n", "[Line"}) {
    const auto sections = ParseHandsetFile(text);
    size_t values = 0;
    for (const auto& s : sections) values += s.values.size();
    EXPECT_EQ(values, 0u) << text;
  }
}

}  // namespace
}  // namespace handset
