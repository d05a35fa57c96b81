/*
 * Runs a scan on one worker thread that goes through preparation, messages, files and a closing
 * summary, in that order. Start copies the setup and creates the thread; Stop and Pause set flags
 * and signal the store lock, and the worker acts on them between items or when it next asks for
 * the store. Detections go to the DetectionList passed in, while progress is kept under
 * progress_lock_ and read by other threads through progress(). A finished job needs a Join before
 * it can start again.
 */
#include "app/scanning/job/scan_job.h"

#include <algorithm>

#include "app/log/operations.h"
#include "app/log/time_stamp.h"
#include "shared/cab/cab_reader.h"
#include "shared/file_types/file_type_rule.h"
#include "app/scanning/walker/file_walker.h"
#include "platform/storage/storage.h"
#include "shared/text/utf.h"
#include "shared/virusdb/shared_store_lock.h"
#include "shared/virusdb/signature_rules.h"
#include "shared/virusdb/virus_db.h"
#include "shared/win32/scoped_handle.h"

namespace {

constexpr size_t kNameUnits = 64;
constexpr size_t kItemUnits = 255;
constexpr size_t kPreviewLimit = 65;  // bodies this long or longer are cut
// A body of 64 units is shown whole, while one of 65 becomes 59 units plus three dots, 62 in all.
constexpr size_t kPreviewUnits = 59;

std::wstring Number(uint32_t n) { return std::to_wstring(n); }

std::wstring Cut(const std::wstring& text, size_t units) { return text.size() > units ? text.substr(0, units) : text; }

// wsprintf with up to three texts; a format with fewer conversions ignores
// the rest. Output is cut at 1,023 units (wsprintf's own bound).
// One format serves files (two texts) and messages (three): a file's text
// loses the blanks the empty third one leaves at its end.
std::wstring FormatTexts(const std::wstring& format, const std::wstring& a, const std::wstring& b,
                         const std::wstring& c = L"") {
  wchar_t out[1025];
  wsprintfW(out, format.c_str(), a.c_str(), b.c_str(), c.c_str());
  std::wstring text(out);
  // With a format such as "%s: %s %s" and no third text, the result would end in a blank after the
  // second. With a third text, trailing blanks stay.
  if (c.empty()) {
    while (!text.empty() && text.back() == L' ') text.pop_back();
  }
  return text;
}

std::wstring MessagePreview(const std::wstring& body) {
  if (body.size() < kPreviewLimit) return body;
  return body.substr(0, kPreviewUnits) + L"...";
}

// A file's first bytes, read at most once per file: the file-type rule may
// need them, and so may the archive setting after it.
struct FileHead {
  const wchar_t* path;
  int cabinet = -1;  // -1 not read yet, else whether they are "MSCF"
};

// Serves as the callback of FileTypeSelects and is also called by IsCabinet. Besides filling head
// it records the cabinet answer in the context, so a later IsCabinet call needs no second read. A
// file that cannot be opened or read counts as zero bytes; that outcome is recorded too, so it is
// not tried again.
size_t ReadHead(void* context, uint8_t* head) {
  auto* file_head = static_cast<FileHead*>(context);
  ScopedHandle file(CreateFileW(file_head->path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD read = 0;
  if (file && !ReadFile(file.get(), head, kCabinetMagicBytes, &read, nullptr)) read = 0;
  file_head->cabinet = HasCabinetMagic(head, read) ? 1 : 0;
  return read;
}

bool IsCabinet(FileHead& head) {
  if (head.cabinet < 0) {
    uint8_t bytes[kCabinetMagicBytes] = {};
    ReadHead(&head, bytes);
  }
  return head.cabinet == 1;
}

std::u16string U16(const std::wstring& text) { return std::u16string(AsU16(text.c_str()), text.size()); }

}  // namespace

CScanJob::CScanJob(ScanJobHost& host, CVirusDB& store, CSharedStoreLock& store_lock, DetectionList& detections)
    : host_(host), store_(store), store_lock_(store_lock), detections_(detections), work_(virusdb::kBlockBytes * 2) {}

// The thread uses this object's members, so it has to end before they are destroyed.
CScanJob::~CScanJob() {
  Stop();
  Join();
}

// A thread handle left from a finished job also refuses the start, so Join must come first. The
// setup and flags are set before CreateThread because the new thread may read them at once.
bool CScanJob::Start(const ScanJobSetup& setup) {
  if (running_ || thread_) return false;
  setup_ = setup;
  running_ = true;
  finished_ = false;
  paused_ = false;
  completion_returned_ = false;
  thread_ = CreateThread(nullptr, 0, ThreadMain, this, 0, nullptr);
  if (!thread_) {
    running_ = false;
    return false;
  }
  return true;
}

// A parked thread cannot see the cleared flag, so a paused job is resumed for it to run on and
// end.
void CScanJob::Stop() {
  if (paused_) Resume();
  running_ = false;
}

void CScanJob::Pause() {
  if (!running_ || paused_) return;
  paused_ = true;
  store_lock_.Pause();
}

void CScanJob::Resume() {
  if (!paused_) return;
  paused_ = false;
  store_lock_.Resume();
}

// Must not be called from a host callback: those run on the scan thread, which would then wait for
// itself forever. Clearing the handle makes a second call a no-op and lets Start run again.
void CScanJob::Join() {
  if (!thread_) return;
  WaitForSingleObject(thread_, INFINITE);
  CloseHandle(thread_);
  thread_ = nullptr;
}

ScanProgress CScanJob::progress() const {
  std::lock_guard<std::mutex> hold(progress_lock_);
  return progress_;
}

DWORD WINAPI CScanJob::ThreadMain(void* job) {
  static_cast<CScanJob*>(job)->Run();
  return 0;
}

// The later phases are entered even after a stop: FilePhase finds running_ false and scans
// nothing, and Finish still delivers the summary.
void CScanJob::Run() {
  Prepare();
  MessagePhase();
  FilePhase();
  Finish();
}

void CScanJob::Prepare() {
  messages_scanned_ = files_scanned_ = shown_detections_ = 0;
  detections_.Reset();
  infected_messages_.clear();
  {
    std::lock_guard<std::mutex> hold(progress_lock_);
    progress_ = ScanProgress();
    progress_.counter = L"0";
    progress_.detections = L"0";
    progress_.item = Cut(host_.String(kStrScanStatus), kItemUnits);
  }
  host_.ProgressChanged();
}

// The lock is released before the host is told, because the host may call progress() from
// ProgressChanged and the mutex is not recursive.
void CScanJob::SetItem(const std::wstring& text) {
  {
    std::lock_guard<std::mutex> hold(progress_lock_);
    progress_.item = Cut(text, kItemUnits);
  }
  host_.ProgressChanged();
}

void CScanJob::SetCounter(const std::wstring& text) {
  std::lock_guard<std::mutex> hold(progress_lock_);
  progress_.counter = text;
}

void CScanJob::MessagePhase() {
  std::vector<StoredMessage> messages;
  host_.ListMessages(&messages);
  {
    std::lock_guard<std::mutex> hold(progress_lock_);
    progress_.counter = L"0";
    progress_.counterLabel = kStrMessagesLabel;
    progress_.itemLabel = kStrCurrentMessageLabel;
  }
  size_t next = 0;
  for (; next < messages.size(); ++next) {
    StoredMessage& message = messages[next];
    store_lock_.WaitWhilePaused();
    // Checked again after the wait, since Stop may be what ended the pause.
    if (!running_) break;
    message.body = Cut(message.body, StoredMessage::kBodyUnits);
    message.folder = Cut(message.folder, StoredMessage::kFolderUnits);
    SetCounter(Number(++messages_scanned_));
    const std::wstring preview = MessagePreview(message.body);
    SetItem(message.folder + L"--" + preview);
    wchar_t name[kNameUnits] = {};
    bool infected = false;
    {
      CScanStoreCall call(store_lock_);
      infected = store_.ScanText(message.body.size(), AsU16(message.body.c_str()), AsU16(name));
    }
    if (infected) {
      AddMessageDetection(message, preview, name);
      ShowDetectionCount();
    } else {
      host_.ReleaseMessage(message.handle);
    }
  }
  // A stop leaves the rest unscanned; the store lets them go all the same.
  for (; next < messages.size(); ++next) host_.ReleaseMessage(messages[next].handle);
  std::lock_guard<std::mutex> hold(progress_lock_);
  progress_.counterLabel = kStrFilesLabel;
  progress_.itemLabel = kStrCurrentItemLabel;
  progress_.counter = L"0";
}

void CScanJob::FilePhase() {
  const std::wstring& target = setup_.target;
  const DWORD attributes = StorageGetFileAttributes(target.c_str());
  CFileWalker walker;
  bool walking = true;
  if (target == L"\\") {
    walker.AddWholeDevice();
  } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_TEMPORARY)) {
    // Windows CE marks a card's root folder as both temporary and directory, so this test has to
    // come before the plain folder one.
    walker.AddStorageCards();
  } else if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    walker.AddFolder(target.back() == L'\\' ? target : target + L"\\");
  } else {
    walking = false;
  }
  host_.ProgressChanged();

  while (running_) {
    store_lock_.WaitWhilePaused();
    if (!running_) break;
    std::wstring path;
    if (walking) {
      if (!walker.Next(&path)) {
        running_ = false;
        break;
      }
    } else {
      path = target;
      running_ = false;  // a single pass
    }
    // A single-file target is the user's own choice: it is scanned whatever
    // its type. The file-type rule selects among the files of a walk.
    FileHead head{path.c_str()};
    if (walking && !FileTypeSelects(setup_.fileTypes, U16(path), ReadHead, &head)) continue;
    SetCounter(Number(++files_scanned_));
    SetItem(path);
    // Cheapest test first: the cabinet is validated only when members are wanted and the first
    // bytes match.
    if (setup_.archives == 301 && IsCabinet(head) && halvex::cab::CCabReader::ValidateCabinet(U16(path))) {
      ScanCabinet(path);
    } else {
      ScanOneFile(path);
    }
    ShowDetectionCount();
  }
}

bool CScanJob::ScanFileLocked(const std::wstring& path, wchar_t* name) {
  CScanStoreCall call(store_lock_);
  return store_.ScanFile(AsU16(path.c_str()), work_.data(), AsU16(name));
}

void CScanJob::ScanOneFile(const std::wstring& path) {
  wchar_t name[kNameUnits] = {};
  if (ScanFileLocked(path, name)) AddFileDetection(path, name);
}

void CScanJob::ScanCabinet(const std::wstring& path) {
  using halvex::cab::CCabReader;
  using halvex::cab::ExtractResult;
  {
    std::lock_guard<std::mutex> hold(progress_lock_);
    progress_.itemLabel = kStrCurrentItemLabel;
  }
  CCabReader reader;
  if (!reader.OpenCabinet(U16(path))) {
    ScanOneFile(path);  // it validated but does not open: scan it as one file
    return;
  }
  const uint32_t members = reader.header().cFiles;
  SetItem(path + L">> ");
  const std::u16string temp = U16(setup_.tempFolder);
  std::vector<CabinetMember> table(members);  // by file-table index; the reader goes in data order
  int cabinet = -1;
  for (uint32_t i = 0; i < members; ++i) {
    const ExtractResult result = i == 0 ? reader.ExtractFirst(temp) : reader.ExtractNext(temp);
    if (result == ExtractResult::kNoMember) break;
    CabinetMember entry = reader.memberInfo();
    entry.infected = 0;
    const std::wstring member_name(AsWide(reader.memberName().c_str()));
    SetItem(path + L">> " + member_name);
    // A short extraction is scanned too; after other results the member is only recorded, with
    // infected at 0.
    if (result == ExtractResult::kWritten || result == ExtractResult::kShort) {
      const std::wstring member_path(AsWide(reader.memberPath().c_str()));
      wchar_t name[kNameUnits] = {};
      if (ScanFileLocked(member_path, name)) {
        entry.infected = 1;
        AddFileDetection(path, name, member_name);
        // The row just added is the last one, provided nothing else adds to the list meanwhile.
        const uint32_t row = detections_.count() - 1;
        // Opened at the first infected member, so a cabinet without one gets no entry; later
        // members reuse the index.
        if (cabinet < 0) cabinet = static_cast<int>(detections_.BeginCabinet(row, members));
        detections_.CountInfectedMember(static_cast<uint32_t>(cabinet));
        detections_.SetStatus(row, kDetectionCabinetMember);
      }
      DeleteFileW(member_path.c_str());
    }
    // The file-table index, not i, chooses the entry. Members that are never reached keep their
    // default entries.
    if (reader.memberIndex() < table.size()) table[reader.memberIndex()] = entry;
  }
  reader.CloseCabinet();
  if (cabinet >= 0) detections_.FinishCabinet(static_cast<uint32_t>(cabinet), std::move(table));
  std::lock_guard<std::mutex> hold(progress_lock_);
  progress_.itemLabel = kStrCurrentItemLabel;
}

void CScanJob::AddFileDetection(const std::wstring& item, const wchar_t* name, const std::wstring& member) {
  host_.Log(kLogVirusDetected, FormatTexts(host_.String(kStrDetectionLogFormat), item, name));
  detections_.Add(AsU16(name), U16(Cut(item, kItemUnits)), U16(member));
}

// Messages are scanned before files and Prepare empties both lists, so entry i of
// infected_messages_ belongs to detection row i. The stored copy keeps the handle, but its body is
// only the preview.
void CScanJob::AddMessageDetection(const StoredMessage& message, const std::wstring& preview, const wchar_t* name) {
  infected_messages_.push_back(message);
  infected_messages_.back().body = preview;
  host_.Log(kLogVirusDetected, FormatTexts(host_.String(kStrDetectionLogFormat), message.folder, name, preview));
  const std::wstring about = message.sender.empty() ? preview : message.sender + L": " + preview;
  const uint32_t row = detections_.Add(AsU16(name), U16(message.folder), U16(about));
  detections_.SetStatus(row, kDetectionTextMessage);
}

void CScanJob::ShowDetectionCount() {
  // Called once after each item, so a cabinet with three infected members updates the count once.
  if (detections_.count() == shown_detections_) return;
  shown_detections_ = detections_.count();
  {
    std::lock_guard<std::mutex> hold(progress_lock_);
    progress_.detections = Number(shown_detections_);
  }
  host_.ProgressChanged();
}

void CScanJob::Finish() {
  char16_t stamp[kTimeStampUnits];
  GetTimeStamp(stamp);
  host_.StoreLastScan(AsWide(stamp));
  auto* summary = new ScanSummary();
  // The arrays hold seven digits and a terminator, hence the cap at 9,999,999; count below is not
  // capped.
  wsprintfW(summary->messagesScanned, L"%d", static_cast<int>(std::min<uint32_t>(messages_scanned_, 9999999)));
  wsprintfW(summary->filesScanned, L"%d", static_cast<int>(std::min<uint32_t>(files_scanned_, 9999999)));
  wsprintfW(summary->detectionCount, L"%d", static_cast<int>(std::min<uint32_t>(detections_.count(), 9999999)));
  summary->count = detections_.count();
  // The flags change before Completed, so the receiver already sees a finished job.
  // completion_returned_ follows the call, because only then can Join return without waiting for
  // the receiver.
  running_ = false;
  finished_ = true;
  host_.Completed(summary);
  completion_returned_ = true;
}
