// CCabReader: the member stream across blocks and folders, into memory and
// into a folder, and its handling of damaged cabinets.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/cab/cab_extract_all.h"
#include "shared/cab/cab_reader.h"
#include "testsupport/cab_builder.h"
#include "shared/cab/tests/extract_in_memory.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace halvex::cab {
namespace {

using testsupport::ToU16;

using cabtest::Extracted;

std::vector<Extracted> ExtractAll(const std::string& cabinet) { return cabtest::ExtractInMemory(cabinet); }

// Splits plain into the members' expected contents.
std::vector<std::string> Slices(const std::string& plain, const std::vector<uint32_t>& sizes) {
  // Cuts consecutive pieces from the front: sizes {10, 20} give offsets 0 and 10. The sizes should
  // not add up to more than plain holds, as substr shortens a piece that overruns the end and
  // throws when the start lies past it. Bytes left over are dropped.
  std::vector<std::string> out;
  size_t at = 0;
  for (uint32_t size : sizes) {
    out.push_back(plain.substr(at, size));
    at += size;
  }
  return out;
}

void ExpectMembers(const std::vector<Extracted>& got, const std::vector<std::string>& expected) {
  // A count mismatch returns from this helper but not from the test, so tests that go on to index
  // the results may check the size again themselves.
  ASSERT_EQ(expected.size(), got.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(expected[i].size(), got[i].bytes.size()) << "member " << i;
    EXPECT_TRUE(expected[i] == got[i].bytes) << "member " << i << " differs";
  }
}

TEST(CabReaderTest, TwoStoredMembersShareOneBlock) {
  cabtest::Cabinet c;
  const std::string plain = cabtest::TextBytes(30, 1);
  c.folders.push_back(cabtest::StoredFolder(plain, 30));
  c.files = cabtest::Files({10, 20});
  const auto got = ExtractAll(cabtest::Build(c));
  ExpectMembers(got, Slices(plain, {10, 20}));
  ASSERT_EQ(2u, got.size());
  // A block's data follows its 8-byte header of checksum, compressed size and uncompressed size.
  const uint32_t data_start = cabtest::FirstBlockOffset(c) + 8;
  // The two positions differ in kind: the first member reports the block's header, the second the
  // file offset of its own first byte, 10 bytes into the data.
  EXPECT_EQ(cabtest::FirstBlockOffset(c), got[0].info.startPosition);
  EXPECT_EQ(data_start + 10, got[1].info.startPosition);
  EXPECT_EQ(0, got[1].info.compressed);
  EXPECT_EQ(ExtractResult::kWritten, got[1].result);
}

TEST(CabReaderTest, ZeroLengthMembersYieldNoOutput) {
  cabtest::Cabinet c;
  const std::string plain = cabtest::TextBytes(10, 2);
  c.folders.push_back(cabtest::StoredFolder(plain, 10));
  c.files = cabtest::Files({0, 5, 0, 5});
  const auto got = ExtractAll(cabtest::Build(c));
  // Empty members take no bytes from the stream, so the second member still starts at 0 and the
  // fourth at 5. They are told apart by kEmpty, as neither written nor damaged.
  ExpectMembers(got, {"", plain.substr(0, 5), "", plain.substr(5)});
  EXPECT_EQ(ExtractResult::kEmpty, got[0].result);
  EXPECT_EQ(ExtractResult::kEmpty, got[2].result);
}

TEST(CabReaderTest, MembersRunAcrossBlocksInFoldersOfEveryKind) {
  const std::string a = cabtest::TextBytes(100000, 3);
  const std::string b = cabtest::NoiseBytes(65000, 4);
  const std::string d = cabtest::TextBytes(70001, 5);
  // Every member lies inside one folder; sizes per folder, the last member
  // of each taking the folder's rest.
  const std::vector<uint32_t> sizes = {1, 32767, 2, 20000, 0, 10000};
  // Each case pairs the folders with the plain data they were built from; the two vectors must
  // have the same length and order.
  struct Case {
    const char* what;
    std::vector<cabtest::Folder> folders;
    std::vector<std::string> plains;
  };
  // In the case with 1,000-byte blocks, d makes 71 of them, so a match can reach back over many
  // earlier blocks instead of just the previous one. The case with three folders checks that the
  // stream switches method and starts afresh at each folder.
  const Case cases[] = {
      {"stored", {cabtest::StoredFolder(a, 32768)}, {a}},
      {"mszip", {cabtest::MszipFolder(a, 32768, false)}, {a}},
      {"mszip with history", {cabtest::MszipFolder(a, 32768, true)}, {a}},
      {"short blocks with history", {cabtest::MszipFolder(d, 1000, true)}, {d}},
      {"three folders",
       {cabtest::MszipFolder(a, 32768, true), cabtest::StoredFolder(b, 20000), cabtest::MszipFolder(d, 32768, true)},
       {a, b, d}},
  };
  for (const Case& test : cases) {
    cabtest::Cabinet c;
    c.folders = test.folders;
    std::vector<std::string> expected;
    for (const std::string& plain : test.plains) {
      // The fixed sizes add up to 62,770. The extra member then takes 37,230 bytes of a, 2,230 of
      // b or 7,231 of d. A plain text shorter than 62,770 would make the unsigned subtraction
      // wrap.
      uint32_t used = 0;
      for (uint32_t s : sizes) used += s;
      std::vector<uint32_t> all(sizes);
      all.push_back(static_cast<uint32_t>(plain.size()) - used);
      for (const std::string& slice : Slices(plain, all)) expected.push_back(slice);
      // The number comes from the files added so far and runs on across folders, so names stay
      // unique within the cabinet.
      for (uint32_t s : all) c.files.push_back({"m" + std::to_string(c.files.size() + 1), s});
    }
    SCOPED_TRACE(test.what);
    ExpectMembers(ExtractAll(cabtest::Build(c)), expected);
  }
}

TEST(CabReaderTest, ReserveAreasAreSkipped) {
  cabtest::Cabinet c;
  c.reserve = true;
  c.cbCFHeader = 20;
  c.cbCFFolder = 4;
  c.cbCFData = 8;
  const std::string plain = cabtest::TextBytes(50000, 6);
  c.folders.push_back(cabtest::MszipFolder(plain, 32768, true));
  // The second folder holds blocks of 300, 300 and 100 bytes, so the reserve after a block header
  // has to be skipped in stored data as well as in MSZIP data.
  c.folders.push_back(cabtest::StoredFolder(plain.substr(0, 700), 300));
  c.files = cabtest::Files({25000, 25000, 700});
  const auto got = ExtractAll(cabtest::Build(c));
  ExpectMembers(got, Slices(plain + plain.substr(0, 700), {25000, 25000, 700}));
  // The compressed flag follows the member's folder: the first two members come from MSZIP, the
  // third from stored blocks.
  EXPECT_EQ(1, got[0].info.compressed);
  EXPECT_EQ(0, got[2].info.compressed);
}

TEST(CabReaderTest, OtherMethodsAreCopiedAsStoredAndNotPadded) {
  cabtest::Cabinet c;
  cabtest::Folder lzx;
  // The low four bits give method 3; the bits above them give the window exponent, 0x15 = 21, and
  // 2 to the power of 21 is 2 MB.
  lzx.typeCompress = 0x1503;  // LZX, 2 MB window
  // The block claims 20 bytes when unpacked, which the members' 4 + 16 match, but it carries 13.
  lzx.blocks.push_back({"raw-lzx-bytes", 20});
  c.folders.push_back(lzx);
  c.files = cabtest::Files({4, 16});
  const auto got = ExtractAll(cabtest::Build(c));
  // The block yields its raw data, 13 bytes: the second member gets the
  // rest of them. Neither is decoded, so both count as damaged.
  ExpectMembers(got, {"raw-", "lzx-bytes"});
  // The flag is 0 although the folder is not a stored one, so it does not tell a stored member
  // from one in a method that is not decoded. The result does: even the first member, which got
  // all its 4 bytes, is kShort.
  EXPECT_EQ(0, got[0].info.compressed);
  EXPECT_EQ(ExtractResult::kShort, got[0].result);
  EXPECT_EQ(ExtractResult::kShort, got[1].result);
}

TEST(CabReaderTest, DamagedDeflateDataGivesOnlyWhatItDecodesAndTheNextBlockStillDecodes) {
  const std::string plain = cabtest::TextBytes(3000, 7);
  cabtest::Cabinet c;
  // No history between blocks: the third block can then be decoded without the second, which is
  // about to be damaged.
  c.folders.push_back(cabtest::MszipFolder(plain, 1000, false));
  // The "CK" signature stays, so the failure comes from the deflate data. The first byte 0xFF has
  // both block-type bits set, a type that deflate reserves, and decoding stops before any output.
  c.folders[0].blocks[1].data = "CK" + std::string(40, '\xFF');
  c.files = cabtest::Files({1500, 1500});
  const auto got = ExtractAll(cabtest::Build(c));
  // The lost block still takes up its 1,000 bytes of the folder. The first member keeps 0 to 999
  // and loses 500 bytes; the second, starting at 1,500, loses 500 and resumes at 2,000. Data is
  // not moved up to fill the hole.
  ExpectMembers(got, {plain.substr(0, 1000), plain.substr(2000)});
  EXPECT_EQ(ExtractResult::kShort, got[0].result);
  EXPECT_EQ(ExtractResult::kShort, got[1].result);
}

// Counts what is written instead of keeping it.
class CountingSink : public CabSink {
 public:
  // Returning true lets the extraction go on. Only the count is kept, so the tests with very large
  // outputs need no memory for them.
  bool Write(const uint8_t*, size_t n) override {
    bytes += n;
    return true;
  }
  uint64_t bytes = 0;
};

// results and sizes run in parallel, one entry per member in the order in which the reader
// delivered them; damage describes the whole cabinet.
struct Counted {
  std::vector<ExtractResult> results;
  std::vector<uint64_t> sizes;
  CabDamage damage;
};

Counted ExtractCounting(const std::string& cabinet) {
  Counted out;
  CCabReader reader;
  EXPECT_TRUE(reader.OpenCabinet(std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(cabinet.data()),
                                                                 cabinet.size())));
  // ExtractFirst has to open the sequence and ExtractNext continues it until kNoMember. A new sink
  // for each round keeps the byte counts separate, and a damaged member is recorded without ending
  // the loop.
  for (bool first = true;; first = false) {
    CountingSink sink;
    const ExtractResult result = first ? reader.ExtractFirst(sink) : reader.ExtractNext(sink);
    if (result == ExtractResult::kNoMember) break;
    out.results.push_back(result);
    out.sizes.push_back(sink.bytes);
  }
  // Read after the last member, since damage can be met at any point of the extraction.
  out.damage = reader.damage();
  return out;
}

// A folder of n MSZIP blocks of 32 KB of zero bytes each, a few bytes apiece.
cabtest::Folder ZeroBlocks(size_t n) {
  // One block is compressed once and then repeated. That works because it is built without
  // history: each copy decodes on its own, whatever came before it.
  const cabtest::Folder one = cabtest::MszipFolder(std::string(32768, '\0'), 32768, false, 9);
  cabtest::Folder folder;
  folder.typeCompress = one.typeCompress;
  folder.blocks.assign(n, one.blocks[0]);
  return folder;
}

TEST(CabReaderTest, OutputIsBoundByTheCabinetsData) {
  // 2,000 empty stored blocks that each claim 65,535 bytes: nothing to write.
  cabtest::Cabinet empty;
  cabtest::Folder blocks;
  // The member asks for 2,000 x 65,535 = 131,070,000 bytes, just what the blocks claim. The claim
  // must not turn into output, neither as zeros nor as anything else.
  blocks.blocks.assign(2000, cabtest::Block{"", 65535});
  empty.folders.push_back(blocks);
  empty.files = cabtest::Files({2000u * 65535u});
  const Counted none = ExtractCounting(cabtest::Build(empty));
  ASSERT_EQ(1u, none.sizes.size());
  EXPECT_EQ(0u, none.sizes[0]);
  EXPECT_EQ(ExtractResult::kShort, none.results[0]);

  // Valid MSZIP blocks that inflate past the bound: what is written stops
  // at it, and the members past it are damaged.
  cabtest::Cabinet big;
  // 2,100 blocks of 32,768 bytes hold exactly the first two members, 34,406,400 bytes each. The
  // third member's byte lies just past the folder's data, so it adds nothing to the sum checked
  // below.
  big.folders.push_back(ZeroBlocks(2100));
  const uint32_t half = 1050u * 32768u;
  big.files = cabtest::Files({half, half, 1});
  const Counted capped = ExtractCounting(cabtest::Build(big));
  ASSERT_EQ(3u, capped.sizes.size());
  // The first half fits under the bound and is whole; the bound falls inside the second member,
  // which is cut there.
  EXPECT_EQ(ExtractResult::kWritten, capped.results[0]);
  EXPECT_EQ(half, capped.sizes[0]);
  EXPECT_EQ(ExtractResult::kShort, capped.results[1]);
  // The bound applies to the cabinet's total, not to each member, and output goes right up to it.
  EXPECT_EQ(kMaxCabinetOutput, capped.sizes[0] + capped.sizes[1] + capped.sizes[2]);
  EXPECT_TRUE(capped.damage.bound);

  // One byte at the end of a folder that would take more than the decoding
  // bound to reach: not decoded, damaged.
  cabtest::Cabinet deep;
  // Ten blocks more than the bound allows for, so the wanted byte is clearly out of reach. The
  // cabinet itself stays small, because each block packs down to a few bytes.
  const size_t blocks_past_bound = kMaxCabinetDecode / 32768 + 10;
  deep.folders.push_back(ZeroBlocks(blocks_past_bound));
  // The offset of the folder's very last byte. Reaching it would mean decoding all that comes
  // before it, so this member tests the limit on decoding while asking for almost no output.
  deep.files = {{"last-byte", 1, 0, static_cast<int64_t>(blocks_past_bound * 32768 - 1)}};
  const Counted unreached = ExtractCounting(cabtest::Build(deep));
  ASSERT_EQ(1u, unreached.sizes.size());
  EXPECT_EQ(ExtractResult::kShort, unreached.results[0]);
  EXPECT_EQ(0u, unreached.sizes[0]);
  EXPECT_TRUE(unreached.damage.bound);
}

TEST(CabReaderTest, ACabinetThatEndsEarlyEndsItsMembersCleanly) {
  const std::string plain = cabtest::TextBytes(6000, 8);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder(plain, 2000));
  c.files = cabtest::Files({1000, 3000, 2000});
  const std::string whole = cabtest::Build(c);
  // Cut inside the second block's data: the second member gets the first
  // block's rest, the third nothing.
  const std::string cut = whole.substr(0, cabtest::FirstBlockOffset(c) + 2008 + 8 + 500);
  // The cut keeps the first block (8 + 2,000 bytes), the second block's header and 500 bytes of
  // its data.
  const auto got = ExtractAll(cut);
  // The 500 bytes that survive of the second block are not handed out: the second member gets
  // 1,000 bytes, not 1,500. The third member is still reported, empty and kShort, instead of being
  // left out.
  ExpectMembers(got, {plain.substr(0, 1000), plain.substr(1000, 1000), ""});
  EXPECT_EQ(ExtractResult::kShort, got[1].result);
  EXPECT_EQ(ExtractResult::kShort, got[2].result);
}

TEST(CabReaderTest, CountsThatRunPastTheTablesStopCleanly) {
  const std::string plain = cabtest::TextBytes(100, 9);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder(plain, 100));
  c.files = cabtest::Files({60, 40});
  std::string bytes = cabtest::Build(c);
  // The header's counts are little-endian: cFolders at offset 26, cFiles at 28. The low byte 0x00
  // and the high byte 0xFF make 65,280 files, while the cabinet lists two.
  bytes[28] = '\x00';  // cFiles := 0xFF00
  bytes[29] = '\xFF';
  bytes[26] = '\x09';  // cFolders := 9: the others are read from the file table
  const auto got = ExtractAll(bytes);
  // How many more members are made out of the bytes behind the table is left open. What is fixed
  // is that the two real ones come first and intact, and that reading ends before the claimed
  // count is reached.
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(plain.substr(0, 60), got[0].bytes);
  EXPECT_EQ(plain.substr(60), got[1].bytes);
  EXPECT_LT(got.size(), 0xFF00u);
}

TEST(CabReaderTest, NoFoldersOrNoFilesExtractNothing) {
  cabtest::Cabinet no_files;
  no_files.folders.push_back(cabtest::StoredFolder("abc", 3));
  // A folder with data but no file entry yields nothing, since data is delivered through members
  // alone.
  EXPECT_TRUE(ExtractAll(cabtest::Build(no_files)).empty());
  cabtest::Cabinet no_folders;
  no_folders.files = cabtest::Files({3});
  // With no folder at all the member is not even reported. This differs from a member that names a
  // missing folder in a cabinet that has another one, which is reported as kShort.
  EXPECT_TRUE(ExtractAll(cabtest::Build(no_folders)).empty());
}

TEST(CabReaderTest, MemberNamesKeepTheirByteValues) {
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder("abcd", 4));
  // The two members split "abcd" evenly, so the contents show whether a strange or overlong name
  // upsets the reading of the next entry.
  c.files = {{"\xC4\xFF\x80.bin", 2}, {std::string(150, 'n'), 2}};
  const auto got = ExtractAll(cabtest::Build(c));
  ASSERT_EQ(2u, got.size());
  // Each byte becomes the code point of the same value, 0xC4 giving U+00C4, with no code page or
  // UTF-8 decoding in between.
  EXPECT_EQ(std::u16string(u"\u00C4\u00FF\u0080.bin"), got[0].name);
  // The name of 150 characters is cut to 127, but the whole name is still passed over in the
  // table, so the member's data is found as usual.
  EXPECT_EQ(std::u16string(127, u'n'), got[1].name);
  EXPECT_EQ("cd", got[1].bytes);
}

// Members by name: the reader may take them in another order than the table's.
std::map<std::u16string, Extracted> ByName(const std::vector<Extracted>& got) {
  std::map<std::u16string, Extracted> out;
  // emplace keeps the first of two equal names, so a member delivered twice makes the map smaller
  // than the list; tests using this give each member its own name.
  for (const Extracted& member : got) out.emplace(member.name, member);
  return out;
}

TEST(CabReaderTest, MembersArePlacedByTheirFolderAndOffsetInIt) {
  const std::string a = cabtest::TextBytes(70000, 21);
  const std::string b = cabtest::NoiseBytes(5000, 22);
  const std::string d = cabtest::TextBytes(40000, 23);
  cabtest::Cabinet c;
  c.folders = {cabtest::MszipFolder(a, 32768, true), cabtest::StoredFolder(b, 2000),
               cabtest::MszipFolder(d, 32768, true)};
  // With bytes between the folders, data cannot be found by reading on from the end of the
  // previous folder.
  c.folders[1].gapBefore = "bytes between the folders' data";
  c.folders[2].gapBefore = std::string(777, 'g');
  // The table lists the members in another order than their data.
  c.files = {{"evil.exe", 2500, 1, 2500},     {"clean.txt", 2500, 1, 0},  {"d-tail", 10000, 2, 30000},
             {"a-middle", 40000, 0, 20000},  {"a-head", 20000, 0, 0},    {"d-head", 30000, 2, 0},
             {"again.exe", 2500, 1, 2500},   {"a-tail", 10000, 0, 60000}};
  // evil.exe and again.exe name the same range, 2,500 to 5,000 of folder 1, and both must get it
  // in full. A reader that hands out each byte once would leave the second one empty.
  const auto got = ByName(ExtractAll(cabtest::Build(c)));
  const std::map<std::u16string, std::string> expected = {
      {u"evil.exe", b.substr(2500)},         {u"clean.txt", b.substr(0, 2500)}, {u"d-tail", d.substr(30000)},
      {u"a-middle", a.substr(20000, 40000)}, {u"a-head", a.substr(0, 20000)},   {u"d-head", d.substr(0, 30000)},
      {u"again.exe", b.substr(2500)},        {u"a-tail", a.substr(60000)}};
  // Equal counts together with the lookup of each expected name show that no member is missing and
  // none was added.
  ASSERT_EQ(expected.size(), got.size());
  for (const auto& [name, bytes] : expected) {
    ASSERT_EQ(1u, got.count(name)) << halvex::Utf16ToUtf8(name);
    const Extracted& member = got.at(name);
    EXPECT_EQ(ExtractResult::kWritten, member.result) << halvex::Utf16ToUtf8(name);
    EXPECT_TRUE(bytes == member.bytes) << halvex::Utf16ToUtf8(name) << " differs";
  }
  EXPECT_EQ(0, got.at(u"clean.txt").info.compressed);
  EXPECT_EQ(1, got.at(u"a-tail").info.compressed);
}

TEST(CabReaderTest, AMemberOutsideItsFolderIsDamagedNotZeroFilled) {
  const std::string plain = cabtest::TextBytes(3000, 24);
  cabtest::Cabinet c;
  // Three blocks of 1,000 bytes, so the folder ends at 3,000. "inside" ends exactly there and is
  // whole, "runs-over" would need to reach 3,500, and "past-the-end" starts at 5,000.
  c.folders = {cabtest::StoredFolder(plain, 1000)};
  c.files = {{"inside", 1000, 0, 2000}, {"runs-over", 1000, 0, 2500}, {"past-the-end", 100, 0, 5000},
             {"no-such-folder", 100, 3, 0}};
  const auto got = ByName(ExtractAll(cabtest::Build(c)));
  // Members that cannot be placed are still reported, so a caller learns of them.
  ASSERT_EQ(4u, got.size());
  EXPECT_EQ(ExtractResult::kWritten, got.at(u"inside").result);
  EXPECT_TRUE(plain.substr(2000) == got.at(u"inside").bytes);
  // It gets the 500 bytes from 2,500 on and stops; the other 500 are not made up.
  EXPECT_EQ(ExtractResult::kShort, got.at(u"runs-over").result);
  EXPECT_TRUE(plain.substr(2500) == got.at(u"runs-over").bytes) << "only the bytes the folder holds";
  for (const char16_t* name : {u"past-the-end", u"no-such-folder"}) {
    EXPECT_EQ(ExtractResult::kShort, got.at(name).result) << halvex::Utf16ToUtf8(name);
    EXPECT_EQ("", got.at(name).bytes) << halvex::Utf16ToUtf8(name);
  }
}

// A second folder entry whose data would start past the end of the file.
std::string CabinetWithADamagedSecondFolder(const std::string& first, const std::string& second) {
  // The first folder and its member are left untouched, so the result mixes one readable folder
  // with one unreadable.
  cabtest::Cabinet c;
  c.folders = {cabtest::MszipFolder(first, 32768, true), cabtest::StoredFolder(second, 1000)};
  c.files = {{"first.exe", static_cast<uint32_t>(first.size()), 0, 0},
             {"second.exe", static_cast<uint32_t>(second.size()), 1, 0}};
  std::string bytes = cabtest::Build(c);
  // Without reserve areas the folder table starts right after the 36-byte header, and each entry
  // takes 8 bytes.
  const size_t second_entry = 36 + 8;
  // coffCabStart is little-endian, so its fourth byte is the highest. Whatever the lower three
  // hold, the offset becomes at least 2,130,706,432, far past the end of this small file.
  bytes[second_entry + 3] = '\x7F';  // coffCabStart := 0x7Fxxxxxx
  return bytes;
}

TEST(CabReaderTest, ADamagedFolderIsSkippedAndTheOthersAreStillRead) {
  const std::string first = cabtest::TextBytes(5000, 25);
  const std::string bytes = CabinetWithADamagedSecondFolder(first, cabtest::TextBytes(1000, 26));
  MemorySource source(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  // Validation asks for at least one readable folder, not for all of them.
  EXPECT_TRUE(CCabReader::ValidateCabinet(source)) << "one folder can still be read";
  CCabReader reader;
  ASSERT_TRUE(reader.OpenCabinet(std::make_unique<MemorySource>(reinterpret_cast<const uint8_t*>(bytes.data()),
                                                                 bytes.size())));
  MemorySink one, two;
  EXPECT_EQ(ExtractResult::kWritten, reader.ExtractFirst(one));
  EXPECT_TRUE(first == std::string(one.bytes().begin(), one.bytes().end()));
  // The member of the damaged folder keeps its turn in the sequence and comes back as kShort with
  // an empty sink; it is not silently passed over.
  EXPECT_EQ(ExtractResult::kShort, reader.ExtractNext(two));
  EXPECT_TRUE(two.bytes().empty());
  // The damage is counted by folder, and any() sums up whether there was some of whatever kind.
  EXPECT_EQ(1u, reader.damage().folders);
  EXPECT_TRUE(reader.damage().any());

  // Every folder damaged: nothing to unpack, the cabinet is scanned whole.
  std::string all = bytes;
  // The copy already has the damaged second entry; this changes the same byte in the first entry,
  // so no folder is left to read.
  all[36 + 3] = '\x7F';
  MemorySource none(reinterpret_cast<const uint8_t*>(all.data()), all.size());
  EXPECT_FALSE(CCabReader::ValidateCabinet(none));
}

class CabFileTest : public ::testing::Test {
 protected:
  std::u16string WriteCabinet(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(testsupport::WriteFile(path, bytes));
    return ToU16(path);
  }
  // Takes whatever File puts between the folder and a name, so that the tests need not assume a
  // particular separator.
  std::string Separator() const { return dir_.File("").substr(dir_.path().size()); }
  // The reader joins the folder and the member name as they are, so the folder passed in has to
  // end with a separator.
  std::u16string Folder(const std::string& sub) const { return ToU16(dir_.File(sub) + Separator()); }
  testsupport::TempDir dir_;
};

TEST_F(CabFileTest, RecognisesAndValidatesCabinets) {
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder("hello", 5));
  c.files = cabtest::Files({5});
  const std::string good = cabtest::Build(c);
  // Just the data offset changes: the signature and the tables stay intact, which lets this case
  // pass IsCabinet and fail ValidateCabinet.
  std::string beyond = good;
  beyond[36] = '\x00';  // coffCabStart := 0x7F000000
  beyond[37] = '\x00';
  beyond[38] = '\x00';
  beyond[39] = '\x7F';
  struct Case {
    const char* name;
    std::string bytes;
    bool cabinet;
    bool valid;
  };
  // The cases separate the two checks. IsCabinet looks at the four signature bytes, so a file of
  // just "MSCF" passes and three bytes do not. ValidateCabinet needs usable tables: cut at 40
  // bytes, the header is whole but the 8-byte folder entry is half missing.
  const Case cases[] = {
      {"good.cab", good, true, true},
      {"beyond.cab", beyond, true, false},
      {"short.cab", "MSC", false, false},
      {"text.cab", "MSCX and more", false, false},
      {"head.cab", "MSCF", true, false},
      {"tables.cab", good.substr(0, 40), true, false},
  };
  for (const Case& test : cases) {
    const std::u16string path = WriteCabinet(test.name, test.bytes);
    EXPECT_EQ(test.cabinet, CCabReader::IsCabinet(path)) << test.name;
    EXPECT_EQ(test.valid, CCabReader::ValidateCabinet(path)) << test.name;
  }
  // A file that cannot be opened is answered with false, the same as one with other contents.
  EXPECT_FALSE(CCabReader::IsCabinet(ToU16(dir_.File("missing.cab"))));
  CabHeader header;
  EXPECT_TRUE(CCabReader::ReadCabinetHeader(WriteCabinet("good.cab", good), &header));
  EXPECT_EQ(1, header.cFiles);
}

TEST_F(CabFileTest, ExtractsIntoTheFolderCreatingIt) {
  const std::string plain = cabtest::TextBytes(40000, 10);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::MszipFolder(plain, 32768, true));
  c.files = {{"first.exe", 30000}, {"second.dll", 10000}};
  const std::u16string cab = WriteCabinet("two.cab", cabtest::Build(c));
  // Nothing creates this folder beforehand; the first extraction has to.
  const std::u16string folder = Folder("HXTemp");
  CCabReader reader;
  ASSERT_TRUE(reader.OpenCabinet(cab));
  ASSERT_EQ(ExtractResult::kWritten, reader.ExtractFirst(folder));
  // memberPath gives the full path of the member just extracted, so it must be read before the
  // next extraction.
  EXPECT_EQ(folder + u"first.exe", reader.memberPath());
  // second.dll covers 30,000 to 40,000 and crosses the block border at 32,768, so the writing to
  // files is also tested over two blocks.
  ASSERT_EQ(ExtractResult::kWritten, reader.ExtractNext(folder));
  reader.CloseCabinet();
  std::string first, second;
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("HXTemp") + Separator() + "first.exe", &first));
  EXPECT_TRUE(plain.substr(0, 30000) == first);
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("HXTemp") + Separator() + "second.dll", &second));
  EXPECT_TRUE(plain.substr(30000) == second);
}

TEST_F(CabFileTest, UnsafeNamesAreWrittenFlattenedInsideTheFolder) {
  const std::string plain = cabtest::TextBytes(400, 11);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder(plain, 400));
  // Names with both kinds of slash, one with a harmless subfolder, and one that is nothing but a
  // reference to the parent folder.
  c.files = {{"..\\..\\escape.exe", 100}, {"../up.exe", 100}, {"sub/inner.dll", 100}, {"..", 100}};
  const std::u16string cab = WriteCabinet("names.cab", cabtest::Build(c));
  const std::u16string folder = Folder("out");
  std::vector<std::u16string> paths;
  ASSERT_TRUE(ExtractCabinetMembers(cab, folder, MemberFiles::kKeep, [&](const ExtractedMember& m) {
    // Such members are extracted under another name, not refused, so their contents can still be
    // examined.
    EXPECT_EQ(ExtractResult::kWritten, m.result) << m.index;
    paths.push_back(m.path);
    return true;
  }));
  // Each slash or backslash becomes an underscore and the dots stay: "../up.exe" turns into
  // ".._up.exe". The bare ".." has no slash to replace and would still mean the parent folder, so
  // its dots are replaced too.
  const std::vector<std::u16string> expected = {folder + u".._.._escape.exe", folder + u".._up.exe",
                                                folder + u"sub_inner.dll", folder + u"__"};
  EXPECT_EQ(expected, paths);
  for (size_t i = 0; i < expected.size(); ++i) {
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(halvex::Utf16ToUtf8(expected[i]), &bytes)) << i;
    // Every member is 100 bytes long, so member i must hold the data from i x 100 on; this shows
    // that renaming did not mix up the contents.
    EXPECT_EQ(plain.substr(i * 100, 100), bytes);
  }
  EXPECT_EQ(-1, testsupport::FileSize(dir_.File("escape.exe")));
  // Taken literally from the folder "out", "../up.exe" would land here. FileSize answers -1 for a
  // file that does not exist.
  EXPECT_EQ(-1, testsupport::FileSize(dir_.File("up.exe")));
}

TEST_F(CabFileTest, ExtractAllDeletesEachMemberAfterItsCallbackAndCanStop) {
  const std::string plain = cabtest::TextBytes(300, 12);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder(plain, 300));
  c.files = {{"a.exe", 100}, {"empty", 0}, {"b.exe", 100}, {"c.exe", 100}};
  const std::u16string cab = WriteCabinet("scan.cab", cabtest::Build(c));
  const std::u16string folder = Folder("HXTemp");
  std::vector<std::string> seen;
  ASSERT_TRUE(ExtractCabinetMembers(cab, folder, MemberFiles::kDeleteAfterCallback, [&](const ExtractedMember& m) {
    std::string bytes;
    // The empty member comes with a name but without a path, as no file is written for it; the
    // callback is still called.
    if (!m.path.empty()) {
      EXPECT_TRUE(testsupport::ReadFile(halvex::Utf16ToUtf8(m.path), &bytes));
    }
    seen.push_back(halvex::Utf16ToUtf8(m.name) + "=" + std::to_string(bytes.size()));
    // False asks the extraction to stop. Index 2 is b.exe, so c.exe is never delivered. Stopping
    // this way is no failure, and the function still returns true.
    return m.index < 2;
  }));
  EXPECT_EQ((std::vector<std::string>{"a.exe=100", "empty=0", "b.exe=100"}), seen);
  EXPECT_EQ(-1, testsupport::FileSize(halvex::Utf16ToUtf8(folder + u"a.exe")));
  // The file of the member whose callback ended the run is deleted as well, so an early stop
  // leaves nothing of it behind.
  EXPECT_EQ(-1, testsupport::FileSize(halvex::Utf16ToUtf8(folder + u"b.exe")));
  // False is kept for a file that cannot be read as a cabinet at all.
  EXPECT_FALSE(ExtractCabinetMembers(WriteCabinet("plain.txt", "not a cabinet"), folder, MemberFiles::kKeep,
                                     [](const ExtractedMember&) { return true; }));
}

}  // namespace
}  // namespace halvex::cab
