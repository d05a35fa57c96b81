/*
 * Checks both conversion directions on characters of one to four UTF-8 bytes and on malformed
 * input.
 */
#include "../utf.h"

#include <gtest/gtest.h>

using halvex::Utf16ToUtf8;
using halvex::Utf8ToUtf16;

TEST(Utf, RoundTripsEveryPlane) {
  const std::string text = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80";  // A é 中 😀
  const std::u16string wide = Utf8ToUtf16(text);
  // Four characters give five units because U+1F600 needs a pair: less 0x10000 it is 0xF600, whose
  // upper bits 0x3D make D83D and lower bits 0x200 make DE00.
  ASSERT_EQ(wide.size(), 5u);
  EXPECT_EQ(wide[0], u'A');
  EXPECT_EQ(wide[1], 0x00E9);
  EXPECT_EQ(wide[2], 0x4E2D);
  EXPECT_EQ(wide[3], 0xD83D);
  EXPECT_EQ(wide[4], 0xDE00);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

TEST(Utf, MalformedInputBecomesReplacementCharacters) {
  struct Case { std::string in; std::u16string out; } cases[] = {
      {"\xC3", u"\uFFFD"},                // truncated sequence
      {"\x80x", u"\uFFFDx"},              // stray continuation byte
      {"\xC0\xAF", u"\uFFFD"},            // overlong encoding
      {"\xED\xA0\x80", u"\uFFFD"},        // encoded surrogate
      {"\xF4\x90\x80\x80", u"\uFFFD"},    // beyond U+10FFFF
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
  // A high surrogate with nothing after it is unpaired.
  EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
