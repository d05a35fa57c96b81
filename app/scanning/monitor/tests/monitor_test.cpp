// The real-time monitor inside a device: files made by this program are
// reported by the file-change service to a window of the test, checked on
// the monitor's threads against a store built from their signatures, and
// deleted or kept as the handling setting and the answers say.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/cab_builder.h"
#include "app/scanning/monitor/real_time_monitor.h"
#include "platform/clock/device_clock.h"
#include "platform/notify/notify.h"
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/signature_rules.h"
#include "testsupport/test_support.h"

namespace {

// Scrambles the script and is passed again to the import, so both uses must agree.
constexpr uint8_t kMask = 0x37;

std::string N(const std::wstring& s) { return halvex::Utf16ToUtf8(AsU16(s.c_str())); }
std::u16string U(const std::wstring& s) { return std::u16string(AsU16(s.c_str()), s.size()); }

// Notifications are expected to carry full paths, so expected log texts are built from the same
// form.
std::wstring Full(const std::wstring& device_path) {
  wchar_t full[MAX_PATH];
  GetFullPathNameW(device_path.c_str(), MAX_PATH, full, nullptr);
  return full;
}

bool Exists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Records what the monitor reports. Log and AskYesNo run on the monitor's threads while the test
// reads, so both lists share a lock and the getters return copies. CheckSettings and OfferCardScan
// are called from OnFileChange, which runs in the test's own message pump, so settings and
// card_offers need no lock.
class RecordingHost : public MonitorHost {
 public:
  Settings settings;
  bool answer = false;
  HANDLE gate = nullptr;  // when set, questions wait for it

  void Log(int code, const std::wstring& text) override {
    std::lock_guard<std::mutex> hold(lock_);
    logs_.emplace_back(code, text);
  }
  std::wstring String(UINT id) override {
    switch (id) {
      // The third conversion receives an empty text, so this also exercises the trimming of the
      // blank it leaves.
      case kStrMonitorFoundFormat: return L"%s: %s %s";
      case kStrMonitorDeletedFormat: return L"deleted %s (%s)";
      case kStrMonitorNotDeletedFormat: return L"kept %s (%s)";
      case kStrMonitorAskFormat: return L"delete %s (%s)?";
      default: return L"string " + std::to_wstring(id);
    }
  }
  bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
    // Waits before taking the lock; holding it here would block Log and the getters for as long as
    // the question is open. The wait gives up after 30 seconds.
    if (gate) WaitForSingleObject(gate, 30000);
    std::lock_guard<std::mutex> hold(lock_);
    questions_.push_back(caption + L"|" + text);
    return answer;
  }
  Settings CheckSettings() override { return settings; }
  void OfferCardScan() override { ++card_offers; }

  std::vector<std::pair<int, std::wstring>> logs() {
    std::lock_guard<std::mutex> hold(lock_);
    return logs_;
  }
  std::vector<std::wstring> questions() {
    std::lock_guard<std::mutex> hold(lock_);
    return questions_;
  }
  int card_offers = 0;

 private:
  std::mutex lock_;
  std::vector<std::pair<int, std::wstring>> logs_;
  std::vector<std::wstring> questions_;
};

// The window procedure has no other way to reach the monitor. Null outside a running test, when
// messages go to the default procedure.
CRealTimeMonitor* g_monitor = nullptr;

LRESULT CALLBACK MainWindowStandIn(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_FILECHANGEINFO && g_monitor) {
    g_monitor->OnFileChange(lparam);
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

// Gives each test a fresh store, window and monitor. SetUp signs the infected contents, builds the
// store from them and only then turns the monitor on, so the first notification already meets a
// complete store.
class MonitorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns from SetUp at once, so TearDown must cope with a null monitor and a null
    // window.
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
    wchar_t folder[kProgramPathMax];
    GetProgramFolder(folder);
    program_folder = folder;
    CreateDirectoryW(L"\\My Documents", nullptr);
    CreateDirectoryW(L"\\Watch", nullptr);
    ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\n"));
    // Infected contents under their names; clean contents are any others.
    Sign(infected_a, u"Trojan.A");
    Sign(infected_b, u"Worm.B");
    Sign(infected_c, u"Virus.C");
    // Each barrier file has contents of its own and needs its own signature; the detection name is
    // shared.
    for (int i = 1; i <= kBarriers; ++i) Sign(BarrierBytes(i), u"Barrier");
    std::string self;
    ASSERT_TRUE(testsupport::ReadFile(testsupport::SelfPath(), &self));
    // The test program's own bytes are signed too, so a copy of it counts as infected while it can
    // still be run.
    Sign(self, u"Running.Virus");
    // Must follow the last Sign, because the store holds just the records gathered up to this
    // call.
    BuildStore();
    WNDCLASSW wc = {};
    wc.lpfnWndProc = MainWindowStandIn;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"MonitorTestMain";
    RegisterClassW(&wc);
    // A message-only window gets the notifications without ever being shown.
    window = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(window);
    monitor = std::make_unique<CRealTimeMonitor>(host, monitor::CheckPlaces{U(store_path), U(temp_folder())});
    g_monitor = monitor.get();
    // Default for the tests: every file, deleted without asking. A test that wants other settings
    // changes them before it writes its file, since they are read when the notification is taken.
    host.settings.monitorTypes = 600;
    host.settings.handling = 401;
    ASSERT_EQ(monitor->On(window), 0);
  }
  void TearDown() override {
    if (monitor) {
      // After Off, the pump lets messages already posted reach the monitor, and Drain lets the
      // work they caused finish. Only then may the pointer be cleared and the monitor destroyed,
      // while host and window still exist.
      monitor->Off();
      Pump(50);
      monitor->Drain();
      g_monitor = nullptr;
      monitor.reset();
    }
    if (window) DestroyWindow(window);
    DeleteFileW(kDeviceClockPath);
  }

  std::wstring temp_folder() const { return program_folder + L"HXTemp\\"; }

  // The signature is taken from a file, so the bytes go through a scratch file first. The record
  // reaches the store with the next BuildStore. A failed ASSERT leaves this helper only; the
  // caller goes on.
  void Sign(const std::string& bytes, const char16_t* name) {
    const std::wstring scratch = program_folder + L"sign.tmp";
    ASSERT_TRUE(testsupport::WriteFile(N(scratch), bytes));
    virusdb::Signature sig;
    ASSERT_TRUE(virusdb::FileSignature(crc, AsU16(scratch.c_str()), work.data(), &sig));
    records.push_back({sig.key, sig.check, name});
    DeleteFileW(scratch.c_str());
  }
  // The records become script text, the text a scrambled script file, and that file the store. An
  // old store is deleted first so that no earlier test's records remain.
  void BuildStore() {
    const std::wstring script = program_folder + L"monitor-script.txt";
    DeleteFileW(store_path.c_str());
    std::u16string text;
    ASSERT_TRUE(virusdb::FormatScript(records, &text));
    ASSERT_TRUE(testsupport::WriteFile(N(script), virusdb::ScrambleScript(text, kMask)));
    ASSERT_EQ(virusdb::BuildDefinitionStoreAt(U(store_path), U(script), kMask), kStoreBuilt);
  }

  // The monitor hears of files only while this runs, since its notifications are dispatched on the
  // test's thread. Messages are handled at least once, even for 0 ms.
  void Pump(int ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    do {
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
      Sleep(5);
    } while (GetTickCount64() < end);
  }
  // Pumps until a record with code mentions path (or 15 s passed).
  bool WaitForLog(int code, const std::wstring& path) {
    // 1500 rounds of at least 10 ms make the 15 seconds. The log is looked at before each pump, so
    // a record already there returns at once.
    for (int i = 0; i < 1500; ++i) {
      if (Logged(code, path)) return true;
      Pump(10);
    }
    return false;
  }
  // Counts by substring, so the argument may be a full path, a path with ": Worm.B" added, or a
  // mere fragment such as "HXTemp".
  int Logged(int code, const std::wstring& path) {
    int n = 0;
    for (const auto& log : host.logs()) n += log.first == code && log.second.find(path) != std::wstring::npos;
    return n;
  }
  // An infected file written after the others: once its check is
  // logged, every notification before it has been taken and its check run.
  std::string BarrierBytes(int i) const { return cabtest::NoiseBytes(2100, 100 + i); }
  // Several check threads run side by side, so an earlier file's check may end after the
  // barrier's; Drain waits for those as well, and for the deletions they queued. The name ends in
  // .exe so that 601 selects it too. Call it before asserting that something was not logged.
  void Barrier() {
    ASSERT_LT(barriers, kBarriers);
    const std::wstring barrier = L"\\Watch\\barrier" + std::to_wstring(++barriers) + L".exe";
    ASSERT_TRUE(testsupport::WriteFile(N(barrier), BarrierBytes(barriers)));
    ASSERT_TRUE(WaitForLog(104, Full(barrier)));
    monitor->Drain();
  }

  std::wstring program_folder;
  std::wstring store_path = L"";
  std::vector<virusdb::DefinitionRecord> records;
  CCrc16 crc;
  std::vector<uint8_t> work = std::vector<uint8_t>(4096);
  const std::string infected_a = cabtest::NoiseBytes(3000, 1);
  const std::string infected_b = cabtest::NoiseBytes(2500, 2);
  const std::string infected_c = cabtest::NoiseBytes(4100, 3);
  // As long as infected_a but made from another seed, so the two differ in contents and not in
  // size.
  const std::string clean = cabtest::NoiseBytes(3000, 4);
  // Bounds the Barrier calls within one test, because SetUp signs just this many contents.
  static constexpr int kBarriers = 12;
  int barriers = 0;
  // Declared before monitor, so it is destroyed after it; the monitor holds a reference to the
  // host.
  RecordingHost host;
  HWND window = nullptr;
  std::unique_ptr<CRealTimeMonitor> monitor;

 public:
  MonitorTest() {
    wchar_t folder[kProgramPathMax];
    GetProgramFolder(folder);
    store_path = std::wstring(folder) + L"Monitor.cdb";
  }
};

// An infected file leaves two records in this order: 104 when it is found, and 107 once the
// delayed deletion has succeeded.
TEST_F(MonitorTest, AutoDeleteRemovesTheInfectedFileAfterLoggingItAndKeepsTheCleanOne) {
  ASSERT_TRUE(testsupport::WriteFile("\\My Documents\\bad.exe", infected_a));
  ASSERT_TRUE(testsupport::WriteFile("\\My Documents\\good.exe", clean));
  const std::wstring bad = Full(L"\\My Documents\\bad.exe");
  ASSERT_TRUE(WaitForLog(107, bad));
  const auto logs = host.logs();
  // An ASSERT, because the next lines index the first two records.
  ASSERT_GE(logs.size(), 2u);
  EXPECT_EQ(logs[0], std::make_pair(104, bad + L": Trojan.A"));
  EXPECT_EQ(logs[1], std::make_pair(107, L"deleted " + bad + L" (Trojan.A)"));
  EXPECT_FALSE(Exists(L"\\My Documents\\bad.exe"));
  // good.exe leaves no record to wait for; after the barrier its check is known to have run.
  Barrier();
  EXPECT_TRUE(Exists(L"\\My Documents\\good.exe"));
  EXPECT_EQ(Logged(104, Full(L"\\My Documents\\good.exe")), 0);
}

// The same set of steps in a fresh folder each: what is written, renamed
// and which files end checked (each once) or never.
TEST_F(MonitorTest, TemporaryNamesAndTheScannersOwnFolder) {
  // A step either writes or renames: {L"x.tmp"} writes x.tmp, {nullptr, L"x.tmp", L"x.exe"}
  // renames it.
  struct Step {
    const wchar_t* write;            // a file to write infected, or null
    const wchar_t* from = nullptr;   // a rename, or null
    const wchar_t* to = nullptr;
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
    std::vector<const wchar_t*> checked;
    std::vector<const wchar_t*> never;
  } cases[] = {
      {"x.tmp renamed to x.exe", {{L"x.tmp"}, {nullptr, L"x.tmp", L"x.exe"}}, {L"x.exe"}, {L"x.tmp"}},
      {"setup[1].cab remembered until renamed",
       {{L"setup[1].cab"}, {L"plain.exe"}, {nullptr, L"setup[1].cab", L"setup.cab"}},
       {L"plain.exe", L"setup.cab"},
       {L"setup[1].cab"}},
      {"two temporary names in a row",
       {{L"first.tmp"}, {L"second.tmp"}, {nullptr, L"first.tmp", L"first.exe"}, {nullptr, L"second.tmp", L"second.exe"}},
       {L"second.exe"},
       {L"first.exe", L"first.tmp", L"second.tmp"}},
  };
  int n = 0;
  // In the third case first.tmp is remembered and then replaced by second.tmp. Renaming first.tmp
  // therefore matches nothing and first.exe goes unchecked, while renaming second.tmp matches and
  // second.exe is checked.
  for (const Case& c : cases) {
    const std::wstring folder = L"\\Watch\\case" + std::to_wstring(++n) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), nullptr));
    Pump(300);  // its watch starts
    for (const Step& s : c.steps) {
      if (s.write) {
        // Always infected contents, so that a check of the file shows up as a 104 record.
        ASSERT_TRUE(testsupport::WriteFile(N(folder + s.write), infected_a));
      }
      if (s.from) {
        ASSERT_TRUE(MoveFileW((folder + s.from).c_str(), (folder + s.to).c_str()));
      }
      // Delivers each step's notification before the next step, so the filter sees them in the
      // order written here.
      Pump(300);
    }
    for (const wchar_t* name : c.checked) EXPECT_TRUE(WaitForLog(104, Full(folder + name))) << c.what;
    // The counts below include zeros and exact ones, which mean something only after all earlier
    // checks have run.
    Barrier();
    for (const wchar_t* name : c.checked) EXPECT_EQ(Logged(104, Full(folder + name)), 1) << c.what;
    for (const wchar_t* name : c.never) EXPECT_EQ(Logged(104, Full(folder + name)), 0) << c.what;
  }
  ASSERT_TRUE(CreateDirectoryW(temp_folder().c_str(), nullptr));
  ASSERT_TRUE(testsupport::WriteFile(N(temp_folder() + L"member.exe"), infected_a));
  Barrier();
  EXPECT_EQ(Logged(104, L"HXTemp"), 0) << "the scanner's own folder is never checked";
  DeleteFileW((temp_folder() + L"member.exe").c_str());
}

TEST_F(MonitorTest, MonitorFileTypesDecideWhetherNotesTxtIsChecked) {
  // The monitor stays on: it asks for the settings with each file to check, so a change counts
  // from the next notification.
  host.settings.monitorTypes = 601;
  ASSERT_TRUE(testsupport::WriteFile("\\Watch\\notes.txt", infected_a));
  Barrier();
  EXPECT_EQ(Logged(104, Full(L"\\Watch\\notes.txt")), 0) << "601: not an executable";
  host.settings.monitorTypes = 600;
  ASSERT_TRUE(testsupport::WriteFile("\\Watch\\notes2.txt", infected_a));
  EXPECT_TRUE(WaitForLog(104, Full(L"\\Watch\\notes2.txt")));
}

// The second member is infected and so is the third: the check stops at the
// second. Another cabinet with a member of the same name, checked at the
// same moment, is checked on its own.
TEST_F(MonitorTest, ACabinetIsCheckedMemberByMemberUntilTheFirstInfectedOne) {
  // The cabinets below have no extension, so under 601 only their first bytes can get them
  // selected.
  host.settings.monitorTypes = 601;
  for (uint32_t archives : {301u, 300u}) {
    host.settings.archives = archives;
    const std::string members = clean + infected_b + infected_c;
    cabtest::Cabinet cab;
    // The three members lie end to end as one folder's data: 3000 + 2500 + 4100 = 9600 bytes,
    // which the sizes below divide again.
    cab.folders.push_back(cabtest::MszipFolder(members, 32768, true));
    cab.files = cabtest::Files({static_cast<uint32_t>(clean.size()), static_cast<uint32_t>(infected_b.size()),
                                static_cast<uint32_t>(infected_c.size())});
    // The same layout with three clean members of 3000 bytes, so a find logged for it could only
    // come from the other cabinet's members.
    cabtest::Cabinet twin = cab;
    twin.folders[0] = cabtest::MszipFolder(clean + clean + clean, 32768, true);
    twin.files = cabtest::Files({3000, 3000, 3000});
    const std::wstring a = L"\\Watch\\pack" + std::to_wstring(archives);
    const std::wstring b = L"\\Watch\\twin" + std::to_wstring(archives);
    ASSERT_TRUE(testsupport::WriteFile(N(a), cabtest::Build(cab)));
    ASSERT_TRUE(testsupport::WriteFile(N(b), cabtest::Build(twin)));
    Barrier();
    if (archives == 301) {
      EXPECT_EQ(Logged(104, Full(a) + L": Worm.B"), 1) << "found by its second member";
      EXPECT_EQ(Logged(104, L"Virus.C"), 0) << "the third member was not looked at";
    } else {
      // The signatures cover the members' bytes and not the cabinet's, so the file as a whole
      // matches none.
      EXPECT_EQ(Logged(104, Full(a)), 0) << "300: the cabinet as one file, which is clean";
    }
    EXPECT_EQ(Logged(104, Full(b)), 0);
  }
  // Barrier has drained the checks, so each has passed its clean-up. The pattern fits the "M" that
  // begins every member folder's name.
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((temp_folder() + L"M*").c_str(), &data);
  EXPECT_EQ(find, INVALID_HANDLE_VALUE) << "every check's member folder is gone";
  if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

TEST_F(MonitorTest, AskAnsweredNoKeepsTheFileAndYesDeletesIt) {
  host.settings.handling = 400;
  struct Case {
    bool answer;
    const wchar_t* path;
    int code;
    bool stays;
  } cases[] = {{false, L"\\Watch\\asked_no.exe", 108, true}, {true, L"\\Watch\\asked_yes.exe", 107, false}};
  for (const Case& c : cases) {
    // Safe to change here, because the previous case waited for its outcome record, which is
    // written after its question was answered.
    host.answer = c.answer;
    ASSERT_TRUE(testsupport::WriteFile(N(c.path), infected_a));
    EXPECT_TRUE(WaitForLog(c.code, Full(c.path))) << c.answer;
    EXPECT_EQ(Exists(c.path), c.stays) << c.answer;
  }
  const auto questions = host.questions();
  ASSERT_EQ(questions.size(), 2u);
  // The caption has no text of its own in the host, so it appears as "string 40083"; the host
  // joins caption and question with a bar.
  EXPECT_EQ(questions[0], L"string 40083|delete " + Full(L"\\Watch\\asked_no.exe") + L" (Trojan.A)?");
}

// Questions wait for the user apart from the checks: with five questions
// unanswered, every file is still checked, and an auto-deleted one goes.
TEST_F(MonitorTest, QuestionsWaitingForTheUserDoNotStallTheChecks) {
  host.settings.handling = 400;
  // A manual-reset event, not set at first: a single SetEvent lets all five questions through, one
  // after another.
  host.gate = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  for (int i = 1; i <= 5; ++i)
    ASSERT_TRUE(testsupport::WriteFile(N(L"\\Watch\\wait" + std::to_wstring(i) + L".exe"), infected_a));
  // Finds are logged before their question is queued, so all five records appear while the first
  // question still waits.
  for (int i = 1; i <= 5; ++i)
    EXPECT_TRUE(WaitForLog(104, Full(L"\\Watch\\wait" + std::to_wstring(i) + L".exe"))) << i;
  // The five earlier requests keep 400, since each took its settings along when it was queued.
  host.settings.handling = 401;
  ASSERT_TRUE(testsupport::WriteFile("\\Watch\\auto.exe", infected_a));
  // Deletions have a thread of their own, so this one completes while the question thread is
  // blocked.
  EXPECT_TRUE(WaitForLog(107, Full(L"\\Watch\\auto.exe")));
  EXPECT_EQ(Logged(108, L"wait"), 0) << "no question has been answered";
  SetEvent(host.gate);
  for (int i = 1; i <= 5; ++i) EXPECT_TRUE(WaitForLog(108, Full(L"\\Watch\\wait" + std::to_wstring(i) + L".exe")));
  // All five outcomes have been waited for, so no question should still be using the event.
  CloseHandle(host.gate);
  host.gate = nullptr;
}

TEST_F(MonitorTest, AutoDeleteEndsARunningExecutableThatCannotBeDeleted) {
  const std::wstring path = L"\\Watch\\running.exe";
  ASSERT_TRUE(CopyFileW(AsWide(halvex::Utf8ToUtf16(testsupport::SelfPath()).c_str()), path.c_str(), FALSE));
  // Started before the deletion, which waits a second after the check.
  wchar_t line[] = L"\"\\Watch\\running.exe\" --sleep-forever";
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  // CreateProcessW may write into its command line, hence the array instead of a literal. The copy
  // sleeps without end, so it keeps its file in use until something ends it.
  ASSERT_TRUE(CreateProcessW(nullptr, line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
  // The process handle is kept, to see below that the process really ended.
  CloseHandle(pi.hThread);
  EXPECT_TRUE(WaitForLog(107, Full(path)));
  EXPECT_EQ(WaitForSingleObject(pi.hProcess, 5000), WAIT_OBJECT_0) << "the process was ended";
  CloseHandle(pi.hProcess);
  EXPECT_FALSE(Exists(path));
}

TEST_F(MonitorTest, CardInsertedOfferAScanOnceTheDeviceIsAHundredSecondsOld) {
  struct Case {
    DWORD age;
    int offers;  // offers so far
  } cases[] = {{60000, 0}, {101000, 1}, {30000, 2}};
  // One monitor sees all three ages in turn. 60000 is below the limit of 100000 and offers
  // nothing; 101000 arms the prompt and offers once; at 30000 the prompt is still armed, which
  // makes two.
  for (const Case& c : cases) {
    ASSERT_TRUE(SetDeviceAge(c.age));
    CreateDirectoryW(L"\\Card2", nullptr);
    ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\nCard2\n"));
    Pump(500);
    // Takes the second card out of the list again, so the next round inserts it anew.
    ASSERT_TRUE(testsupport::ReplaceFileWhole("\\Windows\\StorageCards.txt", "Storage Card\n"));
    Barrier();
    EXPECT_EQ(host.card_offers, c.offers) << c.age;
  }
}

TEST_F(MonitorTest, OffStopsTheChecksAndOnStartsThemAgain) {
  monitor->Off();
  EXPECT_FALSE(monitor->IsOn());
  ASSERT_TRUE(testsupport::WriteFile("\\Watch\\while_off.exe", infected_a));
  // Any late message is dispatched while the monitor is off, and cannot be mistaken for one that
  // came after On.
  Pump(300);
  ASSERT_EQ(monitor->On(window), 0);
  // Shows that notifications arrive again, and gives a check of the earlier file time to appear if
  // there were one.
  Barrier();
  EXPECT_EQ(Logged(104, Full(L"\\Watch\\while_off.exe")), 0);
  EXPECT_TRUE(Exists(L"\\Watch\\while_off.exe"));
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first because SetUp reads the program's own file through this path.
  testsupport::SetSelfPath(argv[0]);
  // Handled before the test framework starts, so the copy launched as running.exe only sleeps and
  // runs no tests.
  if (argc == 2 && strcmp(argv[1], "--sleep-forever") == 0) {
    Sleep(INFINITE);
    return 0;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
