/*
 * Checks parsing, encoding, path building and reading from disk for the information lists. Parsing
 * runs over a table of file texts turned into bytes in memory, while the disk cases work in a
 * temporary folder laid out like a program folder. The encoder is both tested and used to make
 * file contents, so a break in it can show up in the disk cases too. The check of installed
 * samples is built only when their folder is defined at compile time.
 */
#include "app/shell/info_list/info_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/service_settings/portable_file.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace {

using halvex::InfoList;
using halvex::InfoListKind;
using Items = std::vector<std::u16string>;

// The UTF-16LE bytes of text, without a byte-order mark.
std::string Bytes(std::u16string_view text) {
  // Encodes the text as it stands, so the table can hold broken elements and false counts that
  // EncodeInfoList does not produce.
  std::string bytes;
  for (char16_t unit : text) {
    bytes.push_back(static_cast<char>(unit & 0xFF));
    bytes.push_back(static_cast<char>(unit >> 8));
  }
  return bytes;
}

std::u16string Repeat(char16_t unit, size_t n) { return std::u16string(n, unit); }

// One row: file is the text before encoding, items is the expected result, and what names the row
// in a failure message.
struct ParseCase {
  const char* what;
  std::u16string file;
  Items items;
};

// The length rows sit on both sides of the slot limit. 126 units and a pair make 128, and a cut at
// 127 would keep only the pair's first half, so 126 remain; 125 units and a pair make exactly 127
// and stay whole.
TEST(InfoList, ParsesWhatTheFileHoldsWhateverItClaims) {
  const std::u16string pair = u"\xD83D\xDE00";  // one character, two units
  const std::vector<ParseCase> cases = {
      {"two items", u"<Count>2</Count><Item>A</Item><Item>B</Item>", {u"A", u"B"}},
      {"count 0", u"<Count>0</Count><Item>A</Item>", {}},
      {"text outside the elements", u"\xFEFFlist\r\n<Count>1</Count>\r\nx<Item>A</Item>y", {u"A"}},
      {"count larger than the items", u"<Count>5</Count><Item>A</Item><Item>B</Item>", {u"A", u"B"}},
      {"count smaller than the items", u"<Count>1</Count><Item>A</Item><Item>B</Item>", {u"A"}},
      {"count far beyond any file", u"<Count>99999999999999999999999</Count><Item>A</Item>", {u"A"}},
      {"count with blanks", u"<Count> 2\r\n</Count><Item>A</Item><Item>B</Item>", {u"A", u"B"}},
      {"count not a number", u"<Count>2x</Count><Item>A</Item><Item>B</Item>", {}},
      {"negative count", u"<Count>-1</Count><Item>A</Item>", {}},
      {"empty count", u"<Count></Count><Item>A</Item>", {}},
      {"no count element", u"<Item>A</Item>", {}},
      {"count without its close tag", u"<Count>1<Item>A</Item>", {}},
      {"items before the count are not items", u"<Item>Z</Item><Count>1</Count><Item>A</Item>", {u"A"}},
      {"second item without its close tag", u"<Count>2</Count><Item>A</Item><Item>B", {u"A"}},
      {"close tag before the open tag", u"<Count>1</Count></Item>junk<Item>A</Item>", {u"A"}},
      {"open tag inside an item", u"<Count>2</Count><Item>A<Item>B</Item>", {u"A<Item>B"}},
      {"empty item", u"<Count>2</Count><Item></Item><Item>B</Item>", {u"", u"B"}},
      {"item of 127 units", u"<Count>1</Count><Item>" + Repeat(u'x', 127) + u"</Item>", {Repeat(u'x', 127)}},
      {"item of 128 units", u"<Count>1</Count><Item>" + Repeat(u'x', 128) + u"</Item>", {Repeat(u'x', 127)}},
      {"item of 300 units then another",
       u"<Count>2</Count><Item>" + Repeat(u'x', 300) + u"</Item><Item>B</Item>",
       {Repeat(u'x', 127), u"B"}},
      {"cut would split a surrogate pair",
       u"<Count>1</Count><Item>" + Repeat(u'x', 126) + pair + u"</Item>",
       {Repeat(u'x', 126)}},
      {"surrogate pair that fits", u"<Count>1</Count><Item>" + Repeat(u'x', 125) + pair + u"</Item>",
       {Repeat(u'x', 125) + pair}},
      {"NUL inside an item", std::u16string(u"<Count>1</Count><Item>AB") + u'\0' + u"C</Item>",
       {u"AB"}},
      {"empty file", u"", {}},
  };
  for (const ParseCase& c : cases) {
    // EXPECT lets the remaining rows run after a failure.
    EXPECT_EQ(halvex::ParseInfoList(Bytes(c.file)).items, c.items) << c.what;
  }
}

TEST(InfoList, AnOddLastByteIsNoUnit) {
  // Whole units give an even number of bytes, so adding or removing one byte makes the length odd.
  const std::string whole = Bytes(u"<Count>2</Count><Item>A</Item><Item>B</Item>");
  EXPECT_EQ(halvex::ParseInfoList(whole + "\x41").items, (Items{u"A", u"B"}));
  // Without the last byte the final close tag is broken, so B is no item.
  EXPECT_EQ(halvex::ParseInfoList(whole.substr(0, whole.size() - 1)).items, (Items{u"A"}));
}

TEST(InfoList, WrittenItemsReadBack) {
  // These are an empty item, a unit outside ASCII, markup characters that are written unescaped,
  // and the longest item a read returns uncut.
  const Items items = {u"Partner one", u"", u"\x00C4rger & <Co>", Repeat(u'y', 127)};
  EXPECT_EQ(halvex::ParseInfoList(halvex::EncodeInfoList(items)).items, items);
  // An empty vector is written with a count of 0, so this reads a well-formed file, not one
  // without a count.
  EXPECT_TRUE(halvex::ParseInfoList(halvex::EncodeInfoList({})).items.empty());
}

TEST(InfoList, TextBoxTextEndsEveryItemWithALineBreak) {
  EXPECT_EQ(halvex::InfoListText(InfoList{{u"A", u"B"}}), u"A\r\nB\r\n");
  // An empty item still takes a line, which tells it apart from a list without items.
  EXPECT_EQ(halvex::InfoListText(InfoList{{u""}}), u"\r\n");
  EXPECT_EQ(halvex::InfoListText(InfoList{}), u"");
}

TEST(InfoList, PathIsInTheInformationFolder) {
  // The separator comes from the shared constant on both sides of the comparison, so the test does
  // not depend on which character it is.
  const std::u16string folder = std::u16string(u"p") + halvex::kPathSeparator;
  EXPECT_EQ(halvex::InfoListPath(folder, InfoListKind::kPartners), folder + u"HalvexInformation" +
                                                                       halvex::kPathSeparator + u"Partners.txt");
  EXPECT_EQ(halvex::InfoListPath(folder, InfoListKind::kThanks), folder + u"HalvexInformation" +
                                                                     halvex::kPathSeparator + u"Thanks.txt");
}

// A temporary program folder whose information folder already exists. dir must stay declared
// before program_folder: members are initialised in declaration order, and program_folder reads
// dir.path().
struct InfoFolder {
  testsupport::TempDir dir;
  std::u16string program_folder = testsupport::ToU16(dir.path() + "/");
  InfoFolder() { std::filesystem::create_directories(std::filesystem::u8path(dir.File("HalvexInformation"))); }
  std::u16string Path(InfoListKind kind) const { return halvex::InfoListPath(program_folder, kind); }
  // Goes through Path, so the tests write the very file that ReadInfoList is then given.
  bool Write(InfoListKind kind, const std::string& bytes) const {
    return testsupport::WriteFile(halvex::Utf16ToUtf8(Path(kind)), bytes);
  }
};

TEST(InfoList, MissingUnreadableOrOversizedFileGivesAnEmptyList) {
  InfoFolder folder;
  // The list is filled with a stale item before each read; finding it empty afterwards shows that
  // the failed read cleared it.
  InfoList list{{u"left over"}};
  EXPECT_EQ(halvex::ReadInfoList(folder.Path(InfoListKind::kPartners), &list), 0u);
  EXPECT_TRUE(list.items.empty());

  // The start is a valid file with one item, so only its size can make the result empty.
  std::string big = halvex::EncodeInfoList({u"A"});
  // Two bytes over the limit, 262146 in all, keep the length even, so the rule for an odd last
  // byte plays no part.
  big.resize(halvex::kInfoListMaxBytes + 2, ' ');
  ASSERT_TRUE(folder.Write(InfoListKind::kPartners, big));
  list.items = {u"left over"};
  EXPECT_EQ(halvex::ReadInfoList(folder.Path(InfoListKind::kPartners), &list), 0u);
  EXPECT_TRUE(list.items.empty());

  list.items = {u"left over"};
  EXPECT_EQ(halvex::ReadInfoList(testsupport::ToU16(folder.dir.path()), &list), 0u) << "a folder is no file";
  EXPECT_TRUE(list.items.empty());
}

TEST(InfoList, EveryReadTakesTheFileAsItIsNow) {
  InfoFolder folder;
  ASSERT_TRUE(folder.Write(InfoListKind::kThanks, halvex::EncodeInfoList({u"A", u"B"})));
  InfoList list;
  EXPECT_EQ(halvex::ReadInfoList(folder.Path(InfoListKind::kThanks), &list), 2u);
  EXPECT_EQ(list.items, (Items{u"A", u"B"}));
  // The second file holds fewer items than the first, so anything left of the old file or the old
  // list would show: the result must be C alone, not A, B, C.
  ASSERT_TRUE(folder.Write(InfoListKind::kThanks, halvex::EncodeInfoList({u"C"})));
  EXPECT_EQ(halvex::ReadInfoList(folder.Path(InfoListKind::kThanks), &list), 1u);
  EXPECT_EQ(list.items, (Items{u"C"}));
}

#ifdef HALVEX_INSTALLED_PROGRAM_FOLDER
// The staged samples hold as many items as they count, none cut.
TEST(InfoList, InstalledSamplesAreWellFormed) {
  for (InfoListKind kind : {InfoListKind::kPartners, InfoListKind::kThanks}) {
    // The defined folder must end in a separator, because InfoListPath adds none before the
    // information folder's name.
    const std::u16string path = halvex::InfoListPath(testsupport::ToU16(HALVEX_INSTALLED_PROGRAM_FOLDER), kind);
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(halvex::Utf16ToUtf8(path), &bytes)) << halvex::Utf16ToUtf8(path);
    const InfoList list = halvex::ParseInfoList(bytes);
    // A file that correctly counts 0 would pass the comparison below, so an empty list is refused
    // here.
    ASSERT_FALSE(list.items.empty());
    // Comparing bytes is stricter than comparing items: a missing byte-order mark or stray text
    // between the elements also makes the two differ.
    EXPECT_EQ(halvex::EncodeInfoList(list.items), bytes) << "every item read whole and the count true";
  }
}
#endif

}  // namespace
