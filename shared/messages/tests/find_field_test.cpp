/*
 * Checks FindField with a table of single searches and with a loop over repeated fields, then
 * checks both ScrambleBytes overloads on all 256 byte values.
 */
#include "shared/messages/find_field.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/messages/scramble.h"

namespace {

using halvex::FindField;
using halvex::FoundField;

// One search and its expected outcome. value and end_position count only in rows where found is
// true.
struct FindCase {
  const char* name;
  std::u16string text;
  std::u16string start_key;
  std::u16string end_key;
  size_t start;
  bool found;
  std::u16string value;
  size_t end_position;
};

TEST(FindField, Cases) {
  // Positions count from 0. In the first row "Command: " takes 0 to 8, "11" takes 9 and 10 and the
  // line end 11 and 12, hence 12. In the row with start key "A:\r" that key has already used up
  // the "\r", so only "\n" is left and the end key is not found.
  const FindCase cases[] = {
      {"plain", u"Command: 11\r\nUID: 5\r\n", u"Command: ", u"\r\n", 0, true, u"11", 12},
      {"second field", u"Command: 11\r\nUID: 5\r\n", u"UID: ", u"\r\n", 0, true, u"5", 20},
      {"empty value", u"UID: \r\n", u"UID: ", u"\r\n", 0, true, u"", 6},
      {"value at the very end", u"A: x\r\n", u"A: ", u"\r\n", 0, true, u"x", 5},
      {"first occurrence counts", u"A: 1\r\nA: 2\r\n", u"A: ", u"\r\n", 0, true, u"1", 5},
      {"start skips the first", u"A: 1\r\nA: 2\r\n", u"A: ", u"\r\n", 6, true, u"2", 11},
      {"start inside a key misses it", u"A: 1\r\n", u"A: ", u"\r\n", 1, false, u"", 0},
      {"start at the length", u"A: 1\r\n", u"A: ", u"\r\n", 6, false, u"", 0},
      {"start past the length", u"A: 1\r\n", u"A: ", u"\r\n", 100, false, u"", 0},
      {"empty text", u"", u"A: ", u"\r\n", 0, false, u"", 0},
      {"no start key", u"B: 1\r\n", u"A: ", u"\r\n", 0, false, u"", 0},
      {"no end key", u"A: 1", u"A: ", u"\r\n", 0, false, u"", 0},
      {"end key only before the start key", u"\r\nA: 1", u"A: ", u"\r\n", 0, false, u"", 0},
      {"end key not inside the start key", u"A:\r\n", u"A:\r", u"\r\n", 0, false, u"", 0},
      {"empty end key never matches", u"A: 1\r\n", u"A: ", u"", 0, false, u"", 0},
      {"key is case-sensitive", u"uid: 5\r\n", u"UID: ", u"\r\n", 0, false, u"", 0},
      {"multi-line end key", u"P: a\r\nb\r\nSEP\r\n", u"P: ", u"SEP\r\n", 0, true, u"a\r\nb\r\n", 13},
  };
  for (const FindCase& c : cases) {
    FoundField found;
    // Values that no row expects, so a failed search that writes to found is noticed.
    found.value = u"untouched";
    found.end_position = 777;
    EXPECT_EQ(FindField(c.text, c.start_key, c.end_key, c.start, &found), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(found.value, c.value) << c.name;
      EXPECT_EQ(found.end_position, c.end_position) << c.name;
      // Steps back from the last character of the end key to its first, 12 + 1 - 2 = 11 in the
      // first row, and checks that the end key really stands there.
      EXPECT_EQ(c.text.substr(found.end_position + 1 - c.end_key.size(), c.end_key.size()), c.end_key) << c.name;
    } else {
      EXPECT_EQ(found.value, u"untouched") << c.name;
      EXPECT_EQ(found.end_position, 777u) << c.name;
    }
  }
}

TEST(FindField, ContinuingAfterTheEndPositionVisitsEveryField) {
  const std::u16string text = u"F: a\r\nX: 0\r\nF: b\r\nF: \r\nF: c";
  std::u16string seen;
  size_t position = 0;
  FoundField found;
  // The searches start at 0, 6, 18 and 23. The one from 6 passes over the "X: " line, and the one
  // from 23 finds a key but no end key, which ends the loop.
  while (FindField(text, u"F: ", u"\r\n", position, &found)) {
    seen += u"[" + std::u16string(found.value) + u"]";
    position = found.end_position + 1;
  }
  EXPECT_EQ(seen, u"[a][b][]");  // the last has no line end
}

TEST(ScrambleBytes, TwiceGivesTheBytesBackAndOnceChangesEveryByte) {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
  const std::string original = bytes;
  halvex::ScrambleBytes(&bytes, 0x5A);
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The casts to uint8_t matter where char is signed: bytes from 0x80 up would otherwise be
    // compared as negative numbers.
    EXPECT_EQ(static_cast<uint8_t>(bytes[i]), static_cast<uint8_t>(original[i]) ^ 0x5A) << i;
  }
  // Undone through the pointer overload, so the two overloads must agree with each other.
  halvex::ScrambleBytes(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), 0x5A);
  EXPECT_EQ(bytes, original);
}

}  // namespace
