// halvex-cab on cabinets that gcab wrote, checked with cabextract.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>

#include "testsupport/cab_builder.h"
#include "testsupport/test_support.h"

namespace {

struct Output {
  int status;
  std::string text;
};

// Runs the tool through the shell with stderr joined to stdout, so tests can look for messages in
// text. The status is -1 when the tool could not be started or did not exit normally. Arguments
// holding paths must come quoted.
Output RunTool(const std::string& args) {
  Output out{-1, ""};
  FILE* pipe = popen((std::string(HALVEX_CAB_TOOL) + " " + args + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  const int raw = pclose(pipe);
  out.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return out;
}

// Gives the raw result of system(), not an exit code, so callers compare it only with 0.
int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class HalvexCabToolTest : public ::testing::Test {
 protected:
  // Builds set.cab from three files before each test, each time in a fresh folder. A skip here
  // also skips the test's body.
  void SetUp() override {
    if (Shell("command -v gcab") != 0 || Shell("command -v cabextract") != 0) {
      GTEST_SKIP() << "gcab and cabextract are needed (Debian packages gcab, cabextract)";
    }
    std::string big(70000, '\0');
    // A fixed pattern that is the same on every run. At 70000 bytes the member is larger than two
    // blocks of 32768, so its data must span at least three.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("first.txt"), std::string(5000, 'a') + "end"));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("second.bin"), big));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("third.exe"), "MZ tiny"));
    cab_ = dir_.File("set.cab");
    // The order of the names fixes the member numbers the tests use: 1 is first.txt, 2 second.bin,
    // 3 third.exe. The command changes into the folder first so that the names are stored without
    // a path.
    ASSERT_EQ(0, Shell("cd '" + dir_.path() + "' && gcab -c -z -n '" + cab_ + "' first.txt second.bin third.exe"));
  }
  testsupport::TempDir dir_;
  std::string cab_;
};

TEST_F(HalvexCabToolTest, ListsMembersInFileTableOrder) {
  const Output out = RunTool("list '" + cab_ + "'");
  EXPECT_EQ(0, out.status);
  // The sizes are those of the unpacked files: 5000 + 3, 70000 and 7 bytes.
  EXPECT_EQ("5003 first.txt\n70000 second.bin\n7 third.exe\n", out.text);
}

TEST_F(HalvexCabToolTest, ExtractsWhatCabextractExtracts) {
  // The folder "ours" does not exist yet, so the tool has to create it.
  ASSERT_EQ(0, RunTool("extract '" + cab_ + "' '" + dir_.File("ours") + "'").status);
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("theirs") + "' '" + cab_ + "'"));
  for (const char* name : {"first.txt", "second.bin", "third.exe"}) {
    std::string ours, theirs;
    ASSERT_TRUE(testsupport::ReadFile(dir_.File("ours") + "/" + name, &ours)) << name;
    ASSERT_TRUE(testsupport::ReadFile(dir_.File("theirs") + "/" + name, &theirs)) << name;
    // Compared inside EXPECT_TRUE so that a failure does not print 70000 bytes of binary data.
    EXPECT_TRUE(ours == theirs) << name;
  }
}

TEST_F(HalvexCabToolTest, ZeroRewritesTheNamedMembers) {
  const std::string out = dir_.File("clean.cab");
  ASSERT_EQ(0, RunTool("zero '" + cab_ + "' '" + out + "' 2").status);
  // These members can be rewritten within their old space, so the cabinet keeps its size.
  EXPECT_EQ(testsupport::FileSize(cab_), testsupport::FileSize(out));
  ASSERT_EQ(0, Shell("cabextract -t '" + out + "'"));
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("x") + "' '" + out + "'"));
  std::string second, third;
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/second.bin", &second));
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/third.exe", &third));
  EXPECT_TRUE(std::string(70000, '\0') == second);
  // The data of third.exe follow the zeroed member, so this shows that zeroing stops at the
  // member's end.
  EXPECT_EQ("MZ tiny", third);
}

// A valid cabinet whose file table lists the infected member first although
// its data comes second.
TEST_F(HalvexCabToolTest, ReorderedTableIsExtractedAndZeroedWhereItsDataLies) {
  const std::string clean = cabtest::TextBytes(2500, 1);
  const std::string evil = cabtest::NoiseBytes(2500, 2);
  cabtest::Cabinet c;
  c.folders = {cabtest::MszipFolder(clean + evil, 32768, true)};
  // Each entry gives name, size, folder and offset in the unpacked folder. Member 1 lies at offset
  // 2500 and member 2 at 0, so code that placed members by table order would swap their contents,
  // and zeroing member 1 would wipe clean.txt.
  c.files = {{"evil.exe", 2500, 0, 2500}, {"clean.txt", 2500, 0, 0}};
  const std::string cab = dir_.File("reordered.cab");
  ASSERT_TRUE(testsupport::WriteFile(cab, cabtest::Build(c)));
  ASSERT_EQ(0, RunTool("extract '" + cab + "' '" + dir_.File("ours") + "'").status);
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("ours") + "/evil.exe", &bytes));
  EXPECT_TRUE(evil == bytes);
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("ours") + "/clean.txt", &bytes));
  EXPECT_TRUE(clean == bytes);

  const std::string out = dir_.File("repaired.cab");
  ASSERT_EQ(0, RunTool("zero '" + cab + "' '" + out + "' 1").status);
  ASSERT_EQ(0, Shell("cabextract -t '" + out + "'"));
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("x") + "' '" + out + "'"));
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/evil.exe", &bytes));
  EXPECT_TRUE(std::string(2500, '\0') == bytes);
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/clean.txt", &bytes));
  // Both members can share one block, so the bytes before the zeroed range must survive its
  // re-encoding.
  EXPECT_TRUE(clean == bytes);
}

// gcab -c -z over members that do not compress: zeroing the second one
// leaves the blocks after it unable to keep their sizes.
TEST_F(HalvexCabToolTest, ZeroRewritesCabinetsOfIncompressibleMembers) {
  // The sizes put member borders just beside block borders. Laid end to end, b.txt covers offsets
  // 1 to 32769, so its last 2 bytes fall into the second block of 32768, which it shares with the
  // noise of c.bin. The total of 98317 bytes leaves 13 bytes for a fourth block.
  const std::vector<std::pair<std::string, std::string>> files = {
      {"a.txt", "1"},
      {"b.txt", cabtest::TextBytes(32769, 5)},
      {"c.bin", cabtest::NoiseBytes(32768, 6)},
      {"d.txt", cabtest::TextBytes(10, 7)},
      {"e.bin", cabtest::NoiseBytes(32769, 8)},
  };
  std::string names;
  for (const auto& [name, bytes] : files) {
    ASSERT_TRUE(testsupport::WriteFile(dir_.File(name), bytes));
    names += " " + name;
  }
  const std::string cab = dir_.File("packed.cab");
  ASSERT_EQ(0, Shell("cd '" + dir_.path() + "' && gcab -c -z -n '" + cab + "'" + names));
  const std::string out = dir_.File("repaired.cab");
  const Output zero = RunTool("zero '" + cab + "' '" + out + "' 2");
  // No check of the cabinet's size follows, unlike in the simpler zero test, because the layout
  // may change here.
  ASSERT_EQ(0, zero.status) << zero.text;
  ASSERT_EQ(0, Shell("cabextract -t '" + out + "'"));
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("x") + "' '" + out + "'"));
  for (size_t i = 0; i < files.size(); ++i) {
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/" + files[i].first, &bytes)) << files[i].first;
    // Index 1 is member 2, the one that was zeroed; the others must come out byte for byte.
    EXPECT_TRUE((i == 1 ? std::string(files[i].second.size(), '\0') : files[i].second) == bytes) << files[i].first;
  }
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot stand in a function
// that returns a string.
std::string WriteBuilt(testsupport::TempDir& dir, const std::string& name, const std::string& bytes) {
  const std::string path = dir.File(name);
  EXPECT_TRUE(testsupport::WriteFile(path, bytes));
  return path;
}

TEST_F(HalvexCabToolTest, ExtractReportsDamageWithAFailureStatus) {
  const std::string plain = cabtest::TextBytes(3000, 3);
  cabtest::Cabinet c;
  // The 3000 bytes lie in three blocks of 1000, while the members are 1500 bytes each. The middle
  // block therefore holds the end of one member and the start of the other.
  c.folders = {cabtest::MszipFolder(plain, 1000, false)};
  c.files = cabtest::Files({1500, 1500});
  const std::string good = cabtest::Build(c);

  std::string bad_deflate = good;
  cabtest::Cabinet broken = c;
  // Keeps the "CK" signature and the block's length, so only the deflate data are wrong. A first
  // byte of FF asks for the reserved block type 3, which a decoder must reject.
  broken.folders[0].blocks[1].data = "CK" + std::string(broken.folders[0].blocks[1].data.size() - 2, '\xFF');
  std::string table = good;
  table[28] = '\x09';  // cFiles := 9: the table runs into the data
  cabtest::Cabinet two_folders;
  two_folders.folders = {cabtest::StoredFolder(plain, 1000), cabtest::StoredFolder(plain, 1000)};
  two_folders.files = {{"a.exe", 3000, 0, 0}, {"b.exe", 3000, 1, 0}};
  std::string folder = cabtest::Build(two_folders);
  // The header takes 36 bytes and a folder entry 8, so this is byte 3 of the second folder's
  // entry: the high byte of its little-endian data offset. 7F there points far past the end of the
  // file, while the first folder stays readable.
  folder[36 + 8 + 3] = '\x7F';
  struct Case {
    const char* what;
    std::string bytes;
    const char* says;
    const char* extracted;  // a member that is still written
  };
  const Case cases[] = {
      {"damaged deflate data", cabtest::Build(broken), "incomplete", "m1"},
      {"damaged file table", table, "file table", "m1"},
      {"damaged folder entry", folder, "folder", "a.exe"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.what);
    const std::string cab = WriteBuilt(dir_, std::string(test.what) + ".cab", test.bytes);
    const std::string out = dir_.File(std::string(test.what) + "-out");
    const Output result = RunTool("extract '" + cab + "' '" + out + "'");
    // Damage must give status 1 and not 2, since the file is still recognised as a cabinet.
    EXPECT_EQ(1, result.status);
    EXPECT_NE(std::string::npos, result.text.find(test.says)) << result.text;
    // Damage must not stop the extraction of what can still be read. The size is only checked to
    // be above 0, as the member may be incomplete.
    EXPECT_GT(testsupport::FileSize(out + "/" + test.extracted), 0);
  }
  // The same cabinet without damage succeeds, which ties the failures above to the changed bytes.
  EXPECT_EQ(0, RunTool("extract '" + WriteBuilt(dir_, "good.cab", good) + "' '" + dir_.File("good") + "'").status);
}

TEST_F(HalvexCabToolTest, ExtractKeepsMembersThatFlattenToOneNameApart) {
  const std::string plain = cabtest::TextBytes(400, 4);
  cabtest::Cabinet c;
  c.folders = {cabtest::StoredFolder(plain, 400)};
  // Both kinds of slash become "_", and names that differ only in case count as equal. The first
  // three members thus want one name, and the second and third get ~2 and ~3. The fourth is really
  // called sub_x~2.exe, finds that name taken and becomes sub_x~2~2.exe.
  c.files = {{"sub/x.exe", 100}, {"sub\\x.exe", 100}, {"SUB_X.EXE", 100}, {"sub_x~2.exe", 100}};
  const std::string cab = WriteBuilt(dir_, "clash.cab", cabtest::Build(c));
  const Output result = RunTool("extract '" + cab + "' '" + dir_.File("out") + "'");
  EXPECT_EQ(0, result.status) << result.text;
  std::set<std::string> contents;
  for (const char* name : {"sub_x.exe", "sub_x~2.exe", "SUB_X~3.EXE", "sub_x~2~2.exe"}) {
    std::string bytes;
    EXPECT_TRUE(testsupport::ReadFile(dir_.File("out") + "/" + name, &bytes)) << name;
    // A set drops equal contents, so a size of 4 means that no member was written over another or
    // twice.
    contents.insert(bytes);
  }
  EXPECT_EQ(4u, contents.size()) << "each member in a file of its own";
}

std::string Bytes(const std::string& path) {
  std::string bytes;
  testsupport::ReadFile(path, &bytes);
  return bytes;
}

// Files in dir other than the named ones (a temporary file left behind).
std::vector<std::string> OtherFiles(const std::string& dir, const std::set<std::string>& known) {
  std::vector<std::string> others;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (known.count(name) == 0) others.push_back(name);
  }
  return others;
}

TEST_F(HalvexCabToolTest, ZeroNeverWritesOverItsInputAndReplacesTheOutputOnlyWhenDone) {
  const std::string original = Bytes(cab_);
  const std::string link = dir_.File("link-to-set.cab");
  std::filesystem::create_symlink(cab_, link);
  // Three ways to name the input: its own path, a symbolic link to it, and a path with a "." step.
  // All must be refused with the cabinet unchanged.
  for (const std::string& out : {cab_, link, dir_.path() + "/./set.cab"}) {
    const Output refused = RunTool("zero '" + cab_ + "' '" + out + "' 1");
    EXPECT_EQ(1, refused.status) << out;
    EXPECT_NE(std::string::npos, refused.text.find("is the input")) << refused.text;
    EXPECT_TRUE(original == Bytes(cab_)) << out;
  }
  // The other way round: the input is given through the link and the output is the real file.
  EXPECT_EQ(1, RunTool("zero '" + link + "' '" + cab_ + "' 1").status);
  EXPECT_TRUE(original == Bytes(cab_));

  // Through a link to another file: the rewrite lands in the link's target.
  const std::string target = dir_.File("target.cab");
  ASSERT_TRUE(testsupport::WriteFile(target, "old contents"));
  const std::string out_link = dir_.File("out-link.cab");
  std::filesystem::create_symlink(target, out_link);
  ASSERT_EQ(0, RunTool("zero '" + cab_ + "' '" + out_link + "' 3").status);
  // Renaming over the link itself would have replaced it with a plain file and left target.cab
  // with its old contents.
  EXPECT_TRUE(std::filesystem::is_symlink(out_link));
  EXPECT_EQ(testsupport::FileSize(cab_), testsupport::FileSize(target));
  EXPECT_EQ(0, Shell("cabextract -t '" + target + "'"));

  // A rewrite that fails leaves the output as it was and nothing beside it.
  cabtest::Cabinet lzx;
  cabtest::Folder folder;
  folder.typeCompress = 3;
  // The 13 is the unpacked size, and the text is 13 bytes long too. It need not be real LZX data,
  // because the rewrite must fail on this folder's compression type in any case.
  folder.blocks.push_back({"lzx-data-here", 13});
  lzx.folders = {folder};
  lzx.files = cabtest::Files({13});
  const std::string unrepairable = WriteBuilt(dir_, "lzx.cab", cabtest::Build(lzx));
  const std::string kept = dir_.File("kept.cab");
  ASSERT_TRUE(testsupport::WriteFile(kept, "keep me"));
  EXPECT_EQ(1, RunTool("zero '" + unrepairable + "' '" + kept + "' 1").status);
  EXPECT_EQ("keep me", Bytes(kept));
  const std::set<std::string> known = {"first.txt", "second.bin", "third.exe", "set.cab",     "link-to-set.cab",
                                       "target.cab", "out-link.cab", "lzx.cab", "kept.cab"};
  // The directory listing includes names that start with a dot, so a temporary file left by a
  // refused or failed rewrite would show up here. A test step that adds a file to the folder must
  // add its name to known.
  EXPECT_EQ(std::vector<std::string>{}, OtherFiles(dir_.path(), known));
}

TEST_F(HalvexCabToolTest, RefusesWhatIsNotACabinetOrNoMember) {
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("plain.txt"), "just text"));
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
  // Status 2 is kept for files that are not cabinets, including missing ones; wrong arguments give
  // 1. The set has three members counted from 1, so 4 and 0 are the nearest numbers outside the
  // range.
  const Case cases[] = {
      {"list '" + dir_.File("plain.txt") + "'", 2, "not a cabinet"},
      {"extract '" + dir_.File("missing.cab") + "' '" + dir_.File("o") + "'", 2, "not a cabinet"},
      {"zero '" + dir_.File("plain.txt") + "' '" + dir_.File("o.cab") + "' 1", 2, "not a cabinet"},
      {"zero '" + cab_ + "' '" + dir_.File("o.cab") + "' 4", 1, "no member 4"},
      {"zero '" + cab_ + "' '" + dir_.File("o.cab") + "' 0", 1, "no member 0"},
      {"frobnicate", 1, "usage"},
  };
  for (const Case& test : cases) {
    const Output out = RunTool(test.args);
    EXPECT_EQ(test.status, out.status) << test.args;
    EXPECT_NE(std::string::npos, out.text.find(test.says)) << test.args << ": " << out.text;
  }
  // None of the refused zero commands may have created its output.
  EXPECT_EQ(-1, testsupport::FileSize(dir_.File("o.cab")));
}

}  // namespace
