// halvex-defs and halvex-scan together, run as programs on a folder of
// clean and infected files made at run time.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "testsupport/test_support.h"
#include "tools/halvex-scan/key_filter_cache.h"
#include "tools/halvex-scan/store_identity.h"

namespace {

// Outcome of one shell command. status holds the exit code, or -1 when the shell could not be
// started or did not exit normally, so a crash never equals the 0, 1 or 2 that the tests compare
// with.
struct CommandResult {
  int status = -1;
  std::string out;
};

// Makes one shell word of s by wrapping it in single quotes, inside which the shell expands
// nothing. A quote within s closes the string, adds an escaped quote and opens it again: it's
// becomes 'it'\''s'. The result can itself be quoted again, as the read-only store test does for
// sh -c.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (const char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Runs a command line through the shell; stdout in out, stderr appended.
CommandResult Shell(const std::string& command) {
  CommandResult r;
  // The appended 2>&1 binds to the last command of the line. In a pipeline that is also the
  // command whose exit code the shell returns.
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // pclose waits for the shell and gives a raw wait status, which has to be unpacked before it is
  // an exit code. Output has been read to its end by now, so the child cannot be stuck on a full
  // pipe. A command the shell cannot find shows up here as 127.
  const int raw = pclose(p);
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return r;
}

// Tool paths set by the build. They go into command lines unquoted, so they must hold no blanks or
// shell characters; kDefs is also passed to execl as a plain path.
const std::string kDefs = HALVEX_DEFS_TOOL;
const std::string kScan = HALVEX_SCAN_TOOL;

// Repeatable noise from a linear congruential generator: the same n and seed give the same bytes,
// which is how other places rebuild the dropper's content with Bytes(5000, 1). Arithmetic is
// unsigned, so overflow wraps by definition.
std::string Bytes(size_t n, unsigned seed) {
  std::string b(n, '\0');
  unsigned x = seed * 2654435761u + 7;
  for (auto& c : b) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, because the low bits of such a generator repeat after very short
    // periods.
    c = static_cast<char>(x >> 16);
  }
  return b;
}

// Picks the lines ending in " FOUND" and drops the rest, such as the summary. Being a set, the
// result ignores order and merges equal lines; tests that care about order compare the whole
// output instead.
std::set<std::string> FoundLines(const std::string& out) {
  std::set<std::string> found;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.size() > 6 && line.compare(line.size() - 6, 6, " FOUND") == 0) found.insert(line);
  return found;
}

// Gives each test its own folder with the sample files under root_. Scripts, stores and other work
// files go into dir_ beside root_, so a scan of root_ does not meet them.
class ScanToolsTest : public ::testing::Test {
 protected:
  // Writes eight files. The folders come first, since the files are put into them. Counts expected
  // in the tests depend on this set, so a file added here changes them.
  void SetUp() override {
    root_ = dir_.File("files");
    Shell("mkdir -p " + Quote(root_ + "/sub/deeper"));
    // The extension is in upper case on purpose: the default scan is expected to report this file,
    // so selection by extension must ignore case.
    Put("sub/dropper.EXE", Bytes(5000, 1));
    Put("sub/deeper/worm.dll", Bytes(2048, 2));
    Put("payload", "MSCF" + Bytes(3000, 3));  // a cabinet by its first bytes
    Put("notes.txt", Bytes(4000, 4));          // infected, but not an executable file
    Put("clean.exe", Bytes(5000, 5));
    Put("sub/clean.dll", Bytes(2049, 6));
    // At 100 bytes this file is refused by sign, as the bad input test expects, yet a scan still
    // counts it as scanned.
    Put("tiny.exe", Bytes(100, 7));
    // A near copy of the dropper: same first block (same key), one byte
    // changed in the part of the second block that the check value covers.
    std::string near = Bytes(5000, 1);
    // XOR with 1 changes the byte whatever its value, so the copy is sure to differ from the
    // dropper.
    near[3000] = static_cast<char>(near[3000] ^ 1);
    Put("near-copy.exe", near);
  }
  // Writes a file at a path relative to root_. A failed ASSERT marks the test as failed but
  // returns from this helper alone; the calling test runs on.
  void Put(const std::string& name, const std::string& bytes) {
    ASSERT_TRUE(testsupport::WriteFile(root_ + "/" + name, bytes));
  }
  // Signature lines for the infected files and a text, then the script.
  std::string MakeScript() {
    // Collects the tool's own output as the script's input. Besides the script this leaves
    // lines.txt in dir_, which other tests read back, so its name and content are part of what
    // this method provides.
    std::string lines;
    const char* infected[][2] = {{"sub/dropper.EXE", "Halvex.Test.Dropper"}, {"sub/deeper/worm.dll", "Halvex.Test.Worm"},
                                 {"payload", "Halvex.Test.Cab"}, {"notes.txt", "Halvex.Test.Notes"}};
    for (const auto& f : infected) {
      const CommandResult r = Shell(kDefs + " sign --name " + f[1] + " " + Quote(root_ + "/" + f[0]));
      // EXPECT rather than ASSERT, because a fatal assertion needs a function returning void.
      EXPECT_EQ(r.status, 0) << r.out;
      lines += r.out;
    }
    // A fifth record that matches none of the sample files. It is why scans report five known
    // viruses while at most four of the sample files are found.
    const CommandResult text = Shell(kDefs + " sign-text --name Halvex.Test.Sms " + Quote("Win a prize"));
    EXPECT_EQ(text.status, 0) << text.out;
    lines += text.out;
    EXPECT_TRUE(testsupport::WriteFile(dir_.File("lines.txt"), lines));
    const std::string script = dir_.File("script.txt");
    const CommandResult w = Shell(kDefs + " write-script --out " + Quote(script) + " < " + Quote(dir_.File("lines.txt")));
    EXPECT_EQ(w.status, 0) << w.out;
    return script;
  }

  testsupport::TempDir dir_;
  std::string root_;
};

// Scans the same tree twice, by default selection and with --all-files. Exit status 1 stands for a
// finished scan that found something.
TEST_F(ScanToolsTest, DetectsExactlyTheInfectedFiles) {
  const std::string script = MakeScript();
  const CommandResult scan = Shell(kScan + " --script " + Quote(script) + " " + Quote(root_));
  EXPECT_EQ(scan.status, 1) << scan.out;
  const std::set<std::string> expected = {root_ + "/payload: Halvex.Test.Cab FOUND",
                                          root_ + "/sub/deeper/worm.dll: Halvex.Test.Worm FOUND",
                                          root_ + "/sub/dropper.EXE: Halvex.Test.Dropper FOUND"};
  // Comparing the full set catches a false alarm, for instance on near-copy.exe, as well as a
  // missed file.
  EXPECT_EQ(FoundLines(scan.out), expected) << scan.out;
  EXPECT_NE(scan.out.find("Known viruses: 5\n"), std::string::npos) << scan.out;
  // Seven of the eight files from SetUp.
  EXPECT_NE(scan.out.find("Scanned files: 7\n"), std::string::npos) << scan.out;  // notes.txt not selected
  EXPECT_NE(scan.out.find("Infected files: 3\n"), std::string::npos) << scan.out;

  const CommandResult all = Shell(kScan + " --all-files --script " + Quote(script) + " " + Quote(root_));
  EXPECT_EQ(all.status, 1);
  EXPECT_EQ(FoundLines(all.out).size(), 4u) << all.out;
  EXPECT_NE(all.out.find("notes.txt: Halvex.Test.Notes FOUND"), std::string::npos);
}

TEST_F(ScanToolsTest, CleanFilesExitZeroAndStoresListInSortOrder) {
  const std::string script = MakeScript();
  // near-copy.exe is the hard case here: its key is in the script, so the check value has to tell
  // it from the dropper.
  const CommandResult clean = Shell(kScan + " --script " + Quote(script) + " " + Quote(root_ + "/clean.exe") + " " +
                          Quote(root_ + "/sub/clean.dll") + " " + Quote(root_ + "/near-copy.exe"));
  EXPECT_EQ(clean.status, 0) << clean.out;
  EXPECT_TRUE(FoundLines(clean.out).empty());

  const std::string store = dir_.File("HalvexDB.cdb");
  ASSERT_EQ(Shell(kDefs + " build-store " + Quote(script) + " " + Quote(store)).status, 0);
  const CommandResult list = Shell(kDefs + " list " + Quote(store));
  ASSERT_EQ(list.status, 0) << list.out;
  std::istringstream in(list.out);
  std::string line, previous;
  int lines = 0;
  while (std::getline(in, line)) {
    // The shortest valid line has 15 characters: 8 hex digits of key, a blank, 4 of check value, a
    // blank and a name of one. This also keeps the substr calls below within the line.
    ASSERT_GE(line.size(), 15u) << line;
    if (!previous.empty()) {
      // Keys are printed at a fixed width of eight hex digits, so comparing text gives the same
      // order as comparing numbers. The comparison is strict: two records with one key would fail
      // it.
      EXPECT_GT(previous.substr(0, 8), line.substr(0, 8));  // keys descending
    }
    previous = line;
    ++lines;
  }
  EXPECT_EQ(lines, 5);
  const CommandResult read = Shell(kDefs + " read-script " + Quote(script));
  EXPECT_EQ(read.status, 0);
  std::string lines_text;
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("lines.txt"), &lines_text));
  // Round trip: reading the script must give back the lines it was written from, in the same order
  // and with nothing else on stdout or stderr.
  EXPECT_EQ(read.out, lines_text);
  const CommandResult with_store = Shell(kScan + " --store " + Quote(store) + " " + Quote(root_));
  EXPECT_EQ(with_store.status, 1);
  // The store must lead to as many finds as the script it was built from.
  EXPECT_EQ(FoundLines(with_store.out).size(), 3u);
}

TEST_F(ScanToolsTest, BadInputGetsAMessageAndStatusTwo) {
  const std::string script = MakeScript();
  const struct {
    std::string command;
    std::string message;
  } cases[] = {
      {kDefs + " sign --name X " + Quote(root_ + "/tiny.exe"), "tiny.exe"},
      {kDefs + " sign --name X " + Quote(root_ + "/missing.exe"), "missing.exe"},
      {kDefs + " sign " + Quote(root_ + "/clean.exe"), "--name"},
      {kDefs + " sign --name " + std::string(64, 'n') + " " + Quote(root_ + "/clean.exe"), "63"},
      {kDefs + " sign-text --name X ''", "1 to 1023"},
      {"echo 'nothex 1234 Name' | " + kDefs + " write-script --out " + Quote(dir_.File("bad.txt")), "line 1"},
      {"printf '0000000A 0001 A\\n0000000B 12345 B\\n' | " + kDefs + " write-script --out " + Quote(dir_.File("b.txt")),
       "line 2"},
      {kDefs + " list " + Quote(script), "not a definition store"},
      {kDefs + " frobnicate", "unknown command"},
      {kScan + " " + Quote(root_), "--store"},
      {kScan + " --script " + Quote(dir_.File("none.txt")) + " " + Quote(root_), "none.txt"},
      {kScan + " --store " + Quote(dir_.File("none.cdb")) + " " + Quote(root_), "none.cdb"},
      {kScan + " --script " + Quote(script) + " " + Quote(root_ + "/gone"), "gone"},
  };
  for (const auto& c : cases) {
    const CommandResult r = Shell(c.command);
    // Status 2 keeps errors apart from 1, which means that infected files were found.
    EXPECT_EQ(r.status, 2) << c.command << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.command << "\n" << r.out;
  }
  // FileSize gives -1 when there is no file, so this also rules out an empty one.
  EXPECT_EQ(testsupport::FileSize(dir_.File("bad.txt")), -1);  // nothing written on bad input
}

TEST_F(ScanToolsTest, ScriptScrambledWithAnotherByteNeedsItsServiceIni) {
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("Service.ini"), "ScrambleKey=0x21\n"));
  const std::string ini = Quote(dir_.File("Service.ini"));
  // Shell puts its 2>&1 after this redirection, so error text lands in l.txt too and sign.out
  // stays empty.
  const CommandResult sign = Shell(kDefs + " sign --name Halvex.Test.Dropper " + Quote(root_ + "/sub/dropper.EXE") + " > " +
                         Quote(dir_.File("l.txt")));
  ASSERT_EQ(sign.status, 0);
  const std::string script = Quote(dir_.File("s21.txt"));
  ASSERT_EQ(Shell(kDefs + " --service-ini " + ini + " write-script --out " + script + " < " + Quote(dir_.File("l.txt")))
                .status,
            0);
  // Without the ini the scan is expected to end with 0 although the dropper is in the folder: the
  // script's signature is not recognised, and this does not count as an error. Only the second
  // scan, given the same ini as the writer, finds it.
  EXPECT_EQ(Shell(kScan + " --script " + script + " " + Quote(root_)).status, 0);
  EXPECT_EQ(Shell(kScan + " --service-ini " + ini + " --script " + script + " " + Quote(root_)).status, 1);
}

}  // namespace

TEST_F(ScanToolsTest, ExtractCabinetsScansEveryMember) {
  const std::string script = MakeScript();
  // Cabinets made by gcab: the infected dll beside a clean file, stored and MSZIP.
  const std::string members = dir_.File("members");
  Shell("mkdir -p " + Quote(members));
  Put("../members/readme.txt", Bytes(3000, 9));
  Shell("cp " + Quote(root_ + "/sub/deeper/worm.dll") + " " + Quote(members + "/worm.dll"));
  const CommandResult gcab = Shell("cd " + Quote(members) + " && gcab -c " + Quote(root_ + "/stored.cab") +
                                   " readme.txt worm.dll && gcab -c -z " + Quote(root_ + "/packed.cab") +
                                   " readme.txt worm.dll");
  // 127 is the shell's code for a command it cannot find. The && chain stops at the first gcab and
  // passes that code on, so this test has to come before the assertion that expects 0.
  if (gcab.status == 127) GTEST_SKIP() << "gcab is not installed";
  ASSERT_EQ(gcab.status, 0) << gcab.out;

  // A cabinet whose own name is not UTF-8 is found by its bytes all the same.
  const std::string latin1 = root_ + "/caf\xe9.cab";
  ASSERT_EQ(Shell("cp " + Quote(root_ + "/packed.cab") + " " + Quote(latin1)).status, 0);

  const CommandResult scan =
      Shell(kScan + " --extract-cabinets --script " + Quote(script) + " " + Quote(root_));
  EXPECT_EQ(scan.status, 1) << scan.out;
  // A hit inside a cabinet is reported as path>>member. As the sets must be equal, neither
  // readme.txt nor a cabinet as a whole may be reported beside its infected member.
  const std::set<std::string> expected = {
      root_ + "/stored.cab>>worm.dll: Halvex.Test.Worm FOUND",
      root_ + "/packed.cab>>worm.dll: Halvex.Test.Worm FOUND",
      latin1 + ">>worm.dll: Halvex.Test.Worm FOUND",
      root_ + "/payload: Halvex.Test.Cab FOUND",  // "MSCF" and noise: no valid cabinet, scanned whole
      root_ + "/sub/deeper/worm.dll: Halvex.Test.Worm FOUND",
      root_ + "/sub/dropper.EXE: Halvex.Test.Dropper FOUND"};
  EXPECT_EQ(FoundLines(scan.out), expected) << scan.out;

  const CommandResult whole = Shell(kScan + " --script " + Quote(script) + " " + Quote(root_ + "/stored.cab"));
  EXPECT_EQ(whole.status, 0) << "without the option a cabinet is one file\n" << whole.out;
}

namespace {

// Signature lines of count made-up records, as write-script reads them.
std::string SignatureLines(size_t count) {
  std::string lines;
  unsigned x = 12345;
  char line[64];
  for (size_t i = 0; i < count; ++i) {
    // With this odd increment and a multiplier that leaves 1 when divided by 4, the generator
    // passes through all 32-bit values before repeating. Keys are therefore distinct, and count
    // lines make count records, which the 60000 expected later relies on.
    x = x * 1103515245u + 12345u;
    // The mask keeps 16 bits, so the check value fits its four digits. The longest possible line,
    // with a 20-digit index, needs 51 bytes of the 64.
    snprintf(line, sizeof line, "%08X %04X Bulk.Signature.%zu\n", x, (x >> 7) & 0xFFFF, i);
    lines += line;
  }
  return lines;
}

// Names in folder other than the ones given.
std::set<std::string> OtherEntries(const std::string& folder, const std::set<std::string>& known) {
  std::set<std::string> others;
  // The -A option includes hidden names but leaves out . and .., so a hidden work file is noticed
  // too. If the folder is missing, the error text of ls comes back as an entry, so a missing
  // folder is not taken for an empty one.
  const CommandResult ls = Shell("ls -A " + Quote(folder));
  std::istringstream in(ls.out);
  std::string name;
  while (std::getline(in, name))
    if (!known.count(name)) others.insert(name);
  return others;
}

}  // namespace

TEST_F(ScanToolsTest, FailedStoreBuildsExitNonZeroAndLeaveNoStore) {
  const std::string script = MakeScript();
  const std::string huge = dir_.File("huge.txt");
  Shell("truncate -s 257M " + Quote(huge));  // sparse: more than a script may hold
  const std::string announce_more = dir_.File("short.txt");
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("two.txt"), SignatureLines(2)));
  ASSERT_EQ(Shell(kDefs + " write-script --out " + Quote(announce_more) + " < " + Quote(dir_.File("two.txt"))).status,
            0);
  std::string bytes;
  ASSERT_TRUE(testsupport::ReadFile(announce_more, &bytes));
  // The tag has 7 characters at two bytes each, so index 14 is where the digit starts. '2' ^ '3'
  // is 1: flipping that one bit makes the count read as 3 without unscrambling the script first.
  bytes[2 * std::string("<Count>").size()] ^= '2' ^ '3';  // "<Count>3" over two records
  ASSERT_TRUE(testsupport::WriteFile(announce_more, bytes));

  // A folder of its own, empty at the start, so that whatever a failed build leaves in it can be
  // seen.
  const std::string out = dir_.File("out");
  Shell("mkdir -p " + Quote(out));
  const struct {
    std::string script;
    std::string store;
    std::string message;
  } cases[] = {
      {huge, out + "/HalvexDB.cdb", "cannot be read"},
      {announce_more, out + "/HalvexDB.cdb", "3 records"},
      {script, out + "/no-such-folder/HalvexDB.cdb", "no-such-folder"},
  };
  for (const auto& c : cases) {
    const CommandResult r = Shell(kDefs + " build-store " + Quote(c.script) + " " + Quote(c.store));
    EXPECT_NE(r.status, 0) << c.script << "\n" << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.script << "\n" << r.out;
    // Checked after each case, since the folder is shared: a leftover store or work file would
    // otherwise be blamed on, or get in the way of, the next case.
    EXPECT_EQ(OtherEntries(out, {}), std::set<std::string>{}) << c.script;
  }
  // The scanner reads scripts itself, so it has to refuse the oversized one as well, with status 2
  // and not as a scan without finds.
  const CommandResult scan = Shell(kScan + " --script " + Quote(huge) + " " + Quote(root_));
  EXPECT_EQ(scan.status, 2) << scan.out;
  EXPECT_NE(scan.out.find("cannot be read"), std::string::npos) << scan.out;
}

// A build killed midway leaves no file at the store's path, so the next
// build of the same path goes ahead; what it left behind is cleared then.
TEST_F(ScanToolsTest, KilledStoreBuildDoesNotBlockTheNext) {
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("bulk.txt"), SignatureLines(60000)));
  const std::string script = dir_.File("bulk-script.txt");
  ASSERT_EQ(Shell(kDefs + " write-script --out " + Quote(script) + " < " + Quote(dir_.File("bulk.txt"))).status, 0);
  const std::string out = dir_.File("out");
  const std::string store = out + "/HalvexDB.cdb";
  Shell("mkdir -p " + Quote(out));

  // Forks and executes the tool directly instead of using Shell, so that build is the process id
  // of the tool and SIGKILL hits it rather than a shell around it.
  const pid_t build = fork();
  ASSERT_GE(build, 0);
  if (build == 0) {
    // The list of arguments is variadic, so its end needs a real pointer; a bare nullptr or 0
    // would not be sure to be passed as a char pointer.
    execl(kDefs.c_str(), kDefs.c_str(), "build-store", script.c_str(), store.c_str(), static_cast<char*>(nullptr));
    // Reached if execl fails. _exit ends the child without running the test program's exit
    // handlers or flushing its copied buffers a second time.
    _exit(127);
  }
  // Killed as soon as its work file shows: the build has begun and is far
  // from done (sixty thousand records).
  while (OtherEntries(out, {}).empty() && waitpid(build, nullptr, WNOHANG) == 0) testsupport::SleepMs(5);
  kill(build, SIGKILL);
  // Waits until the process is gone, so the checks below see the folder in its final state.
  waitpid(build, nullptr, 0);
  // Checks that the kill came in time. A store already at its path would mean a completed build,
  // and the rest would prove nothing.
  ASSERT_EQ(testsupport::FileSize(store), -1) << "the killed build had finished; nothing was tested";
  EXPECT_FALSE(OtherEntries(out, {}).empty()) << "the killed build left no work file";

  const CommandResult again = Shell(kDefs + " build-store " + Quote(script) + " " + Quote(store));
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(OtherEntries(out, {"HalvexDB.cdb"}), std::set<std::string>{}) << "the killed build's files stay";
  // The scanned file hardly matters here; the scan is run for its summary, which shows that the
  // second build stored all 60000 records.
  const CommandResult count = Shell(kScan + " --store " + Quote(store) + " " + Quote(root_ + "/tiny.exe"));
  EXPECT_NE(count.out.find("Known viruses: 60000\n"), std::string::npos) << count.out;
  // The other half of the rule: leftovers of a killed build are cleared, but a finished store is
  // not overwritten.
  const CommandResult refused = Shell(kDefs + " build-store " + Quote(script) + " " + Quote(store));
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.out.find("exists already"), std::string::npos) << refused.out;
}

// A file that cannot be read is an error (status 2, one ERROR line each),
// never a clean file; the files around it are scanned as usual.
TEST_F(ScanToolsTest, UnreadableFilesAreErrorsNotCleanFiles) {
  const std::string script = MakeScript();
  std::vector<std::string> unreadable = {"/proc/self/mem"};  // opens, but its first read fails
  if (geteuid() != 0) {  // the superuser reads whatever the mode says
    // Holds the same bytes as the dropper. If it were read after all, the count of infected files
    // below would be 2 instead of 1.
    Put("locked.exe", Bytes(5000, 1));
    ASSERT_EQ(chmod((root_ + "/locked.exe").c_str(), 0), 0);
    unreadable.push_back(root_ + "/locked.exe");
  }
  std::string paths;
  for (const std::string& p : unreadable) paths += " " + Quote(p);
  const CommandResult scan =
      Shell(kScan + " --all-files --script " + Quote(script) + paths + " " + Quote(root_ + "/sub/dropper.EXE"));
  // The dropper is found in the same run, so this also fixes the order of precedence: an error
  // gives 2 even when there are finds.
  EXPECT_EQ(scan.status, 2) << scan.out;
  for (const std::string& p : unreadable) EXPECT_NE(scan.out.find(p + ": "), std::string::npos) << scan.out;
  size_t error_lines = 0;
  for (size_t at = scan.out.find(" ERROR\n"); at != std::string::npos; at = scan.out.find(" ERROR\n", at + 1)) {
    ++error_lines;
  }
  EXPECT_EQ(error_lines, unreadable.size()) << scan.out;
  // Unreadable files are left out of the scanned count and appear in the total of errors instead.
  EXPECT_NE(scan.out.find("Scanned files: 1\n"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("Infected files: 1\n"), std::string::npos) << scan.out;
  EXPECT_NE(scan.out.find("Total errors: " + std::to_string(unreadable.size()) + "\n"), std::string::npos) << scan.out;
}

// A store on a read-only file system is opened for reading and scanned
// with, not refused.
TEST_F(ScanToolsTest, ReadOnlyStoreIsScannedWith) {
  const std::string script = MakeScript();
  const std::string folder = dir_.File("store");
  ASSERT_EQ(Shell("mkdir -p " + Quote(folder)).status, 0);
  const std::string store = folder + "/HalvexDB.cdb";
  ASSERT_EQ(Shell(kDefs + " build-store " + Quote(script) + " " + Quote(store)).status, 0);
  const std::string scan = kScan + " --store " + Quote(store) + " " + Quote(root_ + "/sub/dropper.EXE");
  CommandResult r;
  if (geteuid() != 0) {
    // The folder loses write permission along with the store, so nothing can be created beside the
    // store either.
    ASSERT_EQ(Shell("chmod a-w " + Quote(store) + " " + Quote(folder)).status, 0);
    r = Shell(scan);
    // Gives the folder its write permission back, without which its entries could not be removed
    // later.
    Shell("chmod u+w " + Quote(folder));
  } else {
    // Mode bits do not hold back the superuser, so the folder is mounted read-only over itself, in
    // a mount namespace that ends with the command. touch tries to write a file as a probe. The
    // semicolon lets the scan run whether or not touch succeeds, hence also after a failed mount,
    // which is why the output is searched for errors next.
    r = Shell("unshare -m sh -c " + Quote("mount --bind -o ro " + Quote(folder) + " " + Quote(folder) + " && " +
                                          "touch " + Quote(folder + "/w") + " 2>/dev/null; exec " + scan));
    if (r.out.find("unshare") != std::string::npos || r.out.find("mount") != std::string::npos) {
      GTEST_SKIP() << "no read-only mount for the superuser here: " << r.out;
    }
    // If the probe file exists, the folder could be written to and the scan did not face a
    // read-only store.
    EXPECT_EQ(testsupport::FileSize(folder + "/w"), -1) << "the mount was writable";
  }
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("sub/dropper.EXE: Halvex.Test.Dropper FOUND"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Known viruses: 5\n"), std::string::npos) << r.out;
}

namespace {

// Output lines without the summary's time, which differs from run to run.
std::string WithoutTime(const std::string& out) {
  std::string kept;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 5, "Time:") != 0) kept += line + "\n";
  return kept;
}

}  // namespace

// Any number of threads finds the same files and writes the same lines in
// the same order: the walk's.
TEST_F(ScanToolsTest, ThreadsKeepTheOutputOfOneThread) {
  const std::string script = MakeScript();
  std::string dropper;
  ASSERT_TRUE(testsupport::ReadFile(root_ + "/sub/dropper.EXE", &dropper));
  Shell("mkdir -p " + Quote(root_ + "/many/a") + " " + Quote(root_ + "/many/b"));
  for (int i = 0; i < 400; ++i) {
    // Deals the files out to two subfolders and their parent in turn, so the order of the walk
    // differs from the order in which they were made.
    const std::string folder = i % 3 == 0 ? "many/a/" : i % 3 == 1 ? "many/b/" : "many/";
    // Files 0, 7, 14 and so on up to 399 are copies of the dropper, 58 in all. The others differ
    // in size and seed, from each other and from SetUp's files, so they match no signature.
    Put(folder + "f" + std::to_string(i) + ".exe", i % 7 == 0 ? dropper : Bytes(2048 + i * 5, 100 + i));
  }
  const std::string members = dir_.File("members");
  Shell("mkdir -p " + Quote(members) + " && cp " + Quote(root_ + "/sub/deeper/worm.dll") + " " + Quote(members));
  const CommandResult gcab =
      Shell("cd " + Quote(members) + " && gcab -c -z " + Quote(root_ + "/many/b/packed.cab") + " worm.dll");
  if (gcab.status == 127) GTEST_SKIP() << "gcab is not installed";

  // The missing path adds an error, so its line must also keep its place among the others whatever
  // the number of threads. The string ends in the option name, ready for a number to be appended.
  const std::string scan = kScan + " --extract-cabinets --script " + Quote(script) + " " + Quote(root_) +
                           " " + Quote(root_ + "/missing.exe") + " --threads ";
  const CommandResult one = Shell(scan + "1");
  EXPECT_EQ(one.status, 2) << one.out;  // the missing path
  // Three infected files from SetUp, 58 copies of the dropper and the one member of packed.cab.
  EXPECT_EQ(FoundLines(one.out).size(), 3u + 58u + 1u) << one.out;
  for (const char* threads : {"2", "7", "32"}) {
    const CommandResult many = Shell(scan + threads);
    EXPECT_EQ(many.status, one.status) << threads;
    // Compares the text as a whole and not as sets, since the order of lines is the point here.
    EXPECT_EQ(WithoutTime(many.out), WithoutTime(one.out)) << threads;
  }
  const struct {
    const char* value;
  } refused[] = {{"0"}, {"-1"}, {"x"}, {"257"}, {""}};
  for (const auto& r : refused) {
    // The single quotes let the empty value reach the tool as an argument; unquoted it would
    // vanish, and the path would be taken as the value of --threads.
    const CommandResult bad = Shell(kScan + " --script " + Quote(script) + " --threads '" + r.value + "' " + Quote(root_));
    EXPECT_EQ(bad.status, 2) << r.value;
    EXPECT_NE(bad.out.find("--threads"), std::string::npos) << r.value << "\n" << bad.out;
  }
}

// The key filter kept beside a store for the next run follows the store:
// a second scan of an unchanged store gives the same lines and count, and
// after the store is made anew with one signature more the new one is
// found and counted.
TEST_F(ScanToolsTest, KeptKeyFilterFollowsTheStore) {
  const std::string full = MakeScript();
  std::string lines, line, fewer;
  ASSERT_TRUE(testsupport::ReadFile(dir_.File("lines.txt"), &lines));
  std::istringstream in(lines);
  while (std::getline(in, line))
    if (line.find("Halvex.Test.Worm") == std::string::npos) fewer += line + "\n";
  ASSERT_TRUE(testsupport::WriteFile(dir_.File("fewer.txt"), fewer));
  const std::string four = dir_.File("four.txt");
  ASSERT_EQ(Shell(kDefs + " write-script --out " + Quote(four) + " < " + Quote(dir_.File("fewer.txt"))).status, 0);
  const std::string store = dir_.File("HalvexDB.cdb");
  ASSERT_EQ(Shell(kDefs + " build-store " + Quote(four) + " " + Quote(store)).status, 0);
  // Waits 5 seconds at most, 100 turns of 50 ms. If the store still counts as too recently changed
  // by then, the test goes on, and the size check of the .keys file is the one likely to fail.
  for (int i = 0; i < 100; ++i) {  // until a filter read now may be kept
    StoreIdentity identity;
    ASSERT_TRUE(ReadStoreIdentity(store, &identity));
    if (!ChangedTooRecently(identity, WallClockNs())) break;
    testsupport::SleepMs(50);
  }

  const std::string scan = kScan + " --store " + Quote(store) + " " + Quote(root_);
  const CommandResult first = Shell(scan);
  EXPECT_EQ(first.status, 1) << first.out;
  const std::set<std::string> without_worm = {root_ + "/payload: Halvex.Test.Cab FOUND",
                                              root_ + "/sub/dropper.EXE: Halvex.Test.Dropper FOUND"};
  EXPECT_EQ(FoundLines(first.out), without_worm) << first.out;
  EXPECT_NE(first.out.find("Known viruses: 4\n"), std::string::npos) << first.out;
  // Shows that the first scan did save a filter; otherwise the second scan would not exercise the
  // kept one.
  EXPECT_EQ(testsupport::FileSize(store + ".keys"), static_cast<long long>(CKeyFilterCache::kFileBytes));
  const CommandResult second = Shell(scan);
  EXPECT_EQ(second.status, 1);
  // The first run made the filter and the second finds it in place; apart from the time, the
  // output must not show the difference.
  EXPECT_EQ(WithoutTime(second.out), WithoutTime(first.out));

  // build-store refuses a path that exists, so the old store has to go first. The .keys file is
  // left on purpose: it now belongs to a store that is no longer there.
  ASSERT_EQ(unlink(store.c_str()), 0);
  ASSERT_EQ(Shell(kDefs + " build-store " + Quote(full) + " " + Quote(store)).status, 0);
  const CommandResult third = Shell(scan);
  EXPECT_EQ(third.status, 1) << third.out;
  // The decisive check: the old filter was made without this signature, so a scan that still
  // trusted it could pass over worm.dll.
  EXPECT_NE(third.out.find(root_ + "/sub/deeper/worm.dll: Halvex.Test.Worm FOUND"), std::string::npos) << third.out;
  EXPECT_EQ(FoundLines(third.out).size(), 3u) << third.out;
  EXPECT_NE(third.out.find("Known viruses: 5\n"), std::string::npos) << third.out;
}
