/*
 * Checks the parsing of card lists and the matching of paths on literal strings, with no device or
 * files needed.
 */
#include <gtest/gtest.h>

#include "platform/storage/card_list.h"

using storage::CardRootIndex;
using storage::ParseCardList;

TEST(CardList, ParsesNamesAndDropsWhatCannotBeACard) {
  // Covers a CRLF ending, a blank line, padding, both separators and a last line without a
  // newline; \xC3\xA9 is UTF-8 for U+00E9.
  const auto cards = ParseCardList("Storage Card\r\n\n  SD Card 2 \nbad\\name\nsub/dir\n\xC3\xA9t\xC3\xA9");
  ASSERT_EQ(cards.size(), 3u);
  EXPECT_EQ(cards[0], u"Storage Card");
  EXPECT_EQ(cards[1], u"SD Card 2");
  EXPECT_EQ(cards[2], u"\u00e9t\u00e9");
  EXPECT_TRUE(ParseCardList("").empty());
}

TEST(CardList, OnlyACardsOwnRootEntryIsACard) {
  const std::vector<std::u16string> cards = {u"Storage Card", u"Card2"};
  // "Storage Card" fails for want of a leading backslash, and "\Card" because names must match
  // whole, not as a prefix of "Card2".
  struct Case {
    const char16_t* path;
    int index;
  } cases[] = {
      {u"\\Storage Card", 0}, {u"\\storage card\\", 0}, {u"D:\\Card2", 1}, {u"\\Storage Card\\x", -1},
      {u"\\My Documents", -1}, {u"\\", -1}, {u"Storage Card", -1}, {u"", -1}, {u"\\Card", -1},
  };
  for (const Case& c : cases) EXPECT_EQ(CardRootIndex(cards, c.path), c.index) << std::string(c.path, c.path + 1);
  EXPECT_TRUE(storage::IsRootEntryPath(u"D:\\Card2\\"));
  EXPECT_FALSE(storage::IsRootEntryPath(u"\\Storage Card\\x"));
  EXPECT_FALSE(storage::IsRootEntryPath(u"\\"));
  EXPECT_TRUE(storage::IsDeviceRootFolder(u"\\"));
  // The drive is dropped first, leaving "\".
  EXPECT_TRUE(storage::IsDeviceRootFolder(u"D:\\"));
  EXPECT_FALSE(storage::IsDeviceRootFolder(u"\\Storage Card\\"));
}
