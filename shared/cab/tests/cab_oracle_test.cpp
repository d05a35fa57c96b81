// Cabinets that other tools wrote (gcab, ClamAV's sample) and cabinets with
// history-carrying MSZIP blocks, checked against cabextract: every member
// extracts identical, and every rewrite passes cabextract's test and keeps
// its clean members.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "shared/cab/cab_extract_all.h"
#include "shared/cab/cab_repair.h"
#include "testsupport/cab_builder.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace halvex::cab {
namespace {

// Fixed path outside the temporary folder; the test that uses it skips itself when FileSize
// reports a negative size for it.
const char kClamCab[] = "/usr/share/clamav-testfiles/clam.cab";

// Asks the shell's own lookup, so a tool counts as present when its name resolves on PATH; the
// output is discarded and just the exit status matters.
bool HaveTool(const char* name) { return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0; }

// Returns the raw std::system status, not a decoded exit code, so compare it with 0 and nothing
// else. In a list such as "cd x && gcab ..." the appended redirection binds to the last command
// alone.
int RunShell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Single quotes keep spaces and dollar signs literal in the shell. The path itself must not
// contain a single quote, which would end the quoting.
std::string Quote(const std::string& path) { return "'" + path + "'"; }

// One extracted member. index is its position in the cabinet's file table, and bytes stays empty
// when the extractor reports no output path.
struct Member {
  uint32_t index;
  std::string name;
  std::string bytes;
};

// Our reader's view: every member, in file-table order.
std::vector<Member> OurMembers(const std::string& cabinet, const std::string& folder) {
  std::vector<Member> members;
  // EXPECT rather than ASSERT further down, because gtest's ASSERT macros need a function that
  // returns void.
  const bool valid = ExtractCabinetMembers(Utf8ToUtf16(cabinet), Utf8ToUtf16(folder + "/"), MemberFiles::kDeleteAfterCallback,
                                           [&](const ExtractedMember& m) {
                                             Member member{m.index, Utf16ToUtf8(m.name), ""};
                                             // The file has to be read inside the callback:
                                             // kDeleteAfterCallback removes it once the callback
                                             // returns. An empty path means that no file was
                                             // written, so there is nothing to read.
                                             if (!m.path.empty()) testsupport::ReadFile(Utf16ToUtf8(m.path), &member.bytes);
                                             members.push_back(member);
                                             return true;
                                           });
  EXPECT_TRUE(valid) << cabinet;
  // The reader may deliver members in the order of their data. Sorting by index makes a position
  // in this vector equal the file-table index, which ExpectSoundRewrite relies on when it picks
  // members to zero.
  std::sort(members.begin(), members.end(), [](const Member& x, const Member& y) { return x.index < y.index; });
  return members;
}

// Compares every member with what cabextract writes for it.
void ExpectSameAsCabextract(const std::string& cabinet, testsupport::TempDir& dir) {
  const std::string theirs = dir.File("cabextract-out");
  // A failed ASSERT in this helper returns from the helper alone; the calling test carries on with
  // its next statement.
  ASSERT_EQ(0, RunShell("cabextract -q -d " + Quote(theirs) + " " + Quote(cabinet))) << cabinet;
  const auto ours = OurMembers(cabinet, dir.File("ours"));
  // Without this check an extraction that yields no members would pass, as the loop would compare
  // nothing.
  ASSERT_FALSE(ours.empty());
  for (const Member& member : ours) {
    std::string expected;
    ASSERT_TRUE(testsupport::ReadFile(theirs + "/" + member.name, &expected)) << member.name;
    // The sizes are compared first so that a failure shows both lengths; the contents go through
    // EXPECT_TRUE, which keeps large binary strings out of the failure message.
    EXPECT_EQ(expected.size(), member.bytes.size()) << member.name;
    EXPECT_TRUE(expected == member.bytes) << member.name << " differs from cabextract's";
  }
  // The folder name is reused by the next call in the same test, so leftovers could otherwise
  // stand in for files that cabextract failed to write.
  RunShell("rm -rf " + Quote(theirs));
}

class CabOracleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running. The check covers the whole fixture, so
    // tests that use just one of the two tools are skipped as well.
    if (!HaveTool("gcab") || !HaveTool("cabextract")) GTEST_SKIP() << "gcab and cabextract are needed (Debian packages gcab, cabextract)";
  }

  // Files of many sizes, text and noise, written into the temporary folder.
  std::vector<std::string> WriteSamples() {
    // Sizes sit on and around 32,768, the most an MSZIP block can hold: one byte less, exact, one
    // byte more, then two whole blocks. Together they make 518,043 bytes, so members also begin
    // and end in the middle of blocks.
    const size_t sizes[] = {1, 100, 4095, 32767, 32768, 32769, 65536, 100000, 250000, 7};
    std::vector<std::string> names;
    RunShell("mkdir -p " + Quote(dir_.File("in")));
    for (size_t i = 0; i < std::size(sizes); ++i) {
      const std::string name = "sample" + std::to_string(i) + (i % 2 ? ".exe" : ".txt");
      // Samples 1, 4 and 7 (100, 32,768 and 100,000 bytes) are noise, the others text. The index
      // is also passed as the second argument, so a repeated call writes the same contents again.
      const std::string bytes = i % 3 == 1 ? cabtest::NoiseBytes(sizes[i], i) : cabtest::TextBytes(sizes[i], i);
      EXPECT_TRUE(testsupport::WriteFile(dir_.File("in") + "/" + name, bytes));
      samples_[name] = bytes;
      names.push_back(name);
    }
    return names;
  }

  std::string MakeGcab(bool zip) {
    const std::string cab = dir_.File(zip ? "gcab-zip.cab" : "gcab-stored.cab");
    std::string command = "cd " + Quote(dir_.File("in")) + " && gcab -c -n " + std::string(zip ? "-z " : "") + Quote(cab);
    // WriteSamples runs here, before the command does, so the inputs exist by the time gcab
    // starts. The order of the names on the command line is the order in which gcab is given the
    // members.
    for (const std::string& name : WriteSamples()) command += " " + name;
    EXPECT_EQ(0, RunShell(command));
    return cab;
  }

  std::string WriteCabinet(const std::string& name, const std::string& bytes) {
    const std::string path = dir_.File(name);
    EXPECT_TRUE(testsupport::WriteFile(path, bytes));
    return path;
  }

  // Rewrites cabinet with the given members zeroed and checks it with
  // cabextract: it passes the test, the zeroed members are zero bytes and
  // every other member is as it was.
  void ExpectSoundRewrite(const std::string& cabinet, const std::vector<size_t>& zeroed) {
    std::vector<CabMemberInfo> members;
    std::vector<std::string> names;
    // members and names are filled in file-table order, so the same index addresses a member in
    // both and in zeroed. The sizes come from our own extraction.
    for (const Member& m : OurMembers(cabinet, dir_.File("sizes"))) {
      members.push_back({static_cast<uint32_t>(m.bytes.size()), 0, 0, 0});
      names.push_back(m.name);
    }
    for (size_t i : zeroed) members[i].infected = 1;
    const std::string temp = dir_.File("HXTemp") + "/";
    const RepairOutcome outcome = RepairCabinet(Utf8ToUtf16(cabinet), members.data(), members.size(), Utf8ToUtf16(temp));
    // The output path is used from here on, so any result other than kRepaired ends the check.
    ASSERT_EQ(RepairResult::kRepaired, outcome.result) << cabinet;
    const std::string rewritten = Utf16ToUtf8(outcome.outputPath);
    // Unless the outcome reports a new layout, blocks were replaced in place, and the file must
    // keep its exact length.
    if (!outcome.newLayout) EXPECT_EQ(testsupport::FileSize(cabinet), testsupport::FileSize(rewritten));
    EXPECT_EQ(0, RunShell("cabextract -t " + Quote(rewritten))) << "cabextract -t fails on the rewrite of " << cabinet;
    const std::string before = dir_.File("before");
    const std::string after = dir_.File("after");
    // Both sides are unpacked by cabextract, not by our reader, so a mistake shared by our reader
    // and our rewriter cannot hide here.
    ASSERT_EQ(0, RunShell("cabextract -q -d " + Quote(before) + " " + Quote(cabinet)));
    ASSERT_EQ(0, RunShell("cabextract -q -d " + Quote(after) + " " + Quote(rewritten)));
    for (size_t i = 0; i < names.size(); ++i) {
      std::string old_bytes, new_bytes;
      ASSERT_TRUE(testsupport::ReadFile(before + "/" + names[i], &old_bytes));
      ASSERT_TRUE(testsupport::ReadFile(after + "/" + names[i], &new_bytes));
      const bool is_zeroed = std::find(zeroed.begin(), zeroed.end(), i) != zeroed.end();
      // A zeroed member keeps its length: a 100-byte member must come back as 100 zero bytes, not
      // as an empty file.
      EXPECT_TRUE((is_zeroed ? std::string(old_bytes.size(), '\0') : old_bytes) == new_bytes) << names[i];
    }
    RunShell("rm -rf " + Quote(before) + " " + Quote(after) + " " + Quote(temp));
  }

  // gtest builds a new fixture object for each test, so neither the folder nor the samples carry
  // over from one test to another.
  testsupport::TempDir dir_;
  std::map<std::string, std::string> samples_;
};

TEST_F(CabOracleTest, GcabCabinetsExtractAsCabextractAndAsTheirSources) {
  for (bool zip : {false, true}) {
    SCOPED_TRACE(zip ? "gcab -z" : "gcab");
    const std::string cab = MakeGcab(zip);
    ExpectSameAsCabextract(cab, dir_);
    // Agreement with cabextract is not enough here, since the sources are known. An unexpected
    // name makes samples_ yield an empty string, which fails for a member that has bytes.
    for (const Member& m : OurMembers(cab, dir_.File("ours"))) EXPECT_TRUE(samples_[m.name] == m.bytes) << m.name;
  }
}

TEST_F(CabOracleTest, ClamavSampleCabinetExtractsAsCabextract) {
  if (testsupport::FileSize(kClamCab) < 0) GTEST_SKIP() << kClamCab << " is missing (Debian package clamav-testfiles)";
  ExpectSameAsCabextract(kClamCab, dir_);
}

TEST_F(CabOracleTest, HistoryCarryingCabinetsExtractAsCabextract) {
  // The file sizes add up to each folder's data: 1 + 100,000 + 49,999 = 150,000 for a, 40,000 for
  // b, and 30,000 + 40,000 = 70,000 for d. a2.txt covers offsets 1 to 100,000 and so runs through
  // four blocks, each of which may refer back to the one before.
  const std::string a = cabtest::TextBytes(150000, 1);
  const std::string b = cabtest::NoiseBytes(40000, 2);
  const std::string d = a.substr(1000, 20000) + cabtest::TextBytes(50000, 3);
  cabtest::Cabinet c;
  c.folders = {cabtest::MszipFolder(a, 32768, true), cabtest::StoredFolder(b, 32768),
               cabtest::MszipFolder(d, 32768, true, 1)};
  c.files = {{"a1.txt", 1}, {"a2.txt", 100000}, {"a3.txt", 49999}, {"b.bin", 40000}, {"d1.txt", 30000}, {"d2.txt", 40000}};
  ExpectSameAsCabextract(WriteCabinet("history.cab", cabtest::Build(c)), dir_);
  EXPECT_EQ(0, RunShell("cabextract -t " + Quote(dir_.File("history.cab"))));

  // Same folders and files, now with 20 extra bytes after the header, 4 after each folder entry
  // and 8 after each block header. A reader that ignores them loses its place at the first table.
  cabtest::Cabinet reserved = c;
  reserved.reserve = true;
  reserved.cbCFHeader = 20;
  reserved.cbCFFolder = 4;
  reserved.cbCFData = 8;
  ExpectSameAsCabextract(WriteCabinet("reserved.cab", cabtest::Build(reserved)), dir_);
  EXPECT_EQ(0, RunShell("cabextract -t " + Quote(dir_.File("reserved.cab"))));
}

// Members listed in another order than their data, in folders whose data
// do not follow each other directly: placed by iFolder, the folder's
// coffCabStart and uoffFolderStart, as cabextract places them.
cabtest::Cabinet ReorderedCabinet() {
  cabtest::Cabinet c;
  // The members tile each folder without gaps: 0, 20,000 and 60,000 start the three in folder 0, 0
  // and 2,500 the two in folder 1, 0 and 30,000 the two in folder 2.
  c.folders = {cabtest::MszipFolder(cabtest::TextBytes(70000, 31), 32768, true),
               cabtest::StoredFolder(cabtest::NoiseBytes(5000, 32), 2000),
               cabtest::MszipFolder(cabtest::TextBytes(40000, 33), 32768, true, 1)};
  // The gaps mean that a folder's data no longer begins where the previous folder's ends, so its
  // start must come from its table entry.
  c.folders[1].gapBefore = "bytes between the folders' data";
  c.folders[2].gapBefore = std::string(777, 'g');
  c.files = {{"evil.exe", 2500, 1, 2500},    {"clean.txt", 2500, 1, 0}, {"d-tail.txt", 10000, 2, 30000},
             {"a-middle.txt", 40000, 0, 20000}, {"a-head.txt", 20000, 0, 0}, {"d-head.txt", 30000, 2, 0},
             {"a-tail.txt", 10000, 0, 60000}};
  return c;
}

TEST_F(CabOracleTest, ReorderedTablesAndSeparateFoldersExtractAsCabextract) {
  const std::string cab = WriteCabinet("reordered.cab", cabtest::Build(ReorderedCabinet()));
  EXPECT_EQ(0, RunShell("cabextract -t " + Quote(cab)));
  ExpectSameAsCabextract(cab, dir_);
  // evil.exe starts at 2,500, inside the block that covers 2,000 to 4,000, whose first 500 bytes
  // belong to clean.txt. Zeroing must therefore split a block between two members.
  ExpectSoundRewrite(cab, {0});
  // d-tail.txt and a-head.txt lie in two MSZIP folders. a-head.txt ends at 20,000 within the first
  // block, so later blocks of a-middle.txt may hold matches that reach into the zeroed bytes, yet
  // must decode as before.
  ExpectSoundRewrite(cab, {2, 4});
}

// Members whose blocks gcab could not compress: a zeroed block compresses
// far better, but the blocks after it, in the same folder, must then be
// written anew, and a block that held zeros and now holds noise cannot fit.
TEST_F(CabOracleTest, RewritesOfIncompressibleMembersGetNewBlockSizes) {
  RunShell("mkdir -p " + Quote(dir_.File("raw")));
  // The odd sizes shift the members off the block borders. noise.bin begins at 1 + 32,769 =
  // 32,770, two bytes into the second 32,768-byte block, and ends two bytes into the third.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"one.txt", "x"},
      {"text.txt", cabtest::TextBytes(32769, 41)},
      {"noise.bin", cabtest::NoiseBytes(32768, 42)},
      {"ten.txt", cabtest::TextBytes(10, 43)},
      {"more-noise.exe", cabtest::NoiseBytes(32769, 44)},
  };
  std::string command = "cd " + Quote(dir_.File("raw")) + " && gcab -c -z -n " + Quote(dir_.File("incompressible.cab"));
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("raw") + "/" + name, bytes));
    command += " " + name;
  }
  ASSERT_EQ(0, RunShell(command));
  const std::string cab = dir_.File("incompressible.cab");
  // Indexes count from 0, while the trace message counts from 1. Each set is applied to the same
  // source cabinet, since the rewrite goes to a path of its own.
  for (const std::vector<size_t>& zeroed : std::vector<std::vector<size_t>>{{1}, {0}, {2}, {4}, {1, 3}, {0, 1, 2, 3, 4}}) {
    SCOPED_TRACE(zeroed.size() == 1 ? "member " + std::to_string(zeroed[0] + 1) : "several members");
    ExpectSoundRewrite(cab, zeroed);
  }
}

TEST_F(CabOracleTest, RewritesPassCabextractAndKeepCleanMembers) {
  const std::string stored = MakeGcab(false);
  // Members 1 and 7 are both noise, 100 and 100,000 bytes long, so their zeroed contents differ
  // plainly from the old ones.
  ExpectSoundRewrite(stored, {1, 7});
  const std::string zipped = MakeGcab(true);
  // Member 0 is a single byte, so zeroing it changes a block that the following samples share.
  ExpectSoundRewrite(zipped, {0});
  ExpectSoundRewrite(zipped, {3, 8});

  const std::string text = cabtest::TextBytes(120000, 4);
  cabtest::Cabinet c;
  c.reserve = true;
  c.cbCFHeader = 20;
  c.cbCFFolder = 4;
  c.cbCFData = 8;
  // two.exe covers 40,000 to 70,000 and shares its first block with one.txt and its last with
  // three.dll. The fourth block, wholly three.dll's, can refer back into the third, whose start is
  // zeroed.
  c.folders = {cabtest::MszipFolder(text, 32768, true, 1)};
  c.files = {{"one.txt", 40000}, {"two.exe", 30000}, {"three.dll", 50000}};
  ExpectSoundRewrite(WriteCabinet("history-reserved.cab", cabtest::Build(c)), {1});
}

}  // namespace
}  // namespace halvex::cab
