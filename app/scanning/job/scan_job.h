// CScanJob: the on-demand scan. One worker thread checks every stored text
// message with the text matcher, then every selected file under the target
// with the file matcher, cabinets member by member, and reports a summary.
//
// The job talks to the program around it only through ScanJobHost, so the
// main window (or a test) decides how logging, repainting, the message
// store and the completion message are done.
//
// Pause is cooperative: the thread parks between items or when it next asks
// for the shared store, never inside a matcher call or a log write, so a
// paused scan never keeps another thread waiting.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "app/scanning/results/detection_list.h"

class CVirusDB;
class CSharedStoreLock;

// Sent to the main window at the end of a job (wParam: ScanSummary*; the
// handler deletes it).
constexpr UINT WM_SCAN_COMPLETE = WM_USER + 1;

struct ScanSummary {
  wchar_t messagesScanned[8] = {};
  wchar_t filesScanned[8] = {};
  wchar_t detectionCount[8] = {};
  uint32_t count = 0;
};

// One stored text message as the job sees it.
struct StoredMessage {
  uintptr_t handle = 0;   // owned by the message store
  std::wstring body;      // at most kBodyUnits
  std::wstring folder;    // display name of its folder, at most kFolderUnits
  std::wstring sender;    // the sender's name or number, for the detection list
  static constexpr size_t kBodyUnits = 511;
  static constexpr size_t kFolderUnits = 31;
};

// String resources the job shows (texts live in the resource library).
enum ScanStringId : UINT {
  kStrMessagesLabel = 16,
  kStrCurrentMessageLabel = 17,
  kStrScanStatus = 40058,
  kStrCurrentItemLabel = 40099,
  kStrScanTitleLabel = 40107,
  kStrFilesLabel = 40108,
  kStrDetectionsLabel = 40109,
  kStrDetectionLogFormat = 40114,
};

// What the progress area shows while a job runs.
struct ScanProgress {
  UINT titleLabel = kStrScanTitleLabel;
  UINT counterLabel = kStrFilesLabel;
  UINT detectionsLabel = kStrDetectionsLabel;
  UINT itemLabel = kStrCurrentItemLabel;
  std::wstring counter;     // files (or messages) scanned
  std::wstring detections;  // detection count
  std::wstring item;        // the current item, at most 255 units
};

class ScanJobHost {
 public:
  virtual ~ScanJobHost() = default;
  virtual void Log(int code, const std::wstring& text) = 0;
  virtual std::wstring String(UINT id) = 0;
  virtual void ProgressChanged() = 0;
  // Every stored text message, in the store's order.
  virtual void ListMessages(std::vector<StoredMessage>* messages) = 0;
  virtual void ReleaseMessage(uintptr_t handle) = 0;
  // The finish time as the last-scan text (the settings file keeps it).
  virtual void StoreLastScan(const std::wstring& text) = 0;
  // Synchronous; the receiver owns the summary. The thread ends after it.
  virtual void Completed(ScanSummary* summary) = 0;
};

struct ScanJobSetup {
  std::wstring target = L"\\";  // "\" the whole device, a folder, a card, or a file
  uint32_t fileTypes = 200;     // 200 executables and cabinets, 201 all files
  uint32_t archives = 301;      // 300 cabinets as they are, 301 member by member
  std::wstring tempFolder;      // program folder + "HXTemp\"
};

class CScanJob {
 public:
  CScanJob(ScanJobHost& host, CVirusDB& store, CSharedStoreLock& store_lock, DetectionList& detections);
  ~CScanJob();
  CScanJob(const CScanJob&) = delete;
  CScanJob& operator=(const CScanJob&) = delete;

  // Starts the thread; false (and nothing started) when it cannot be made
  // or a job is still running.
  bool Start(const ScanJobSetup& setup);
  // Ends the running job after its current item (a paused job resumes).
  void Stop();
  void Pause();
  void Resume();
  // Waits for the thread to end and closes its handle. Only once the
  // completion call has returned (or the thread never started) does this
  // not wait for the completion's receiver.
  void Join();

  bool running() const { return running_; }
  bool started() const { return thread_ != nullptr; }
  // True once ScanJobHost::Completed has returned: the thread only ends
  // after that, without waiting for anything.
  bool completionReturned() const { return completion_returned_; }
  bool paused() const { return paused_; }
  bool finished() const { return finished_; }
  ScanProgress progress() const;

  // Messages found infected, in detection-row order.
  const std::vector<StoredMessage>& infectedMessages() const { return infected_messages_; }
  std::vector<StoredMessage>& infectedMessages() { return infected_messages_; }

 private:
  static DWORD WINAPI ThreadMain(void* job);
  void Run();
  void Prepare();
  void MessagePhase();
  void FilePhase();
  void ScanOneFile(const std::wstring& path);
  void ScanCabinet(const std::wstring& path);
  void Finish();

  bool ScanFileLocked(const std::wstring& path, wchar_t* name);
  void AddFileDetection(const std::wstring& item, const wchar_t* name, const std::wstring& member = std::wstring());
  void AddMessageDetection(const StoredMessage& message, const std::wstring& preview, const wchar_t* name);
  void ShowDetectionCount();
  void SetItem(const std::wstring& text);
  void SetCounter(const std::wstring& text);

  ScanJobHost& host_;
  CVirusDB& store_;
  CSharedStoreLock& store_lock_;
  DetectionList& detections_;
  ScanJobSetup setup_;
  HANDLE thread_ = nullptr;

  std::atomic<bool> running_{false};
  std::atomic<bool> paused_{false};
  std::atomic<bool> finished_{false};
  std::atomic<bool> completion_returned_{false};

  mutable std::mutex progress_lock_;  // guards progress_ only; never held while parked
  ScanProgress progress_;

  uint32_t messages_scanned_ = 0;
  uint32_t files_scanned_ = 0;
  uint32_t shown_detections_ = 0;
  std::vector<StoredMessage> infected_messages_;
  std::vector<uint8_t> work_;
};
