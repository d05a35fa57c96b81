// halvex-cab on cabinets that gcab wrote, checked with cabextract.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>
#include <sys/wait.h>

#include "app/scanning/cab/tests/cab_builder.h"
#include "testsupport/test_support.h"

namespace {

struct Output {
  int status;
  std::string text;
};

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

int Shell(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

class HalvexCabToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v gcab") != 0 || Shell("command -v cabextract") != 0) {
      GTEST_SKIP() << "gcab and cabextract are needed (Debian packages gcab, cabextract)";
    }
    std::string big(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) >> 5);
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("first.txt"), std::string(5000, 'a') + "end"));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("second.bin"), big));
    ASSERT_TRUE(testsupport::WriteFile(dir_.File("third.exe"), "MZ tiny"));
    cab_ = dir_.File("set.cab");
    ASSERT_EQ(0, Shell("cd '" + dir_.path() + "' && gcab -c -z -n '" + cab_ + "' first.txt second.bin third.exe"));
  }
  testsupport::TempDir dir_;
  std::string cab_;
};

TEST_F(HalvexCabToolTest, ListsMembersInFileTableOrder) {
  const Output out = RunTool("list '" + cab_ + "'");
  EXPECT_EQ(0, out.status);
  EXPECT_EQ("5003 first.txt\n70000 second.bin\n7 third.exe\n", out.text);
}

TEST_F(HalvexCabToolTest, ExtractsWhatCabextractExtracts) {
  ASSERT_EQ(0, RunTool("extract '" + cab_ + "' '" + dir_.File("ours") + "'").status);
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("theirs") + "' '" + cab_ + "'"));
  for (const char* name : {"first.txt", "second.bin", "third.exe"}) {
    std::string ours, theirs;
    ASSERT_TRUE(testsupport::ReadFile(dir_.File("ours") + "/" + name, &ours)) << name;
    ASSERT_TRUE(testsupport::ReadFile(dir_.File("theirs") + "/" + name, &theirs)) << name;
    EXPECT_TRUE(ours == theirs) << name;
  }
}

TEST_F(HalvexCabToolTest, ZeroRewritesTheNamedMembers) {
  const std::string out = dir_.File("clean.cab");
  ASSERT_EQ(0, RunTool("zero '" + cab_ + "' '" + out + "' 2").status);
  EXPECT_EQ(testsupport::FileSize(cab_), testsupport::FileSize(out));
  ASSERT_EQ(0, Shell("cabextract -t '" + out + "'"));
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("x") + "' '" + out + "'"));
  std::string second, third;
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/second.bin", &second));
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/third.exe", &third));
  EXPECT_TRUE(std::string(70000, '\0') == second);
  EXPECT_EQ("MZ tiny", third);
}

// A valid cabinet whose file table lists the infected member first although
// its data comes second.
TEST_F(HalvexCabToolTest, ReorderedTableIsExtractedAndZeroedWhereItsDataLies) {
  const std::string clean = cabtest::TextBytes(2500, 1);
  const std::string evil = cabtest::NoiseBytes(2500, 2);
  cabtest::Cabinet c;
  c.folders = {cabtest::MszipFolder(clean + evil, 32768, true)};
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
  EXPECT_TRUE(clean == bytes);
}

// gcab -c -z over members that do not compress: zeroing the second one
// leaves the blocks after it unable to keep their sizes.
TEST_F(HalvexCabToolTest, ZeroRewritesCabinetsOfIncompressibleMembers) {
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
  ASSERT_EQ(0, zero.status) << zero.text;
  ASSERT_EQ(0, Shell("cabextract -t '" + out + "'"));
  ASSERT_EQ(0, Shell("cabextract -q -d '" + dir_.File("x") + "' '" + out + "'"));
  for (size_t i = 0; i < files.size(); ++i) {
    std::string bytes;
    ASSERT_TRUE(testsupport::ReadFile(dir_.File("x") + "/" + files[i].first, &bytes)) << files[i].first;
    EXPECT_TRUE((i == 1 ? std::string(files[i].second.size(), '\0') : files[i].second) == bytes) << files[i].first;
  }
}

TEST_F(HalvexCabToolTest, RefusesWhatIsNotACabinetOrNoMember) {
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("plain.txt"), "just text"));
  struct Case {
    std::string args;
    int status;
    const char* says;
  };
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
  EXPECT_EQ(-1, testsupport::FileSize(dir_.File("o.cab")));
}

}  // namespace
