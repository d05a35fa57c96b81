// Deleting and repairing from the detection list, inside a device.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shared/cab/cab_reader.h"
#include "testsupport/cab_builder.h"
#include "app/scanning/job/scan_job.h"
#include "app/scanning/results/detection_actions.h"
#include "shared/text/utf.h"
#include "testsupport/test_support.h"

namespace {

// Needed because the testsupport file helpers take UTF-8 paths, while the tests write theirs as
// wide strings.
std::string N(const std::wstring& s) { return halvex::Utf16ToUtf8(AsU16(s.c_str())); }
std::u16string U(const std::wstring& s) { return std::u16string(AsU16(s.c_str())); }

// Takes the place of the real host and keeps what the actions ask of it, in call order. monitor_on
// and delete_messages steer its answers, so a test can choose the path the actions take.
class RecordingHost : public DetectionActionsHost {
 public:
  std::vector<std::pair<int, std::wstring>> logs;
  std::vector<UINT> informed;
  std::vector<UINT> soft_keys;
  std::vector<std::string> monitor;
  bool monitor_on = false;
  bool delete_messages = true;
  std::vector<uintptr_t> deleted_messages;

  void Log(int code, const std::wstring& text) override { logs.emplace_back(code, text); }
  std::wstring String(UINT id) override {
    switch (id) {
      // The log formats take the path first and the detection name second, as in "deleted
      // \Found\a.exe (Virus.A)".
      case kStrDeletedLogFormat: return L"deleted %s (%s)";
      case kStrDeleteFailedLogFormat: return L"not deleted %s (%s)";
      case kStrRepairedLogFormat: return L"repaired %s (%s)";
      case kStrRepairFailedLogFormat: return L"not repaired %s (%s)";
      // Puts the id into the text, so a test can tell from a row's outcome which string was
      // recorded, as with "text 40093".
      default: return L"text " + std::to_wstring(id);
    }
  }
  void Inform(UINT text, UINT caption) override { informed.push_back(text); }
  void SetSoftKeyLabel(UINT id) override { soft_keys.push_back(id); }
  void RedrawRows() override {}
  bool DeleteMessage(uintptr_t handle) override {
    // A refused deletion leaves no trace in deleted_messages.
    if (!delete_messages) return false;
    deleted_messages.push_back(handle);
    return true;
  }
  bool MonitorIsOn() override {
    // The question is recorded too, so a test can check that it came before any switching.
    monitor.push_back("asked");
    return monitor_on;
  }
  void MonitorOff() override { monitor.push_back("off"); }
  void MonitorOn() override { monitor.push_back("on"); }
};

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The members of a cabinet as extracted by the reader.
std::vector<std::string> Members(const std::wstring& cabinet, const std::wstring& folder) {
  std::vector<std::string> out;
  halvex::cab::CCabReader reader;
  if (!reader.OpenCabinet(U(cabinet))) return out;
  for (uint32_t i = 0; i < reader.header().cFiles; ++i) {
    // The reader walks the cabinet in order, so ExtractFirst must come once before any
    // ExtractNext.
    const auto result = i == 0 ? reader.ExtractFirst(U(folder)) : reader.ExtractNext(U(folder));
    std::string bytes;
    if (result == halvex::cab::ExtractResult::kWritten) {
      testsupport::ReadFile(halvex::Utf16ToUtf8(reader.memberPath()), &bytes);
      // Removed once read, so that the folder holds no leftovers when a test looks for temporary
      // copies.
      DeleteFileW(AsWide(reader.memberPath().c_str()));
    }
    // Added even when nothing was written, so that index i in the result is always member i; such
    // a member shows as an empty string.
    out.push_back(bytes);
  }
  return out;
}

// The member table the scan job would have recorded.
std::vector<CabinetMember> MemberTable(const std::wstring& cabinet, const std::wstring& folder,
                                       const std::vector<int>& infected) {
  // Runs the real reader over the cabinet, because each entry holds positions that are known only
  // while extracting. The extracted files themselves are not wanted and are deleted at once.
  std::vector<CabinetMember> table;
  halvex::cab::CCabReader reader;
  if (!reader.OpenCabinet(U(cabinet))) return table;
  for (uint32_t i = 0; i < reader.header().cFiles; ++i) {
    if ((i == 0 ? reader.ExtractFirst(U(folder)) : reader.ExtractNext(U(folder))) ==
        halvex::cab::ExtractResult::kNoMember)
      break;
    DeleteFileW(AsWide(reader.memberPath().c_str()));
    CabinetMember entry = reader.memberInfo();
    // The flag comes from the test's list alone: infected {0, 2} gives 1, 0, 1 over three members.
    entry.infected = 0;
    for (int k : infected) entry.infected |= static_cast<uint32_t>(k) == i;
    table.push_back(entry);
  }
  return table;
}

// GoogleTest makes a new fixture object for each test, so the list, rows, messages and host
// records start empty. Files under \Found are not cleared between tests, which is why the tests
// use different file names or write their files afresh.
class DetectionActionsTest : public ::testing::Test {
 protected:
  std::wstring temp = L"\\Program Files\\Halvex\\Anti-Virus\\HXTemp\\";
  RecordingHost host;
  DetectionList list;
  DetectionRows rows;
  std::vector<StoredMessage> messages;

  void SetUp() override {
    // The paths are device paths, so a system without \Windows skips the test before anything is
    // written.
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
    // The result is ignored because the folder may be there from an earlier test.
    CreateDirectoryW(L"\\Found", nullptr);
    CreateDirectoryW(temp.c_str(), nullptr);
  }

  // A cabinet of three members of the given sizes, stored or MSZIP.
  // MSZIP blocks here are independent (the cabinet tests cover blocks that
  // refer back into earlier ones).
  std::vector<std::string> MakeCabinet(const std::wstring& path, bool mszip, size_t block) {
    // The three members add up to 7700 bytes in one folder, and member 1 covers offsets 3000 to
    // 5499. A block size of 32768 is larger than the whole, while 2000 is smaller and member 1
    // neither starts nor ends on a multiple of it.
    const std::vector<std::string> parts = {cabtest::TextBytes(3000, 1), cabtest::TextBytes(2500, 2),
                                            cabtest::TextBytes(2200, 3)};
    cabtest::Cabinet cab;
    const std::string all = parts[0] + parts[1] + parts[2];
    cab.folders.push_back(mszip ? cabtest::MszipFolder(all, block, false) : cabtest::StoredFolder(all, block));
    cab.files = cabtest::Files({3000, 2500, 2200});
    EXPECT_TRUE(testsupport::WriteFile(N(path), cabtest::Build(cab)));
    return parts;
  }

  uint32_t AddCabinetRows(const std::wstring& path, const std::vector<int>& infected) {
    // Read before any Add, so it is the index the first row will get.
    const uint32_t first = list.count();
    // Follows the order a scan uses: begin, then one row and one count for each infected member,
    // then the table. Rows match infected members, not all members, so {0, 2} gives two rows for a
    // cabinet of three.
    const uint32_t cabinet = list.BeginCabinet(first, 3);
    for (size_t i = 0; i < infected.size(); ++i) {
      const uint32_t row = list.Add(u"Cab.Virus", U(path));
      list.SetStatus(row, kDetectionCabinetMember);
      list.CountInfectedMember(cabinet);
    }
    // The table describes the file as it is now; a test that wants a mismatch changes the cabinet
    // after this call.
    list.FinishCabinet(cabinet, MemberTable(path, temp, infected));
    return first;
  }
};

// Reset leaves each row unchecked, and the two actions report that differently: deletion returns
// false and repair returns -1. Both tell the user, and neither touches the file, the log or the
// row.
TEST_F(DetectionActionsTest, NothingCheckedSaysSoAndChangesNothing) {
  testsupport::WriteFile("\\Found\\a.exe", std::string(3000, 'a'));
  list.Add(u"Virus.A", u"\\Found\\a.exe");
  rows.Reset(list.count());
  EXPECT_FALSE(DeleteChecked(host, list, rows, messages));
  EXPECT_EQ(RepairChecked(host, list, rows, temp), -1);
  EXPECT_EQ(host.informed, (std::vector<UINT>{kStrNothingChecked, kStrNothingChecked}));
  EXPECT_TRUE(Exists(L"\\Found\\a.exe"));
  EXPECT_TRUE(host.logs.empty());
  EXPECT_EQ(rows.handling[0], kRowPending);
}

// Builds rows of each kind in a fixed order: 0 is the message, 1 the file, 2 and 3 the cabinet,
// and 4 a file that does not exist.
TEST_F(DetectionActionsTest, DeletesMessagesFilesAndWholeCabinets) {
  messages.push_back({0x77, L"preview", L"Inbox"});
  list.SetStatus(list.Add(u"SMS.Bad", u"Inbox"), kDetectionTextMessage);
  testsupport::WriteFile("\\Found\\a.exe", std::string(3000, 'a'));
  const uint32_t file_row = list.Add(u"Virus.A", u"\\Found\\a.exe");
  MakeCabinet(L"\\Found\\two.cab", false, 32768);
  const uint32_t cab_row = AddCabinetRows(L"\\Found\\two.cab", {0, 2});
  const uint32_t missing_row = list.Add(u"Virus.Gone", u"\\Found\\never-there.exe");
  rows.Reset(list.count());
  CheckAll(host, rows);
  // Writing to checked directly skips the counting that ToggleRow does, so checkedCount is lowered
  // by hand to stay in step.
  rows.checked[cab_row] = 0;  // only the cabinet's second row stays checked
  --rows.checkedCount;

  ASSERT_TRUE(DeleteChecked(host, list, rows, messages));
  EXPECT_EQ(host.deleted_messages, std::vector<uintptr_t>{0x77});
  EXPECT_EQ(messages[0].handle, 0u) << "a deleted message is no longer held";
  EXPECT_FALSE(Exists(L"\\Found\\a.exe"));
  EXPECT_FALSE(Exists(L"\\Found\\two.cab"));
  // This includes row 4: a file that was not there counts as handled, and only its outcome, text
  // 40094, and its log code, 108, differ.
  for (uint32_t r = 0; r < list.count(); ++r) EXPECT_EQ(rows.handling[r], kRowDeleted) << r;
  EXPECT_EQ(std::wstring(AsWide(list.item(cab_row))), L"text 40093") << "both cabinet rows share its fate";
  EXPECT_EQ(std::wstring(AsWide(list.item(cab_row + 1))), L"text 40093");
  EXPECT_EQ(std::wstring(AsWide(list.item(file_row))), L"text 40093");
  EXPECT_EQ(std::wstring(AsWide(list.item(missing_row))), L"text 40094");
  const std::vector<std::pair<int, std::wstring>> expected = {
      {107, L"deleted Inbox (SMS.Bad)"},
      {107, L"deleted \\Found\\a.exe (Virus.A)"},
      {107, L"deleted \\Found\\two.cab (Cab.Virus)"},
      {107, L"deleted \\Found\\two.cab (Cab.Virus)"},
      {108, L"not deleted \\Found\\never-there.exe (Virus.Gone)"},
  };
  EXPECT_EQ(host.logs, expected);
  EXPECT_EQ(rows.checkedCount, 0u);

  // Handled rows are not acted on again, except message rows.
  host.logs.clear();
  // All rows are checked again although each is marked deleted, and one log line follows instead
  // of five.
  CheckAll(host, rows);
  host.delete_messages = false;
  DeleteChecked(host, list, rows, messages);
  ASSERT_EQ(host.logs.size(), 1u);
  EXPECT_EQ(host.logs[0].first, 108) << "the message row is tried again; its handle is gone";
}

// Runs a copy of this test program from the path to be deleted, since a running executable
// normally cannot be deleted. The deletion then has to end the process first.
TEST_F(DetectionActionsTest, ALockedExecutableIsDeletedOnceItsProcessEnds) {
  const std::string self = testsupport::SelfPath();
  ASSERT_TRUE(CopyFileW(AsWide(halvex::Utf8ToUtf16(self).c_str()), L"\\Found\\locked.exe", FALSE));
  // A writable array, because CreateProcessW may change the command line it is given.
  wchar_t line[] = L"\"\\Found\\locked.exe\" --sleep-forever";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The process handle stays open, as the test waits on it after the deletion.
  CloseHandle(pi.hThread);
  // Gives the child time to start before the lock is tried.
  Sleep(500);
  // Tries the lock by really deleting. If that works, the file is gone and nothing is left to
  // test, so the child is ended and the test skipped.
  const bool locked = !DeleteFileW(L"\\Found\\locked.exe");
  if (!locked) {
    TerminateProcess(pi.hProcess, 0);
    CloseHandle(pi.hProcess);
    GTEST_SKIP() << "this platform lets a running executable be deleted";
  }
  list.Add(u"Locked.Virus", u"\\Found\\locked.exe");
  rows.Reset(list.count());
  CheckAll(host, rows);
  ASSERT_TRUE(DeleteChecked(host, list, rows, messages));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0) << "the process was ended";
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(Exists(L"\\Found\\locked.exe"));
  ASSERT_EQ(host.logs.size(), 1u);
  EXPECT_EQ(host.logs[0].first, 107);
}

// Repairs the middle member of three, so that damage to the data before or after it would show.
// The same steps run for a stored and an MSZIP cabinet.
TEST_F(DetectionActionsTest, RepairZeroesInfectedMembersOfStoredAndMszipCabinets) {
  struct Case {
    bool mszip;
    size_t block;
  } cases[] = {{false, 32768}, {true, 2000}};
  for (const Case& c : cases) {
    // Both cases share one fixture, so the records and the list of the first must go before the
    // second begins.
    host.logs.clear();
    host.informed.clear();
    list.Reset();
    const std::wstring path = c.mszip ? L"\\Found\\mszip.cab" : L"\\Found\\stored.cab";
    const std::vector<std::string> parts = MakeCabinet(path, c.mszip, c.block);
    const long long size_before = testsupport::FileSize(N(path));
    const uint32_t cab_row = AddCabinetRows(path, {1});
    testsupport::WriteFile("\\Found\\plain.exe", std::string(3000, 'p'));
    // Checked along with the cabinet to show that one run handles both: the cabinet is repaired,
    // while the plain file only causes a message.
    const uint32_t plain_row = list.Add(u"Plain.Virus", u"\\Found\\plain.exe");
    rows.Reset(list.count());
    CheckAll(host, rows);
    host.monitor_on = true;
    host.monitor.clear();

    ASSERT_EQ(RepairChecked(host, list, rows, temp), 0);
    // With the monitor on, it is switched off for the repair and on again afterwards, once for the
    // whole run.
    EXPECT_EQ(host.monitor, (std::vector<std::string>{"asked", "off", "on"}));
    EXPECT_EQ(testsupport::FileSize(N(path)), size_before) << "same layout and block sizes";
    const std::vector<std::string> members = Members(path, temp);
    ASSERT_EQ(members.size(), 3u);
    EXPECT_EQ(members[0], parts[0]);
    // The repaired member keeps its 2500 bytes, all zero, so the members after it stay in place.
    EXPECT_EQ(members[1], std::string(parts[1].size(), '\0'));
    EXPECT_EQ(members[2], parts[2]);
    EXPECT_EQ(rows.handling[cab_row], kRowRepaired);
    EXPECT_EQ(rows.repairAttempted[cab_row], 1);
    EXPECT_EQ(std::wstring(AsWide(list.item(cab_row))), L"text 40102");
    ASSERT_EQ(host.logs.size(), 1u);
    EXPECT_EQ(host.logs[0], std::make_pair(109, L"repaired " + path + L" (Cab.Virus)"));
    EXPECT_EQ(rows.handling[plain_row], kRowPending) << "a plain file cannot be repaired";
    EXPECT_TRUE(Exists(L"\\Found\\plain.exe"));
    EXPECT_EQ(host.informed, std::vector<UINT>{kStrPlainFile});
    EXPECT_FALSE(Exists(temp + (c.mszip ? L"mszip.cab" : L"stored.cab"))) << "no temporary copy is left";
  }
}

// Covers a repair that cannot succeed, then checks that the row can still be repaired or deleted
// afterwards.
TEST_F(DetectionActionsTest, AFailedRepairIsLoggedAndLeavesTheCabinet) {
  MakeCabinet(L"\\Found\\bad.cab", false, 32768);
  const uint32_t row = AddCabinetRows(L"\\Found\\bad.cab", {1});
  std::string bytes;
  testsupport::ReadFile("\\Found\\bad.cab", &bytes);
  // The cabinet changed after the scan: its file table no longer matches.
  ASSERT_TRUE(testsupport::WriteFile("\\Found\\bad.cab", bytes.substr(0, 60)));
  rows.Reset(list.count());
  CheckAll(host, rows);
  // The return value does not tell of the failure: 0 comes back here as it does for a good repair.
  // The log code, 110 instead of 109, and the row's outcome do.
  ASSERT_EQ(RepairChecked(host, list, rows, temp), 0);
  ASSERT_EQ(host.logs.size(), 1u);
  EXPECT_EQ(host.logs[0].first, 110);
  // The size is still 60, so the failed attempt did not replace the cabinet.
  EXPECT_EQ(testsupport::FileSize("\\Found\\bad.cab"), 60);
  EXPECT_EQ(rows.handling[row], kRowPending) << "it can still be deleted";
  EXPECT_EQ(std::wstring(AsWide(list.item(row))), L"text 40103") << "the row shows the failure";

  // The row shows the failure, but it still names the cabinet: a second
  // repair and then the deletion act on the cabinet's path.
  host.logs.clear();
  // The row is still pending, so checking it again makes it a target for each of the next two
  // runs.
  CheckAll(host, rows);
  ASSERT_EQ(RepairChecked(host, list, rows, temp), 0);
  CheckAll(host, rows);
  ASSERT_TRUE(DeleteChecked(host, list, rows, messages));
  EXPECT_FALSE(Exists(L"\\Found\\bad.cab")) << "the cabinet is deleted";
  const std::vector<std::pair<int, std::wstring>> expected = {
      {110, L"not repaired \\Found\\bad.cab (Cab.Virus)"},
      {107, L"deleted \\Found\\bad.cab (Cab.Virus)"},
  };
  EXPECT_EQ(host.logs, expected);
}

// The label names what the key will do next, so checking row 1 gives the uncheck label and
// unchecking it gives the check label. Row 9 does not exist and sends none, which leaves two
// labels for three calls.
TEST_F(DetectionActionsTest, TogglingMovesTheSoftKeyLabel) {
  list.Add(u"A", u"\\a");
  list.Add(u"B", u"\\b");
  rows.Reset(list.count());
  ToggleRow(host, rows, 1);
  EXPECT_EQ(rows.checkedCount, 1u);
  ToggleRow(host, rows, 1);
  ToggleRow(host, rows, 9);  // no such row
  EXPECT_EQ(rows.checkedCount, 0u);
  EXPECT_EQ(host.soft_keys, (std::vector<UINT>{kStrSoftKeyUncheck, kStrSoftKeyCheck}));
}

}  // namespace

int main(int argc, char** argv) {
  // Stored first, because the locked-file test asks for this path to copy the program.
  testsupport::SetSelfPath(argv[0]);
  // Handled before GoogleTest starts, so the copy launched by the locked-file test only sleeps and
  // runs no tests. Nothing wakes it; it lasts until its process is ended.
  if (argc == 2 && strcmp(argv[1], "--sleep-forever") == 0) {
    Sleep(INFINITE);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
