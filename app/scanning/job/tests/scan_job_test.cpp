// The scan job inside a device: a planted tree, a storage card, a cabinet
// with an infected member, and stored messages, against a store built from
// their signatures.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "testsupport/cab_builder.h"
#include "app/scanning/job/scan_job.h"
#include "shared/program_folder/program_folder.h"
#include "shared/text/utf.h"
#include "shared/virusdb/crc16.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/definition_script.h"
#include "shared/virusdb/shared_store_lock.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/virus_db.h"
#include "testsupport/test_support.h"

namespace {

// The same mask scrambles the script in RunJob and is handed to the store builder, so the two have
// to agree.
constexpr uint8_t kMask = 0x37;

std::string Noise(size_t size, uint32_t seed) { return cabtest::NoiseBytes(size, seed); }

std::wstring W(const std::string& s) { return std::wstring(s.begin(), s.end()); }
std::string N(const std::wstring& s) { return halvex::Utf16ToUtf8(AsU16(s.c_str())); }

// Records what the job asks of its host.
class RecordingHost : public ScanJobHost {
 public:
  // Filled on the scan thread without a lock, so tests read these after Join.
  std::vector<std::pair<int, std::wstring>> logs;
  std::vector<uintptr_t> released;
  std::vector<StoredMessage> messages;
  std::wstring last_scan;
  ScanSummary summary;
  int completions = 0;
  std::atomic<int> repaints{0};
  // Called on the scan thread at every repaint, with the job's progress.
  std::function<void(const ScanProgress&)> on_progress;
  CScanJob* job = nullptr;

  void Log(int code, const std::wstring& text) override { logs.emplace_back(code, text); }
  // The blank before the third %s is what a file's log line must lose: the tests expect "path:
  // name" with nothing after it.
  std::wstring String(UINT id) override {
    if (id == kStrDetectionLogFormat) return L"%s: %s %s";
    return L"label " + std::to_wstring(id);
  }
  void ProgressChanged() override {
    ++repaints;
    // Calls progress() from inside the notice, which works only because the job has released its
    // progress lock by then.
    if (on_progress && job) on_progress(job->progress());
  }
  void ListMessages(std::vector<StoredMessage>* out) override { *out = messages; }
  void ReleaseMessage(uintptr_t handle) override { released.push_back(handle); }
  void StoreLastScan(const std::wstring& text) override { last_scan = text; }
  void Completed(ScanSummary* s) override {
    summary = *s;
    delete s;
    ++completions;
  }
};

class ScanJobTest : public ::testing::Test {
 protected:
  std::wstring program_folder;
  std::vector<virusdb::DefinitionRecord> records;
  CCrc16 crc;
  std::vector<uint8_t> work = std::vector<uint8_t>(4096);
  // 71 units: 70 minus the 12 replaced plus the 13 of the new text. That is past the 65-unit
  // limit, so previews are its first 59 units and three dots.
  const std::wstring sms_text = std::wstring(70, L'x').replace(0, 12, L"Free ringtone");

  // The records collected here become a store only in RunJob, so a test can add more first, as the
  // one with eleven files does.
  void SetUp() override {
    if (GetFileAttributesW(L"\\Windows") == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "not run inside a device";
    wchar_t folder[kProgramPathMax];
    GetProgramFolder(folder);
    program_folder = folder;
    CreateDirectoryW(L"\\ScanTree", nullptr);
    CreateDirectoryW(L"\\ScanTree\\sub", nullptr);
    CreateDirectoryW(L"\\Storage Card", nullptr);
    Plant(L"\\ScanTree\\setup.EXE", Noise(5000, 1), u"Trojan.Setup");
    Plant(L"\\ScanTree\\sub\\mydll", Noise(2048, 2), u"Worm.NoDot");
    Plant(L"\\ScanTree\\readme.txt", Noise(3000, 3), u"Text.Readme");
    // No name means no record: lib.dll is selected and counted but stays clean.
    Plant(L"\\ScanTree\\lib.dll", Noise(4096, 4), nullptr);
    Plant(L"\\Storage Card\\card.exe", Noise(2049, 5), u"Card.Virus");
    // A stored cabinet without an extension; its second member is infected.
    const std::string m1 = Noise(2100, 10), m2 = Noise(3000, 11), m3 = Noise(2500, 12);
    cabtest::Cabinet cab;
    cab.folders.push_back(cabtest::StoredFolder(m1 + m2 + m3, 32768));
    // The sizes follow the order of the data, so m2 covers bytes 2100 to 5099 of the 7600.
    cab.files = cabtest::Files({2100, 3000, 2500});
    ASSERT_TRUE(testsupport::WriteFile("\\ScanTree\\payload", cabtest::Build(cab)));
    // The signature is taken from the member's bytes alone, so it is the extracted file that has
    // to match.
    AddFileRecord(m2, u"Cab.Member");
    // With both records in the store, the name that turns up tells whether the cabinet was opened
    // or scanned whole.
    Plant(L"\\ScanTree\\payload", "", u"Cab.Whole");  // the cabinet as one file
    virusdb::Signature text;
    ASSERT_TRUE(virusdb::TextSignature(crc, AsU16(sms_text.c_str()), sms_text.size(), &text));
    records.push_back({text.key, text.check, u"SMS.Ringtone"});
  }

  // Writes bytes (unless empty) and records the file's signature under name.
  void Plant(const std::wstring& path, const std::string& bytes, const char16_t* name) {
    if (!bytes.empty()) ASSERT_TRUE(testsupport::WriteFile(N(path), bytes));
    if (!name) return;
    virusdb::Signature sig;
    ASSERT_TRUE(virusdb::FileSignature(crc, AsU16(path.c_str()), work.data(), &sig)) << N(path);
    records.push_back({sig.key, sig.check, name});
  }

  void AddFileRecord(const std::string& bytes, const char16_t* name) {
    // FileSignature works on a path, so the bytes pass through a temporary file that is deleted
    // once its record is made.
    ASSERT_TRUE(testsupport::WriteFile(N(program_folder + L"member.tmp"), bytes));
    Plant(program_folder + L"member.tmp", "", name);
    DeleteFileW((program_folder + L"member.tmp").c_str());
  }

  // Builds the store and runs one job to its end.
  void RunJob(RecordingHost& host, const ScanJobSetup& setup, DetectionList& list) {
    const std::wstring volume = program_folder + L"Scan.cdb";
    const std::wstring script = program_folder + L"scan-script.txt";
    DeleteFileW(volume.c_str());
    std::u16string text;
    ASSERT_TRUE(virusdb::FormatScript(records, &text));
    ASSERT_TRUE(testsupport::WriteFile(N(script), virusdb::ScrambleScript(text, kMask)));
    ASSERT_EQ(virusdb::BuildDefinitionStoreAt(AsU16(volume.c_str()), AsU16(script.c_str()), kMask), kStoreBuilt);
    CVirusDB store;
    ASSERT_EQ(store.Open(AsU16(volume.c_str())), kVirusDBOpened);
    CSharedStoreLock lock;
    CScanJob job(host, store, lock, list);
    host.job = &job;
    // Tests choose the target, file types and archives; the temporary folder is replaced here with
    // one under the program folder.
    ScanJobSetup s = setup;
    s.tempFolder = program_folder + L"HXTemp\\";
    ASSERT_TRUE(job.Start(s));
    // The thread ends only after Completed has run, so the host's fields can be read without a
    // lock from here on.
    job.Join();
    EXPECT_FALSE(job.running());
    EXPECT_TRUE(job.finished());
    // Copied out because the job is destroyed on return; host.job is cleared for the same reason.
    infected_messages = job.infectedMessages();
    host.job = nullptr;
  }

  // Keyed by name@item, so the order of rows does not matter and rows with equal keys fall
  // together. Tests that need the number of rows check count() as well.
  std::map<std::wstring, uint32_t> Rows(const DetectionList& list) {
    std::map<std::wstring, uint32_t> rows;
    for (uint32_t i = 0; i < list.count(); ++i)
      rows[std::wstring(AsWide(list.name(i))) + L"@" + AsWide(list.item(i))] = list.status(i);
    return rows;
  }

  std::vector<StoredMessage> infected_messages;
};

TEST_F(ScanJobTest, FolderScanFindsSelectedFilesCabinetMembersAndMessages) {
  RecordingHost host;
  host.messages = {{0x11, L"hello, see you at eight", L"Inbox", L"Ann"}, {0x22, sms_text, L"Inbox", L"+8613800138000"}};
  DetectionList list;
  ScanJobSetup setup;
  setup.target = L"\\ScanTree";
  RunJob(host, setup, list);

  // No row for Cab.Whole: with the default archive setting the cabinet is opened and its members
  // are matched instead.
  const std::map<std::wstring, uint32_t> expected = {
      {L"SMS.Ringtone@Inbox", kDetectionTextMessage},
      {L"Trojan.Setup@\\ScanTree\\setup.EXE", kDetectionFile},
      {L"Worm.NoDot@\\ScanTree\\sub\\mydll", kDetectionFile},
      {L"Cab.Member@\\ScanTree\\payload", kDetectionCabinetMember},
  };
  EXPECT_EQ(Rows(list), expected);
  EXPECT_EQ(list.status(0), kDetectionTextMessage) << "message detections come first";
  // payload counts as one file although three members are extracted from it.
  EXPECT_STREQ(host.summary.filesScanned, L"4") << "setup.EXE, lib.dll, mydll and payload; not readme.txt";
  EXPECT_STREQ(host.summary.messagesScanned, L"2");
  EXPECT_STREQ(host.summary.detectionCount, L"4");
  EXPECT_EQ(host.summary.count, 4u);
  EXPECT_EQ(host.completions, 1);
  EXPECT_EQ(host.released, std::vector<uintptr_t>{0x11}) << "clean messages are released, infected ones kept";
  ASSERT_EQ(infected_messages.size(), 1u);
  EXPECT_EQ(infected_messages[0].handle, 0x22u);
  EXPECT_EQ(infected_messages[0].body, sms_text.substr(0, 59) + L"...");

  ASSERT_EQ(list.cabinet_count(), 1u);
  const InfectedCabinet* cabinet = list.cabinet(0);
  EXPECT_EQ(cabinet->members, 3u);
  EXPECT_EQ(cabinet->infected_members, 1u);
  EXPECT_EQ(std::wstring(AsWide(list.item(cabinet->first_row))), L"\\ScanTree\\payload");
  EXPECT_EQ(std::wstring(AsWide(list.detail(cabinet->first_row))), L"m2") << "the row names the infected member";
  EXPECT_EQ(std::wstring(AsWide(list.detail(0))), L"+8613800138000: " + sms_text.substr(0, 59) + L"...")
      << "a message row names its sender and start";
  ASSERT_EQ(cabinet->table.size(), 3u);
  // The table follows the cabinet's file table, so the second entry is m2 with its 3000 bytes.
  EXPECT_EQ(cabinet->table[0].infected, 0);
  EXPECT_EQ(cabinet->table[1].infected, 1);
  EXPECT_EQ(cabinet->table[1].size, 3000u);
  EXPECT_LT(cabinet->table[0].startPosition, cabinet->table[1].startPosition) << "the reader's positions, in order";
  EXPECT_LT(cabinet->table[1].startPosition, cabinet->table[2].startPosition);

  int detections_logged = 0;
  for (const auto& log : host.logs) detections_logged += log.first == 104;
  EXPECT_EQ(detections_logged, 4);
  EXPECT_NE(std::find(host.logs.begin(), host.logs.end(),
                      std::make_pair(104, L"Inbox: SMS.Ringtone " + sms_text.substr(0, 59) + L"...")),
            host.logs.end());
  // A file's line ends right after the virus name, without the blank of the empty third text.
  EXPECT_NE(std::find(host.logs.begin(), host.logs.end(),
                      std::make_pair(104, std::wstring(L"\\ScanTree\\payload: Cab.Member"))),
            host.logs.end());
  EXPECT_EQ(host.last_scan.size(), 19u);
  // Members are deleted from the temporary folder after their scan.
  EXPECT_EQ(GetFileAttributesW((program_folder + L"HXTemp\\m2").c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(ScanJobTest, ArchiveAndFileTypeSettingsChangeWhatIsScanned) {
  // Both settings change between the cases. With 200 and 300, readme.txt is left out and payload
  // is scanned as one file, four files in all. With 201 and 301, readme.txt joins, and payload
  // still counts once though its members are scanned, giving five.
  struct Case {
    uint32_t file_types, archives;
    std::vector<std::wstring> names;
    const wchar_t* files;
  } cases[] = {
      {200, 300, {L"Cab.Whole", L"Trojan.Setup", L"Worm.NoDot"}, L"4"},
      {201, 301, {L"Cab.Member", L"Text.Readme", L"Trojan.Setup", L"Worm.NoDot"}, L"5"},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    DetectionList list;
    ScanJobSetup setup;
    // The trailing backslash, absent in the test before, takes the other branch of FilePhase's
    // folder handling.
    setup.target = L"\\ScanTree\\";
    setup.fileTypes = c.file_types;
    setup.archives = c.archives;
    RunJob(host, setup, list);
    std::vector<std::wstring> names;
    for (uint32_t i = 0; i < list.count(); ++i) {
      names.push_back(AsWide(list.name(i)));
      if (names.back() == L"Cab.Whole") EXPECT_EQ(list.status(i), kDetectionFile);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.names) << c.file_types << "/" << c.archives;
    EXPECT_STREQ(host.summary.filesScanned, c.files) << c.file_types << "/" << c.archives;
  }
}

TEST_F(ScanJobTest, InfectedSecondMemberIsFoundWhateverTheCompression) {
  // m2 has the size and seed used in SetUp, so its bytes match the Cab.Member record; its
  // neighbours are made differently and have no record.
  const std::string m1 = cabtest::TextBytes(5000, 21), m2 = Noise(3000, 11), m3 = cabtest::TextBytes(4000, 23);
  struct Case {
    const char* what;
    cabtest::Folder folder;
  } cases[] = {
      {"stored", cabtest::StoredFolder(m1 + m2 + m3, 4096)},
      {"MSZIP", cabtest::MszipFolder(m1 + m2 + m3, 4096, false)},
      {"MSZIP with history", cabtest::MszipFolder(m1 + m2 + m3, 4096, true)},
  };
  CreateDirectoryW(L"\Cabs", nullptr);
  for (const Case& c : cases) {
    cabtest::Cabinet cab;
    cab.folders.push_back(c.folder);
    cab.files = cabtest::Files({5000, 3000, 4000});
    ASSERT_TRUE(testsupport::WriteFile("\\Cabs\\set.cab", cabtest::Build(cab))) << c.what;
    RecordingHost host;
    DetectionList list;
    ScanJobSetup setup;
    setup.target = L"\\Cabs";
    RunJob(host, setup, list);
    ASSERT_EQ(list.count(), 1u) << c.what;
    EXPECT_EQ(std::wstring(AsWide(list.name(0))), L"Cab.Member") << c.what;
    EXPECT_EQ(list.status(0), kDetectionCabinetMember) << c.what;
    ASSERT_EQ(list.cabinet_count(), 1u) << c.what;
    ASSERT_EQ(list.cabinet(0)->table.size(), 3u) << c.what;
    EXPECT_EQ(list.cabinet(0)->table[1].infected, 1) << c.what;
    EXPECT_EQ(list.cabinet(0)->table[1].compressed, c.folder.typeCompress == 1 ? 1 : 0) << c.what;
  }
}

TEST_F(ScanJobTest, TargetKinds) {
  // A single file is scanned whatever its type: the user chose it.
  struct Case {
    const wchar_t* target;
    bool device_file, card_file;
    // Set for single-file targets only. Null skips the exact count, which for a walk also depends
    // on what else is on the device.
    const wchar_t* single;
    // The readme.txt row shows the difference: a walk with the default setting passes over that
    // file, a direct target does not.
    const wchar_t* single_row;
  } cases[] = {
      {L"\\", true, true, nullptr, nullptr},
      {L"\\Storage Card", false, true, nullptr, nullptr},
      {L"\\ScanTree", true, false, nullptr, nullptr},
      {L"\\ScanTree\\setup.EXE", true, false, L"1", L"Trojan.Setup@\\ScanTree\\setup.EXE"},
      {L"\\ScanTree\\readme.txt", false, false, L"1", L"Text.Readme@\\ScanTree\\readme.txt"},
  };
  for (const Case& c : cases) {
    RecordingHost host;
    DetectionList list;
    ScanJobSetup setup;
    setup.target = c.target;
    RunJob(host, setup, list);
    const auto rows = Rows(list);
    EXPECT_EQ(rows.count(L"Trojan.Setup@\\ScanTree\\setup.EXE") == 1, c.device_file) << N(c.target);
    EXPECT_EQ(rows.count(L"Card.Virus@\\Storage Card\\card.exe") == 1, c.card_file) << N(c.target);
    if (c.single) {
      EXPECT_STREQ(host.summary.filesScanned, c.single) << N(c.target);
      EXPECT_EQ(list.count(), 1u) << N(c.target);
      EXPECT_EQ(rows.count(c.single_row), 1u) << N(c.target);
    }
  }
}

TEST_F(ScanJobTest, ElevenDetectionsGrowTheList) {
  // The records added here join those from SetUp in the store, but the walk stays in this folder,
  // so only its files can match.
  CreateDirectoryW(L"\\Many", nullptr);
  for (int i = 0; i < 11; ++i)
    Plant(L"\\Many\\v" + std::to_wstring(i) + L".exe", Noise(2500, 100 + i), u"Many.Virus");
  RecordingHost host;
  DetectionList list;
  ScanJobSetup setup;
  setup.target = L"\\Many";
  RunJob(host, setup, list);
  EXPECT_EQ(list.count(), 11u);
  // room() is expected at 20 once the eleventh row is in. The names are then read back to show
  // that growing kept the earlier rows.
  EXPECT_EQ(list.room(), 20u);
  for (uint32_t i = 0; i < 11; ++i) EXPECT_EQ(std::wstring(AsWide(list.name(i))), L"Many.Virus") << i;
}

TEST_F(ScanJobTest, StopDuringTheMessagePhaseScansNoFiles) {
  RecordingHost host;
  // None of these texts has a record, so the twenty messages are clean and must end up released.
  for (uintptr_t i = 1; i <= 20; ++i) host.messages.push_back({i, L"plain text " + std::to_wstring(i), L"Inbox"});
  host.on_progress = [&](const ScanProgress& p) {
    // SetCounter sends no notice, so 3 is first seen at the SetItem of the third message. Stop
    // then only clears the flag: the third message is still scanned, the loop ends before the
    // fourth, and the other 17 are released unscanned.
    if (p.counterLabel == kStrMessagesLabel && p.counter == L"3") host.job->Stop();
  };
  DetectionList list;
  ScanJobSetup setup;
  setup.target = L"\\ScanTree";
  RunJob(host, setup, list);
  EXPECT_EQ(host.completions, 1) << "the summary still arrives";
  EXPECT_STREQ(host.summary.messagesScanned, L"3");
  EXPECT_STREQ(host.summary.filesScanned, L"0");
  std::vector<uintptr_t> released = host.released;
  std::sort(released.begin(), released.end());
  std::vector<uintptr_t> every;
  for (uintptr_t i = 1; i <= 20; ++i) every.push_back(i);
  EXPECT_EQ(released, every) << "the messages not reached are released too";
}

TEST_F(ScanJobTest, PauseThenStopEndsAfterTheCurrentItem) {
  RecordingHost host;
  // Limits the pause to one; a later notice that still shows counter 1 could otherwise pause the
  // job again.
  std::atomic<bool> paused{false};
  host.on_progress = [&](const ScanProgress& p) {
    // Runs on the scan thread itself, at the first file's SetItem. Pause does not block there; the
    // thread parks when it next asks for the store, with the file counted but not yet scanned.
    if (!paused && p.counterLabel == kStrFilesLabel && p.counter == L"1") {
      paused = true;
      host.job->Pause();
    }
  };
  DetectionList list;
  ScanJobSetup setup;
  setup.target = L"\\ScanTree";

  // RunJob joins before it returns, so this test sets the job up itself to act while it is still
  // running.
  const std::wstring volume = program_folder + L"Pause.cdb";
  DeleteFileW(volume.c_str());
  CVirusDB store;
  ASSERT_EQ(store.Open(AsU16(volume.c_str())), kVirusDBFailed) << "no signature database: every item is clean";
  CSharedStoreLock lock;
  CScanJob job(host, store, lock, list);
  host.job = &job;
  setup.tempFolder = program_folder + L"HXTemp\\";
  ASSERT_TRUE(job.Start(setup));
  // Waits up to about five seconds, 500 times 10 ms, for the scan thread to park.
  for (int i = 0; i < 500 && !lock.scan_parked(); ++i) Sleep(10);
  ASSERT_TRUE(lock.scan_parked()) << "the scan parks itself";
  EXPECT_TRUE(job.paused());
  {
    // This would hang if the parked scan still held the store.
    CStoreCall call(lock);  // the UI thread gets the store at once
  }
  // Stop resumes the parked job, so the file already counted is still scanned before the loop
  // ends.
  job.Stop();
  job.Join();
  EXPECT_EQ(host.completions, 1);
  EXPECT_STREQ(host.summary.filesScanned, L"1");
  host.job = nullptr;
}

}  // namespace
