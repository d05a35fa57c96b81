// The cabinet's fixed structures, its checksum, MSZIP history and member
// file names.
#include <gtest/gtest.h>

#include <string>

#include "shared/cab/cab_checksum.h"
#include "shared/cab/cab_io.h"
#include "shared/cab/cab_layout.h"
#include "shared/cab/member_name.h"
#include "shared/cab/mszip.h"
#include "testsupport/cab_builder.h"

namespace halvex::cab {
namespace {

MemorySource SourceOf(const std::string& bytes) {
  return MemorySource(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Full four-byte groups are XORed in as little-endian words. A shorter tail is packed with its
// first byte highest, so 1, 2, 3 give 0x00010203, not 0x00030201.
TEST(CabChecksumTest, FoldsWordsAndTailAsTheFormatDefines) {
  const uint8_t four[] = {1, 2, 3, 4};
  const uint8_t three[] = {1, 2, 3};
  const uint8_t six[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(0x04030201u, CabChecksum(four, 4, 0));
  EXPECT_EQ(0x00010203u, CabChecksum(three, 3, 0));
  // The word 0x04030201 and the tail 0x0506 combine to 0x04030707.
  EXPECT_EQ(0x04030201u ^ 0x0506u, CabChecksum(six, 6, 0));
  const uint8_t one[] = {0x5A};
  // The third argument is the starting value: 0x11111111 with 0x5A folded in gives 0x1111114B.
  EXPECT_EQ(0x5Au ^ 0x11111111u, CabChecksum(one, 1, 0x11111111u));
}

TEST(CabLayoutTest, HeaderReservePartMovesTheFolderTable) {
  cabtest::Cabinet c;
  c.reserve = true;
  c.cbCFHeader = 20;
  c.cbCFFolder = 4;
  c.cbCFData = 8;
  c.folders.push_back(cabtest::StoredFolder("0123456789", 10));
  c.files = cabtest::Files({10});
  const std::string bytes = cabtest::Build(c);
  MemorySource source = SourceOf(bytes);
  CabHeader header;
  ASSERT_EQ(HeaderStatus::kOk, ReadHeader(source, &header));
  // 36 fixed bytes, 4 bytes holding the reserve sizes, and the 20-byte header reserve.
  EXPECT_EQ(60u, header.headerSize);
  EXPECT_EQ(20, header.cbCFHeader);
  EXPECT_EQ(4, header.cbCFFolder);
  EXPECT_EQ(8, header.cbCFData);
  EXPECT_EQ(1, header.cFolders);
  EXPECT_EQ(1, header.cFiles);
  CabFolder folder;
  ASSERT_TRUE(ReadFolder(source, header, 0, &folder));
  CabDataHeader block;
  ASSERT_TRUE(ReadDataHeader(source, header, folder.coffCabStart, &block));
  // The block's bytes start after its 8-byte fixed header and the 8 reserve bytes set by cbCFData;
  // ignoring the reserve would read them as data.
  EXPECT_EQ(folder.coffCabStart + 16, block.dataStart);
  EXPECT_EQ(10, block.cbData);
}

TEST(CabLayoutTest, SetNamesAreSkipped) {
  cabtest::Cabinet c;
  c.prevSet = true;
  c.nextSet = true;
  c.folders.push_back(cabtest::StoredFolder("abc", 3));
  c.files = cabtest::Files({3});
  const std::string bytes = cabtest::Build(c);
  MemorySource source = SourceOf(bytes);
  CabHeader header;
  ASSERT_EQ(HeaderStatus::kOk, ReadHeader(source, &header));
  // headerSize includes the set names, 24 bytes as the builder writes them, since the folder table
  // only starts after them.
  EXPECT_EQ(36u + 24u, header.headerSize);
}

// The signature decides between the two failures: without a full "MSCF" the input is no cabinet,
// while a correct signature followed by a header that is cut off counts as damaged.
TEST(CabLayoutTest, TellsNotACabinetFromADamagedOne) {
  struct Case {
    std::string bytes;
    HeaderStatus expected;
  };
  cabtest::Cabinet c;
  c.reserve = true;
  // The reserve makes the header 36 + 4 + 200 = 240 bytes long, so the cut at 140 below falls
  // inside it. The same cabinet uncut must read as kOk, which shows that the cut causes the
  // failure and not the large reserve.
  c.cbCFHeader = 200;
  c.folders.push_back(cabtest::StoredFolder("abc", 3));
  const std::string reserved = cabtest::Build(c);
  cabtest::Cabinet named;
  named.prevSet = true;
  const std::string with_names = cabtest::Build(named);
  const Case cases[] = {
      {"", HeaderStatus::kNotCabinet},
      {"MSC", HeaderStatus::kNotCabinet},
      {"MSCX" + std::string(40, '\0'), HeaderStatus::kNotCabinet},
      {"MSCF" + std::string(20, '\0'), HeaderStatus::kDamaged},
      {reserved.substr(0, 36 + 4 + 100), HeaderStatus::kDamaged},
      {with_names.substr(0, 36 + 3), HeaderStatus::kDamaged},
      {reserved, HeaderStatus::kOk},
  };
  for (const Case& test : cases) {
    MemorySource source = SourceOf(test.bytes);
    CabHeader header;
    EXPECT_EQ(test.expected, ReadHeader(source, &header)) << "input of " << test.bytes.size() << " bytes";
  }
}

TEST(CabLayoutTest, FileEntryNameIsCutButItsRecordIsSkippedWhole) {
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder("ab", 2));
  // The first name exceeds the 127-unit limit. The second holds the byte E9 twice, which must come
  // back as the unit U+00E9, one unit per byte.
  c.files = {{std::string(200, 'x'), 1}, {"\xE9t\xE9.txt", 1}};
  const std::string bytes = cabtest::Build(c);
  MemorySource source = SourceOf(bytes);
  CabHeader header;
  ASSERT_EQ(HeaderStatus::kOk, ReadHeader(source, &header));
  CabFileEntry first, second;
  ASSERT_TRUE(ReadFileEntry(source, header.coffFiles, &first));
  EXPECT_EQ(127u, first.name.size());
  EXPECT_EQ(200u, first.nameBytes);
  // nextOffset has to count all 200 name bytes and the NUL. Advancing by the 127 units kept would
  // land inside the first name and read its remaining letters as an entry.
  ASSERT_TRUE(ReadFileEntry(source, first.nextOffset, &second));
  EXPECT_EQ(std::u16string(u"\u00E9t\u00E9.txt"), second.name);
  // A name with no NUL before the end of the file is no entry.
  const std::string cut = bytes.substr(0, header.coffFiles + 16 + 50);
  // The cut leaves the 16 fixed bytes of the entry and 50 of its 200 name bytes.
  MemorySource short_source = SourceOf(cut);
  EXPECT_FALSE(ReadFileEntry(short_source, header.coffFiles, &first));
}

TEST(MszipHistoryTest, KeepsTheLast32KBytes) {
  MszipHistory history;
  const std::string a = cabtest::NoiseBytes(30000, 1);
  const std::string b = cabtest::NoiseBytes(5000, 2);
  history.Append(reinterpret_cast<const uint8_t*>(a.data()), a.size());
  history.Append(reinterpret_cast<const uint8_t*>(b.data()), b.size());
  // 30000 + 5000 bytes are 2232 more than fit, so the window starts at byte 2232 of a and ends
  // with the whole of b.
  const std::string expected = (a + b).substr(35000 - 32768);
  ASSERT_EQ(expected.size(), history.size());
  EXPECT_EQ(expected, std::string(reinterpret_cast<const char*>(history.data()), history.size()));
  // One append larger than the window replaces everything held before; only bytes 7232 to 39999 of
  // big remain.
  const std::string big = cabtest::NoiseBytes(40000, 3);
  history.Append(reinterpret_cast<const uint8_t*>(big.data()), big.size());
  EXPECT_EQ(big.substr(40000 - 32768), std::string(reinterpret_cast<const char*>(history.data()), history.size()));
}

// Noise hardly compresses, so 4000 bytes cannot fit in 3000 and the result is 0. The buffer is
// 1100 bytes longer than the stated capacity, so a write past the limit would show up as a changed
// 0x01 byte.
TEST(MszipTest, DeflateNeverWritesPastItsCapacity) {
  const std::string noise = cabtest::NoiseBytes(4000, 9);
  std::string area(4100, '\x01');
  const size_t capacity = 3000;
  EXPECT_EQ(0u, DeflateMszipBlock(reinterpret_cast<const uint8_t*>(noise.data()), noise.size(), nullptr,
                                  reinterpret_cast<uint8_t*>(&area[0]), capacity));
  EXPECT_EQ(std::string(1100, '\x01'), area.substr(capacity));
}

TEST(MszipTest, InflateReportsDamageAndZeroFillsTheRest) {
  // Plain text and block size are both 5000, so blocks[0] holds the whole text and needs no
  // history to inflate.
  const std::string plain = cabtest::TextBytes(5000, 4);
  const cabtest::Folder folder = cabtest::MszipFolder(plain, 5000, false);
  const std::string good = folder.blocks[0].data;
  struct Case {
    const char* what;
    std::string data;
    size_t size;
    InflateStatus expected;
  };
  // One valid block serves for several failures by changing only the size asked for: at 4000 the
  // stream still has output left when the buffer is full, and at 6000 it ends 1000 bytes early.
  const Case cases[] = {
      {"good", good, 5000, InflateStatus::kComplete},
      {"no CK", "XY" + good.substr(2), 5000, InflateStatus::kDamaged},
      {"cut stream", good.substr(0, good.size() / 2), 5000, InflateStatus::kDamaged},
      {"runs long", good, 4000, InflateStatus::kDamaged},
      {"ends short", good, 6000, InflateStatus::kDamaged},
      {"empty", "", 10, InflateStatus::kDamaged},
  };
  for (const Case& test : cases) {
    // Filled with 0x55 beforehand, so zeros found later were written by the function and were not
    // there from the start.
    std::string out(test.size, '\x55');
    const MszipHistory none;
    EXPECT_EQ(test.expected, InflateMszipBlock(reinterpret_cast<const uint8_t*>(test.data.data()), test.data.size(),
                                               none, reinterpret_cast<uint8_t*>(&out[0]), out.size()))
        << test.what;
    if (std::string(test.what) == "ends short") {
      EXPECT_EQ(std::string(1000, '\0'), out.substr(5000));
    }
    // A wrong signature is refused before zlib runs, yet the output must already be cleared.
    if (std::string(test.what) == "no CK") {
      EXPECT_EQ(std::string(5000, '\0'), out);
    }
  }
}

TEST(MemberNameTest, PlainNamesStayAndOthersAreFlattenedInsideTheFolder) {
  struct Case {
    std::u16string name;
    std::u16string expected;
  };
  // Separators and the colon are replaced one for one, so "../../etc/passwd" keeps its dots and
  // becomes ".._.._etc_passwd". In "CON . .exe" the part before the first dot is "CON ", which
  // loses its blank and matches a device. "COM10", "NULL.txt" and " NUL" stay unchanged because
  // the whole stem must match and only trailing blanks are dropped. The 200-unit name is cut to
  // 127.
  const Case cases[] = {
      {u"setup.exe", u"setup.exe"},
      {u"\u00E9t\u00E9.txt", u"\u00E9t\u00E9.txt"},
      {u"Windows\\evil.dll", u"Windows_evil.dll"},
      {u"../../etc/passwd", u".._.._etc_passwd"},
      {u"\\root.exe", u"_root.exe"},
      {u"C:evil.exe", u"C_evil.exe"},
      {u".", u"_"},
      {u"..", u"__"},
      {u"", u"_"},
      {u"a?b*c.exe", u"a_b_c.exe"},
      {u"tab\tname", u"tab_name"},
      {u"NUL", u"_NUL"},
      {u"con.txt", u"_con.txt"},
      {u"console.exe", u"console.exe"},
      // Windows drops trailing blanks and dots before the first dot, ignores
      // case, and knows more devices than the classic eight.
      {u"NUL ", u"_NUL "},
      {u"AUX .txt", u"_AUX .txt"},
      {u"CON . .exe", u"_CON . .exe"},
      {u"CONIN$", u"_CONIN$"},
      {u"conout$.log", u"_conout$.log"},
      {u"COM0", u"_COM0"},
      {u"lpt9.dll", u"_lpt9.dll"},
      {u"Com\u00B9.exe", u"_Com\u00B9.exe"},
      {u"LPT\u00B3", u"_LPT\u00B3"},
      {u"COM10", u"COM10"},
      {u"NULL.txt", u"NULL.txt"},
      {u" NUL", u" NUL"},
      {std::u16string(200, u'a'), std::u16string(127, u'a')},
  };
  for (const Case& test : cases) {
    // The narrowing to std::string only labels a failed case; the comparison itself uses the full
    // 16-bit units.
    EXPECT_EQ(test.expected, SafeMemberFileName(test.name)) << std::string(test.name.begin(), test.name.end());
  }
}

}  // namespace
}  // namespace halvex::cab
