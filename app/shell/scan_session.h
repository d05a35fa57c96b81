// The scan job of HalvexPPC's main window and what it leaves behind until
// the next job starts: the detection list, the per-row state of the
// detection view, the message store object that holds the infected
// messages, and the view itself.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/messaging/csms.h"
#include "app/shell/main_screen.h"
#include "app/scanning/job/scan_job.h"
#include "app/scanning/results/detection_actions.h"
#include "app/scanning/results/detection_view.h"

// Posted to the main window when the running job's progress changed; at
// most one is waiting at a time.
constexpr UINT WM_SCAN_PROGRESS = WM_USER + 20;

// The main window's ScanJobHost: the shared log, the resource library's
// strings, the device's message store, and the progress and completion
// messages to the main window. The scan thread touches no window: it posts
// the progress and sends the completion to the window it was given.
class CMainWindowScanHost : public ScanJobHost {
 public:
  // The window the job's messages go to (set on the UI thread before the
  // job starts).
  void Attach(HWND main_window) { window_ = main_window; }
  // The UI thread took the progress message; the next change posts again.
  void ProgressTaken() { progress_posted_ = false; }

  void Log(int code, const std::wstring& text) override;
  std::wstring String(UINT id) override;
  void ProgressChanged() override;
  void ListMessages(std::vector<StoredMessage>* messages) override;
  void ReleaseMessage(uintptr_t handle) override;
  void StoreLastScan(const std::wstring& text) override;
  void Completed(ScanSummary* summary) override;

  // The finish time the job reported (read on the UI thread after the
  // completion message).
  const std::wstring& lastScan() const { return last_scan_; }

 private:
  HWND window_ = nullptr;
  std::atomic<bool> progress_posted_{false};
  std::wstring last_scan_;
};

// The detection view's host: the log, strings, information boxes owned by
// `owner` (none when null), the menu bar's left soft key, the view's rows and
// the message store, and the real-time monitor.
class CShellDetectionHost : public DetectionActionsHost {
 public:
  HWND owner = nullptr;

  void Log(int code, const std::wstring& text) override;
  std::wstring String(UINT id) override;
  void Inform(UINT text_id, UINT caption_id) override;
  void SetSoftKeyLabel(UINT id) override;
  void RedrawRows() override;
  bool DeleteMessage(uintptr_t handle) override;
  bool MonitorIsOn() override;
  void MonitorOff() override;
  void MonitorOn() override;
};

struct ScanSession {
  CMainWindowScanHost host;
  CShellDetectionHost actionsHost;
  DetectionList detections;
  DetectionRows rows;
  std::unique_ptr<CSMS> sms;  // null when the message store cannot be opened
  std::unique_ptr<CScanJob> job;
  // Finished jobs whose threads may still be inside their completion
  // message: the UI thread runs that message's handler (and, within it, the
  // "scan finished" question's message loop), so it must not wait for those
  // threads until the handler has returned.
  std::vector<std::unique_ptr<CScanJob>> ending;
  CDetectionView view;
  bool scheduledStart = false;     // the scheduler started the job
  bool cardRescanPending = false;  // the storage-card prompt asked for a new job
  bool shuttingDown = false;
};

ScanSession& Scan();

// Ends a running job (for the shutdown sequence): stops it, lets its
// completion message through and waits for its thread. Then frees what the
// last job left (FreeFinishedJob).
void EndScanJob();

// Frees the finished job's data: the detection rows, the infected-cabinet
// bookkeeping, the infected messages (released through the message store)
// and the message store object. The job's thread is waited for when its
// completion message has returned; otherwise (this runs inside that
// message's handler) the job joins `ending` and is waited for later.
void FreeFinishedJob();

// The progress texts of the running job for the status box, or false when no
// job runs (the main screen's progress source, installed at start-up).
bool CurrentProgressTexts(ProgressTexts* texts);
