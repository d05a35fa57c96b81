// CCabRepair: the rewrite keeps the layout and every clean byte, zeroes the
// infected members, and fails whole rather than write a broken cabinet.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/bytes/bytes.h"
#include "shared/cab/cab_checksum.h"
#include "shared/cab/cab_repair.h"
#include "testsupport/cab_builder.h"
#include "shared/cab/tests/extract_in_memory.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace halvex::cab {
namespace {

// Makes one table entry for each size, in cabinet order. The numbers in infected are indices into
// sizes and are used unchecked, so Members({100, 200, 50}, {1}) marks the 200-byte member.
std::vector<CabMemberInfo> Members(const std::vector<uint32_t>& sizes, const std::vector<int>& infected) {
  std::vector<CabMemberInfo> members;
  for (uint32_t size : sizes) members.push_back({size, 0, 0, 0});
  for (int i : infected) members[static_cast<size_t>(i)].infected = 1;
  return members;
}

// What one run produced: the verdict together with whatever reached the sink, so a test can check
// both.
struct Rewrite {
  RepairOutcome outcome;
  std::string bytes;
};

// Runs Rebuild from memory to memory, so these tests need no files. The member table goes in as
// given, even when it disagrees with the cabinet, which the mismatch cases rely on.
Rewrite RunRepair(const std::string& cabinet, const std::vector<CabMemberInfo>& members) {
  MemorySource source(reinterpret_cast<const uint8_t*>(cabinet.data()), cabinet.size());
  MemorySink sink;
  CCabRepair repair;
  Rewrite r;
  r.outcome = repair.Rebuild(source, members.data(), members.size(), sink);
  r.bytes.assign(sink.bytes().begin(), sink.bytes().end());
  return r;
}

// Decodes the rewritten cabinet through CCabReader, so a test compares what a reader gets out of
// it and not just raw bytes.
std::vector<std::string> ReadMembers(const std::string& cabinet) { return cabtest::MemberBytes(cabinet); }

// The offsets of the CFDATA records Build wrote for a one-folder cabinet.
std::vector<size_t> BlockOffsets(const cabtest::Cabinet& c) {
  std::vector<size_t> offsets;
  size_t at = cabtest::FirstBlockOffset(c);
  for (const cabtest::Folder& folder : c.folders) {
    for (const cabtest::Block& block : folder.blocks) {
      offsets.push_back(at);
      // A record is an 8-byte header (checksum, cbData, cbUncomp), the per-block reserve area and
      // the data. Bytes placed between folders are not counted, so the offsets hold only when the
      // folders' blocks lie back to back.
      at += 8 + c.cbCFData + block.data.size();
    }
  }
  // One extra entry, the end of the last block. It lets blocks[i + 1] - blocks[i] give a record's
  // length, and loops over real blocks must stop one entry short.
  offsets.push_back(at);
  return offsets;
}

// Recomputes one record's checksum and compares it with the stored one at offset 0. The reserve
// argument must equal the cabinet's cbCFData: the data begins after it, at offset 8 + reserve, and
// a wrong value would sum the wrong bytes.
bool ChecksumHolds(const std::string& cabinet, size_t offset, uint8_t reserve) {
  const auto* p = reinterpret_cast<const uint8_t*>(cabinet.data()) + offset;
  const uint16_t cb_data = GetLe16(p + 4);
  return GetLe32(p) == DataBlockChecksum(p + 4, p + 8 + reserve, cb_data);
}

// One stored block holds all three members: bytes 0-99, 100-299 and 300-349. Stored data maps one
// to one onto member bytes, so the zeroed range can be checked directly in the file.
TEST(CabRepairTest, StoredMemberIsZeroedAndTheRestKept) {
  const std::string plain = cabtest::TextBytes(350, 1);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder(plain, 350));
  c.files = cabtest::Files({100, 200, 50});
  const std::string original = cabtest::Build(c);
  const Rewrite r = RunRepair(original, Members({100, 200, 50}, {1}));
  ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
  EXPECT_EQ(1u, r.outcome.blocksRewritten);
  ASSERT_EQ(original.size(), r.bytes.size());
  // With no reserve area the data starts right after the 8-byte record header, so data - 8 is the
  // checksum and data - 4 is cbData followed by cbUncomp.
  const size_t data = cabtest::FirstBlockOffset(c) + 8;
  EXPECT_EQ(original.substr(0, data - 8), r.bytes.substr(0, data - 8));
  EXPECT_EQ(original.substr(data - 4, 4), r.bytes.substr(data - 4, 4)) << "cbData and cbUncomp stay";
  EXPECT_EQ(original.substr(data, 100), r.bytes.substr(data, 100));
  // The infected member starts after the 100 bytes of the first one and is 200 long, so the zeros
  // must end exactly at data + 300.
  EXPECT_EQ(std::string(200, '\0'), r.bytes.substr(data + 100, 200));
  EXPECT_EQ(original.substr(data + 300), r.bytes.substr(data + 300));
  EXPECT_TRUE(ChecksumHolds(r.bytes, cabtest::FirstBlockOffset(c), 0));
  // Zeroing text changes the sum, so the stored checksum has to differ from the original one as
  // well as match the new data.
  EXPECT_NE(original.substr(data - 8, 4), r.bytes.substr(data - 8, 4));
}

TEST(CabRepairTest, MszipMemberFillingTheMiddleBlockChangesOnlyThatBlock) {
  // Three different kinds of content: the third block finds nothing to
  // refer back to in the second, so with history too it decodes the same
  // once the second is zeroed.
  const std::string plain =
      cabtest::TextBytes(32768, 2) + cabtest::NoiseBytes(32768, 3) + cabtest::NoiseBytes(32768, 4);
  // Runs the same layout twice, with blocks that may refer back to earlier output and with blocks
  // that stand alone. The expected result is the same in both.
  for (bool history : {false, true}) {
    SCOPED_TRACE(history ? "history" : "independent blocks");
    cabtest::Cabinet c;
    c.folders.push_back(cabtest::MszipFolder(plain, 32768, history));
    c.files = cabtest::Files({32768, 32768, 32768});
    const std::string original = cabtest::Build(c);
    const Rewrite r = RunRepair(original, Members({32768, 32768, 32768}, {1}));
    ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
    ASSERT_EQ(original.size(), r.bytes.size());
    const auto blocks = BlockOffsets(c);
    // The header, the tables and the first block come before the infected data, so they must be
    // identical byte for byte.
    EXPECT_EQ(original.substr(0, blocks[1]), r.bytes.substr(0, blocks[1]));
    // The record keeps its length although zeros compress far better than noise, so the blocks
    // after it do not move.
    EXPECT_NE(original.substr(blocks[1], blocks[2] - blocks[1]), r.bytes.substr(blocks[1], blocks[2] - blocks[1]));
    EXPECT_EQ(original.substr(blocks[1] + 4, 4), r.bytes.substr(blocks[1] + 4, 4)) << "cbData and cbUncomp stay";
    EXPECT_TRUE(ChecksumHolds(r.bytes, blocks[1], 0));
    const auto members = ReadMembers(r.bytes);
    ASSERT_EQ(3u, members.size());
    EXPECT_TRUE(plain.substr(0, 32768) == members[0]);
    EXPECT_TRUE(std::string(32768, '\0') == members[1]);
    // The third member starts at 2 * 32768 = 65536.
    EXPECT_TRUE(plain.substr(65536) == members[2]);
    EXPECT_EQ(1u, r.outcome.blocksRewritten);
    EXPECT_EQ(original.substr(blocks[2]), r.bytes.substr(blocks[2]));
  }
}

TEST(CabRepairTest, LaterBlocksThatReferIntoZeroedBytesAreReencoded) {
  // The second block opens with a phrase that only the first block held, so
  // its stream refers back into the infected first member; the third block
  // refers only into the second, whose output does not change.
  const std::string phrase = cabtest::NoiseBytes(300, 3);
  // 300 + 32468 = 32768, so each phrase opens a block and the two copies lie exactly 32768 bytes
  // apart, the longest distance deflate can refer back.
  const std::string plain = phrase + cabtest::TextBytes(32468, 4) + phrase + cabtest::TextBytes(32468, 5) +
                            cabtest::TextBytes(32768, 6);
  const std::string other = cabtest::TextBytes(5000, 7);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::MszipFolder(plain, 32768, true, 1));
  c.folders.push_back(cabtest::MszipFolder(other, 2000, true, 1));
  const std::vector<uint32_t> sizes = {32768, 32768, 32768, 5000};
  c.files = cabtest::Files(sizes);
  const std::string original = cabtest::Build(c);
  // Only member 0 is infected, yet two rewritten blocks are expected: the first because it is
  // zeroed, the second because its references would now copy zeros into a clean member.
  const Rewrite r = RunRepair(original, Members(sizes, {0}));
  ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
  EXPECT_EQ(2u, r.outcome.blocksRewritten);
  const auto blocks = BlockOffsets(c);
  // The second block's compressed bytes change while its decoded output, checked below as
  // members[1], stays the same.
  EXPECT_NE(original.substr(blocks[1], blocks[2] - blocks[1]), r.bytes.substr(blocks[1], blocks[2] - blocks[1]));
  EXPECT_EQ(original.substr(blocks[2]), r.bytes.substr(blocks[2])) << "the third block and the second folder stay";
  const auto members = ReadMembers(r.bytes);
  ASSERT_EQ(4u, members.size());
  EXPECT_TRUE(std::string(32768, '\0') == members[0]);
  EXPECT_TRUE(plain.substr(32768, 32768) == members[1]);
  EXPECT_TRUE(plain.substr(65536) == members[2]);
  EXPECT_TRUE(other == members[3]);
  // Only the first two blocks were rewritten, so only their checksums had to be computed anew.
  for (size_t i = 0; i < 2; ++i) EXPECT_TRUE(ChecksumHolds(r.bytes, blocks[i], 0)) << "block " << i;
}

// The 70000 bytes fill blocks of 32768, 32768 and 4464. The members cover 0-9, 10-30009,
// 30010-35009 and 35010-69999, so the infected third one has 2758 bytes in the first block and
// 2242 in the second, and both blocks also hold clean bytes.
TEST(CabRepairTest, ReserveAreasAndMultipleInfectedMembers) {
  const std::string plain = cabtest::TextBytes(70000, 5);
  cabtest::Cabinet c;
  c.reserve = true;
  c.cbCFHeader = 20;
  c.cbCFFolder = 4;
  c.cbCFData = 8;
  c.folders.push_back(cabtest::MszipFolder(plain, 32768, true));
  const std::vector<uint32_t> sizes = {10, 30000, 5000, 34990};
  c.files = cabtest::Files(sizes);
  const std::string original = cabtest::Build(c);
  const Rewrite r = RunRepair(original, Members(sizes, {0, 2}));
  ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
  // The reserve areas count towards every offset, and an unchanged total shows that the rewrite
  // stayed within the old layout.
  ASSERT_EQ(original.size(), r.bytes.size());
  const auto members = ReadMembers(r.bytes);
  ASSERT_EQ(4u, members.size());
  EXPECT_TRUE(std::string(10, '\0') == members[0]);
  EXPECT_TRUE(plain.substr(10, 30000) == members[1]);
  EXPECT_TRUE(std::string(5000, '\0') == members[2]);
  // 10 + 30000 + 5000 = 35010, where the last clean member begins.
  EXPECT_TRUE(plain.substr(35010) == members[3]);
  const auto blocks = BlockOffsets(c);
  // The bound i + 1 skips the closing end offset, which has no record behind it. The 8 is cbCFData
  // as set above.
  for (size_t i = 0; i + 1 < blocks.size(); ++i) EXPECT_TRUE(ChecksumHolds(r.bytes, blocks[i], 8)) << i;
}

TEST(CabRepairTest, MembersAreZeroedWhereTheirFolderAndOffsetPlaceThem) {
  const std::string text = cabtest::TextBytes(5000, 11);
  const std::string zipped = cabtest::TextBytes(70000, 12);
  for (bool mszip : {false, true}) {
    SCOPED_TRACE(mszip ? "mszip folders" : "stored folders");
    cabtest::Cabinet c;
    c.folders = {mszip ? cabtest::MszipFolder(zipped, 32768, true) : cabtest::StoredFolder(zipped, 32768),
                 cabtest::StoredFolder(text, 2000)};
    // Puts bytes between the folders, so the second folder has to be found through its own table
    // entry and not by running on from the end of the first.
    c.folders[1].gapBefore = "between";
    // Listed out of data order: the infected member comes first in the table
    // but holds the second half of the second folder.
    c.files = {{"evil.exe", 2500, 1, 2500}, {"clean.txt", 2500, 1, 0}, {"z-tail", 30000, 0, 40000},
               {"z-head", 40000, 0, 0}};
    const std::string original = cabtest::Build(c);
    // The sizes follow the table order, not the data order. Index 0 is evil.exe, at 2500-4999 of
    // the second folder, and index 2 is z-tail, at 40000-69999 of the first, which starts inside
    // one block and ends in the next.
    const Rewrite r = RunRepair(original, Members({2500, 2500, 30000, 40000}, {0, 2}));
    ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
    std::map<std::u16string, std::string> got;
    // Collected by name, so the checks do not depend on the order in which the reader returns the
    // members.
    for (const auto& member : cabtest::ExtractInMemory(r.bytes)) got[member.name] = member.bytes;
    ASSERT_EQ(4u, got.size());
    EXPECT_TRUE(std::string(2500, '\0') == got[u"evil.exe"]);
    EXPECT_TRUE(text.substr(0, 2500) == got[u"clean.txt"]);
    EXPECT_TRUE(std::string(30000, '\0') == got[u"z-tail"]);
    EXPECT_TRUE(zipped.substr(0, 40000) == got[u"z-head"]);
  }
}

// A block that grows past its data area: the cabinet is laid out anew with
// the block at its new size and every later offset moved.
TEST(CabRepairTest, ABlockThatNoLongerFitsGetsANewSizeAndTheOffsetsFollow) {
  // Noise hardly compresses, so a block that must carry these 3000 bytes itself needs far more
  // room than one that only points back to them.
  const std::string noise = cabtest::NoiseBytes(3000, 6);
  const std::string other = cabtest::TextBytes(5000, 8);
  cabtest::Cabinet c;
  c.reserve = true;
  c.cbCFHeader = 6;
  c.cbCFFolder = 2;
  c.cbCFData = 4;
  // The second block repeats the first by referring back into it; zeroed,
  // the first no longer holds what the second needs.
  c.folders = {cabtest::MszipFolder(noise + noise, 3000, true), cabtest::StoredFolder(other, 2000)};
  c.files = {{"first", 3000}, {"second", 3000}, {"other", 5000}};
  // Seven bytes after the cabinet proper, outside the size its header states.
  const std::string original = cabtest::Build(c) + "TRAILER";
  const Rewrite r = RunRepair(original, Members({3000, 3000, 5000}, {0}));
  ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
  EXPECT_TRUE(r.outcome.newLayout);
  // Subtracting 7 leaves the size of the old cabinet without its trailer. The second block alone
  // grows enough to make the new one larger.
  EXPECT_GT(r.bytes.size(), original.size() - 7);
  const auto* p = reinterpret_cast<const uint8_t*>(r.bytes.data());
  // cbCabinet at offset 8 must equal the whole output, so nothing follows the cabinet once it has
  // been laid out anew.
  EXPECT_EQ(r.bytes.size(), GetLe32(p + 8)) << "cbCabinet";
  // The signature and the reserved field before cbCabinet do not depend on the layout.
  EXPECT_EQ(original.substr(0, 8), r.bytes.substr(0, 8));
  std::map<std::u16string, std::string> got;
  for (const auto& member : cabtest::ExtractInMemory(r.bytes)) {
    // A wrong offset or size in the new tables would show here as a member that fails to extract,
    // before its bytes are compared.
    EXPECT_EQ(ExtractResult::kWritten, member.result);
    got[member.name] = member.bytes;
  }
  EXPECT_TRUE(std::string(3000, '\0') == got[u"first"]);
  EXPECT_TRUE(noise == got[u"second"]);
  EXPECT_TRUE(other == got[u"other"]);
  // Every block of both folders, where the new folder table says it is,
  // carries a checksum that holds.
  const uint32_t folder_table = 36 + 4 + 6;
  // The folder table follows the 36 fixed header bytes, 4 bytes of reserve sizes and 6 bytes of
  // header reserve. An entry takes 8 bytes plus cbCFFolder, here 10 in all: the first block's
  // offset at 0 and the block count at 4.
  for (uint32_t f = 0; f < 2; ++f) {
    uint32_t at = GetLe32(p + folder_table + f * 10);
    const uint16_t blocks = GetLe16(p + folder_table + f * 10 + 4);
    for (uint16_t b = 0; b < blocks; ++b) {
      EXPECT_TRUE(ChecksumHolds(r.bytes, at, 4)) << "folder " << f << " block " << b;
      // Steps over the record header, the 4 reserve bytes and the data, using the cbData just
      // checked. A wrong new size would make the next checksum fail too.
      at += 8 + 4 + GetLe16(p + at + 4);
    }
  }
}

TEST(CabRepairTest, FailsWholeWhenTheRewriteCannotBeSound) {
  const std::string noise = cabtest::NoiseBytes(32000, 6);
  const std::string text = cabtest::TextBytes(3000, 7);
  // Two blocks of 65,535 bytes: the second opens with the noise that ends
  // the first and refers back to it; once the first block is zeroed the
  // second must hold 65,535 bytes of noise itself, which no block can.
  const cabtest::Folder repeat = cabtest::MszipFolder(
      cabtest::TextBytes(33535, 9) + noise + noise + cabtest::NoiseBytes(33535, 10), 65535, true);
  // The payload need not be real LZX data: the expected refusal comes from the folder's
  // compression type.
  cabtest::Folder lzx;
  lzx.typeCompress = 3;
  lzx.blocks.push_back({"lzx-data-here", 13});
  // in_cabinet gives the sizes built into the cabinet and claimed those handed to Rebuild. They
  // differ only in the cases that expect a member table mismatch.
  struct Case {
    const char* what;
    cabtest::Folder folder;
    std::vector<uint32_t> in_cabinet;
    std::vector<uint32_t> claimed;
    std::vector<int> infected;
    RepairResult expected;
    uint32_t uncleaned;
  };
  // Where a block or folder stops the repair, uncleaned is the infected member's index. In the
  // first case that is member 0, although the block that cannot be written belongs to member 1. A
  // mismatched table blames no member, hence kNoMemberIndex. The last case claims the right total
  // of 3000 but one member instead of two.
  const Case cases[] = {
      {"dependent block does not fit", repeat, {65535, 65535}, {65535, 65535}, {0}, RepairResult::kBlockDoesNotFit, 0},
      {"lzx folder", lzx, {5, 8}, {5, 8}, {1}, RepairResult::kUnsupportedCompression, 1},
      {"sizes differ", cabtest::StoredFolder(text, 3000), {1000, 2000}, {1000, 2001}, {0},
       RepairResult::kMemberTableMismatch, kNoMemberIndex},
      {"count differs", cabtest::StoredFolder(text, 3000), {1000, 2000}, {3000}, {0},
       RepairResult::kMemberTableMismatch, kNoMemberIndex},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    cabtest::Cabinet c;
    c.folders.push_back(test.folder);
    c.files = cabtest::Files(test.in_cabinet);
    const Rewrite r = RunRepair(cabtest::Build(c), Members(test.claimed, test.infected));
    EXPECT_EQ(test.expected, r.outcome.result);
    EXPECT_EQ(test.uncleaned, r.outcome.uncleanedMember);
  }
}

TEST(CabRepairTest, TrailingBytesAndUnusedBlocksAreKept) {
  const std::string plain = cabtest::TextBytes(4000, 8);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::StoredFolder(plain, 1000));
  // The members need 2000 of the 4000 bytes, which is two of the four blocks.
  c.files = cabtest::Files({500, 1500});  // the last two blocks belong to no member
  const std::string original = cabtest::Build(c) + "TRAILER";
  const Rewrite r = RunRepair(original, Members({500, 1500}, {0}));
  ASSERT_EQ(RepairResult::kRepaired, r.outcome.result);
  ASSERT_EQ(original.size(), r.bytes.size());
  const auto blocks = BlockOffsets(c);
  // Only the first block holds infected bytes. Everything from the second on must be unchanged,
  // including the unused blocks and the trailer, which stays when the layout does.
  EXPECT_EQ(original.substr(blocks[1]), r.bytes.substr(blocks[1]));
}

TEST(CabRepairTest, RepairCabinetWritesIntoTheTemporaryFolderOrLeavesNothing) {
  testsupport::TempDir dir;
  // File("") gives the folder's path with a separator after it, so cutting off the path leaves the
  // platform's own separator.
  const std::string sep = dir.File("").substr(dir.path().size());
  const std::string plain = cabtest::TextBytes(2000, 9);
  cabtest::Cabinet c;
  c.folders.push_back(cabtest::MszipFolder(plain, 1000, true));
  c.files = cabtest::Files({1200, 800});
  const std::string original = cabtest::Build(c);
  const std::string cab_path = dir.File("infected.cab");
  ASSERT_TRUE(testsupport::WriteFile(cab_path, original));
  // The trailing separator matters because the output path is this text with the cabinet's file
  // name joined on. Nothing in the test creates HXTemp, so the call has to cope with its absence.
  const std::u16string temp = halvex::Utf8ToUtf16(dir.File("HXTemp") + sep);
  // The infected member covers 1200-1999 and so starts 200 bytes into the second block, which also
  // holds the end of the clean member.
  const auto members = Members({1200, 800}, {1});
  const RepairOutcome done = RepairCabinet(halvex::Utf8ToUtf16(cab_path), members.data(), members.size(), temp);
  ASSERT_EQ(RepairResult::kRepaired, done.result);
  EXPECT_EQ(temp + u"infected.cab", done.outputPath);
  std::string rewritten, kept;
  ASSERT_TRUE(testsupport::ReadFile(halvex::Utf16ToUtf8(done.outputPath), &rewritten));
  const auto got = ReadMembers(rewritten);
  ASSERT_EQ(2u, got.size());
  EXPECT_TRUE(plain.substr(0, 1200) == got[0]);
  EXPECT_TRUE(std::string(800, '\0') == got[1]);
  ASSERT_TRUE(testsupport::ReadFile(cab_path, &kept));
  EXPECT_TRUE(kept == original) << "the cabinet itself is the caller's to replace";

  // One byte more than the cabinet's own size for the second member, enough to make the table a
  // mismatch.
  const auto wrong = Members({1200, 801}, {1});
  // A second file name keeps the output of the successful run above from being taken for a
  // leftover of the failed one.
  const std::string other_path = dir.File("other.cab");
  ASSERT_TRUE(testsupport::WriteFile(other_path, original));
  const RepairOutcome failed = RepairCabinet(halvex::Utf8ToUtf16(other_path), wrong.data(), wrong.size(), temp);
  EXPECT_EQ(RepairResult::kMemberTableMismatch, failed.result);
  // The expected -1 stands for no file: a refused repair leaves nothing under the output name.
  EXPECT_EQ(-1, testsupport::FileSize(halvex::Utf16ToUtf8(temp + u"other.cab")));
  EXPECT_EQ(RepairResult::kUnreadable,
            RepairCabinet(halvex::Utf8ToUtf16(dir.File("missing.cab")), members.data(), members.size(), temp).result);
}

}  // namespace
}  // namespace halvex::cab
