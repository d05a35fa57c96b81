// The schedule check on the running shell: timer 61's handler with stored
// times in the past, its questions, what it stores, and the scan and update
// it starts.
#include <windows.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "app/log/write_log.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_session.h"
#include "app/shell/scheduler/scheduler.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/tests/scan_fixture.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/virusdb/shared_store_lock.h"
#include "testsupport/test_support.h"

bool operator==(const ScheduleTime& a, const ScheduleTime& b) {
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

std::ostream& operator<<(std::ostream& out, const ScheduleTime& t) {
  return out << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
}

namespace shelltest {
namespace {

const ScheduleTime kLongAgo{0, 16, 1, 1, 2008};
const ScheduleTime kFarAhead{0, 16, 1, 1, 2030};
constexpr uint32_t kManual = 0, kScanWeekly = 1;  // scan schedule indices
constexpr uint32_t kUpdateWeekly = 0;             // update schedule index

ConfigImage Schedules(uint32_t scan_index, uint32_t update_index, ScheduleTime scan, ScheduleTime update) {
  ConfigImage config;
  config.word1 = static_cast<uint16_t>(kScanScheduleField.Set(0, scan_index) | kUpdateScheduleField.Set(0, update_index));
  config.scanTime = scan;
  config.updateTime = update;
  return config;
}

std::string ConfigNow() {
  std::string bytes;
  EXPECT_TRUE(ReadConfigBytes(&bytes));
  return bytes;
}

// What the check must have made of a time, computed from the local time
// taken just before and just after it (a minute may turn in between).
template <typename Rule>
void ExpectOneOf(const ScheduleTime& actual, const ScheduleTime& before, const ScheduleTime& after, Rule rule,
                 const char* what) {
  const ScheduleTime a = rule(before), b = rule(after);
  EXPECT_TRUE(actual == a || actual == b) << what << ": " << actual << ", expected " << a;
}

ScheduleTime WeekOn(const ScheduleTime& now) { return AddToNow(now, 0, 0, 7, 0, 0); }
ScheduleTime WeekOnAnHourLater(const ScheduleTime& now) {
  ScheduleTime t = AddToNow(now, 0, 0, 7, 0, 0);
  ++t.hour;
  return t;
}

// The stand-in Communication processes this program started, ended by
// their process ids.
int EndStartedCommunications() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  int ended = 0;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
    if (entry.th32ParentProcessID != GetCurrentProcessId() || lstrcmpiW(entry.szExeFile, L"Communication.exe") != 0)
      continue;
    if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID)) {
      TerminateProcess(process, 0);
      WaitForSingleObject(process, 5000);
      CloseHandle(process);
      ++ended;
    }
  }
  CloseHandle(snapshot);
  return ended;
}

class SchedulerTest : public ScanFixture {
 protected:
  void Start(const ConfigImage& config) {
    StartShell(config, IDNO);
    ASSERT_TRUE(g_shell.scheduleTimer) << "both years are set: timer 61 runs";
  }
  // A folder of clean files for a scan that the test holds up.
  void PlantCleanFolder() {
    CreateDirectoryW(L"\\HxSchedule", nullptr);
    for (int i = 0; i < 3; ++i)
      Plant(L"\\HxSchedule\\clean" + std::to_wstring(i) + L".exe", std::string(3000, static_cast<char>('a' + i)),
            nullptr);
  }
  // One schedule check, as timer 61 runs it; the local time around it.
  void Check(ScheduleTime* before = nullptr, ScheduleTime* after = nullptr) {
    if (before) *before = LocalScheduleNow();
    SendMessageW(g_shell.mainWindow, WM_TIMER, kScheduleTimerId, 0);
    if (after) *after = LocalScheduleNow();
  }
  std::wstring Caption() { return ResString(IDS_SCHEDULE_CAPTION); }
};

TEST_F(SchedulerTest, ScanAndUpdateDueTogetherAsksTheScanAndPostponesTheUpdateTwoHours) {
  Start(Schedules(kScanWeekly, kUpdateWeekly, kLongAgo, kLongAgo));
  ScheduleTime before, after;
  std::vector<SeenBox> seen;
  {
    BoxAnswerer answerer(IDNO);
    Check(&before, &after);
    seen = answerer.Seen();
  }
  ASSERT_EQ(seen.size(), 1u) << "one question at this check";
  EXPECT_EQ(seen[0].caption, Caption());
  EXPECT_EQ(seen[0].text, ResString(IDS_SCHEDULED_SCAN));
  ExpectOneOf(ConfigTime(seen[0].configAtThatTime, kScanScheduleOffset), before, after, WeekOn,
              "the new scan time is stored before the question");
  const std::string config = ConfigNow();
  ExpectOneOf(ConfigTime(config, kScanScheduleOffset), before, after, WeekOn, "stored scan time");
  EXPECT_EQ(ConfigTime(config, kUpdateScheduleOffset), kLongAgo) << "the postponed update time is not stored";
  ExpectOneOf(g_settings.updateTime, before, after,
              [](const ScheduleTime& now) { return AddWithCarries(now, 0, 0, 0, 2, 0); }, "update time in memory");
  EXPECT_FALSE(g_shell.scanRunning) << "answered No";

  BoxAnswerer answerer(IDNO);
  Check();
  EXPECT_TRUE(answerer.Seen().empty()) << "nothing is due before the postponed hour";
}

TEST_F(SchedulerTest, ManualScanScheduleNeverMoves) {
  Start(Schedules(kManual, kUpdateWeekly, kLongAgo, kFarAhead));
  BoxAnswerer answerer(IDYES);
  for (int i = 0; i < 2; ++i) Check();
  EXPECT_TRUE(answerer.Seen().empty());
  EXPECT_EQ(g_settings.scanTime, kLongAgo);
  EXPECT_EQ(ConfigTime(ConfigNow(), kScanScheduleOffset), kLongAgo);
  EXPECT_FALSE(g_shell.scanRunning);
}

TEST_F(SchedulerTest, UpdateDueWhileAScanRunsWaitsForASlotAfterTheJob) {
  PlantCleanFolder();
  Start(Schedules(kManual, kUpdateWeekly, kLongAgo, kLongAgo));
  ScheduleTime before, after;
  {
    // The scan waits in its first store call while the test holds the store.
    CStoreCall hold(SharedStoreLock());
    CopyText(g_shell.scanTarget, MAX_PATH, L"\\HxSchedule");
    Command(IDC_SCAN_BUTTON);
    ASSERT_TRUE(g_shell.scanRunning);
    BoxAnswerer answerer(IDNO);
    Check(&before, &after);
    EXPECT_TRUE(answerer.Seen().empty()) << "no update question while a job runs";
  }
  ExpectOneOf(g_settings.updateTime, before, after,
              [](const ScheduleTime& now) { return AddToNow(now, 0, 0, 0, 2, 0); }, "a 16-18 slot two hours on");
  EXPECT_EQ(ConfigTime(ConfigNow(), kUpdateScheduleOffset), kLongAgo) << "not stored";
  {
    BoxAnswerer answerer(IDNO);  // the summary's question when the program is behind
    WaitForScanEnd();
  }

  // The slot has come and no job runs: the question, and a week on.
  g_settings.updateTime = kLongAgo;
  std::vector<SeenBox> seen;
  {
    BoxAnswerer answerer(IDNO);
    Check(&before, &after);
    seen = answerer.Seen();
  }
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].caption, Caption());
  EXPECT_EQ(seen[0].text, ResString(IDS_SCHEDULED_UPDATE));
  ExpectOneOf(ConfigTime(seen[0].configAtThatTime, kUpdateScheduleOffset), before, after, WeekOnAnHourLater,
              "stored before the question");
}

TEST_F(SchedulerTest, DueScanAnsweredYesScansTheWholeDevice) {
  Start(Schedules(kScanWeekly, kUpdateWeekly, kLongAgo, kFarAhead));
  {
    BoxAnswerer answerer(IDYES);
    Check();
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_STREQ(g_shell.scanTarget, L"\\") << "the whole device";
  }
  ASSERT_TRUE(g_shell.scanRunning) << "the job runs";
  EXPECT_TRUE(Scan().scheduledStart);
  const ScheduleTime scheduled = g_settings.scanTime;
  {
    BoxAnswerer answerer(IDNO);
    WaitForScanEnd();
  }
  EXPECT_FALSE(Scan().scheduledStart) << "the job's end takes the flag";
  const std::vector<std::string> newest = NewestLogRecords(50);
  bool scan_logged = false;
  for (const std::string& record : newest) scan_logged |= record == "103 Virus scan";
  EXPECT_TRUE(scan_logged);
  EXPECT_EQ(ConfigTime(ConfigNow(), kScanScheduleOffset), scheduled) << "the scheduler's time stays stored";
}

// The update question answered Yes while a job runs (the user started one
// while the question was up): the job stops, and when its end has been
// handled the update starts.
TEST_F(SchedulerTest, UpdateAcceptedWhileAScanRunsStopsTheJobAndStartsTheUpdateAfterIt) {
  const std::wstring stand_in = ProgramFile(L"Communication.exe");
  ASSERT_TRUE(CopyFileW(AsWide(halvex::Utf8ToUtf16(testsupport::SelfPath()).c_str()), stand_in.c_str(), FALSE));
  PlantCleanFolder();
  Start(Schedules(kManual, kUpdateWeekly, kLongAgo, kLongAgo));
  CopyText(g_shell.scanTarget, MAX_PATH, L"\\HxSchedule");
  auto hold = std::make_unique<CStoreCall>(SharedStoreLock());
  std::atomic<bool> stop{false};
  std::thread user([&stop] {
    // Waits for the question, starts a scan from the menu while it is up,
    // then answers Yes.
    HWND box = nullptr;
    for (int i = 0; i < 500 && !box && !stop; ++i) {
      Sleep(20);
      box = FindWindowW(L"#32770", ResString(IDS_SCHEDULE_CAPTION));
    }
    if (!box) return;
    PostMessageW(g_shell.mainScreen, WM_COMMAND, MAKEWPARAM(IDM_SCAN, 0), 0);
    Sleep(500);
    PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDYES)));
  });
  Check();
  stop = true;
  user.join();
  EXPECT_TRUE(g_shell.updatePendingAfterScan);
  EXPECT_TRUE(g_shell.scanRunning) << "the job ends once the store is free";
  EXPECT_FALSE(g_shell.communicationRunning) << "the update waits for the job's end";
  hold.reset();
  {
    BoxAnswerer answerer(IDNO);
    WaitForScanEnd();
  }
  EXPECT_FALSE(g_shell.updatePendingAfterScan);
  EXPECT_TRUE(g_shell.communicationRunning) << "Communication started with DBUpdate";
  EXPECT_EQ(EndStartedCommunications(), 1);
  SendMessageW(g_shell.mainWindow, WM_USER + 4, 0, 0);
  DeleteFileW(stand_in.c_str());
}

// The schedule page's save: new times in the mirror, then the timer is
// started again (also when none ran before).
TEST_F(SchedulerTest, RestartScheduleTimerStartsTimer61AndTheNextCheckUsesTheNewTimes) {
  StartShell(ConfigImage{}, IDNO);  // years 0: no timer at start
  ASSERT_FALSE(g_shell.scheduleTimer);
  EXPECT_FALSE(KillTimer(g_shell.mainWindow, kScheduleTimerId)) << "no timer 61 yet";
  g_settings.scanSchedule = kScanWeekly;
  g_settings.scanTime = kLongAgo;
  g_settings.updateTime = kFarAhead;
  RestartScheduleTimer(g_shell.mainWindow);
  EXPECT_TRUE(g_shell.scheduleTimer);
  EXPECT_TRUE(KillTimer(g_shell.mainWindow, kScheduleTimerId)) << "timer 61 runs";
  RestartScheduleTimer(g_shell.mainWindow);
  BoxAnswerer answerer(IDNO);
  Check();
  ASSERT_EQ(answerer.Seen().size(), 1u);
  EXPECT_EQ(answerer.Seen()[0].text, ResString(IDS_SCHEDULED_SCAN));
}

}  // namespace
}  // namespace shelltest
