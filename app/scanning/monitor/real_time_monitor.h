// CRealTimeMonitor: while on, every file created on the device (or renamed
// from a temporary name) is checked in the background as soon as the
// file-change service reports it; an infected file is logged and deleted,
// after a second or after the user agrees. A storage card inserted once
// the device has been up for a while offers a whole-device scan.
//
// The notifications are taken on the main thread, which never scans. The
// checks run on a bounded set of check threads fed by a queue (a burst of
// new files waits its turn instead of starting a thread per file), each
// thread with its own store object and cabinet reader. Deletions wait on a
// thread of their own, and questions to the user on another, so a check
// never waits for a writer or for the user.
#pragma once

#include <windows.h>

#include <atomic>
#include <string>

#include "app/scanning/monitor/file_check.h"
#include "app/scanning/monitor/notification_filter.h"
#include "app/scanning/monitor/work_queue.h"

// What the monitor needs of the program around it.
class MonitorHost {
 public:
  virtual ~MonitorHost() = default;
  // Any thread.
  virtual void Log(int code, const std::wstring& text) = 0;
  virtual std::wstring String(UINT id) = 0;
  // On the question thread: a Yes/No box without owner; true for Yes.
  virtual bool AskYesNo(const std::wstring& text, const std::wstring& caption) = 0;
  // Main thread: the settings that the next check follows.
  struct Settings {
    uint32_t monitorTypes = 601;
    uint32_t archives = 301;
    uint32_t handling = 400;
  };
  virtual Settings CheckSettings() = 0;
  // Main thread: a card was inserted and the prompt is armed.
  virtual void OfferCardScan() = 0;
};

// String resources of the monitor.
enum MonitorStringId : UINT {
  kStrMonitorAskCaption = 40083,
  kStrMonitorAskFormat = 40084,    // (path, detection name)
  kStrMonitorFoundFormat = 40114,  // (path, detection name)
  kStrMonitorDeletedFormat = 40115,
  kStrMonitorNotDeletedFormat = 40116,
  kStrCardPromptCaption = 40136,
  kStrCardPrompt = 40137,
};

constexpr size_t kCheckThreads = 4;
// An infected file is deleted this long after its check, so that its writer
// has closed it.
constexpr DWORD kDeleteDelayMs = 1000;

class CRealTimeMonitor {
 public:
  // places: the definition store and the temporary folder of the checks.
  CRealTimeMonitor(MonitorHost& host, monitor::CheckPlaces places, size_t check_threads = kCheckThreads);
  ~CRealTimeMonitor();
  CRealTimeMonitor(const CRealTimeMonitor&) = delete;
  CRealTimeMonitor& operator=(const CRealTimeMonitor&) = delete;

  // Registers window for the notifications of the whole device: 0, or -1
  // when the service refuses (nothing is shown).
  int On(HWND window);
  void Off();
  bool IsOn() const { return window_ != nullptr; }

  // WM_FILECHANGEINFO: acts on the record and frees it.
  void OnFileChange(LPARAM record);

  // Waits until every check, deletion and question so far has run.
  void Drain();
  size_t peakCheckThreads() const { return checks_.peakThreads(); }
  size_t checkThreads() const { return checks_.threads(); }
  const monitor::CNotificationFilter& filter() const { return filter_; }

 private:
  struct NoWorker {};

  void Check(monitor::CheckWorker& worker, const monitor::CheckRequest& request);
  void DeleteLater(const std::u16string& path, const std::u16string& name);
  void AskThenDelete(const std::u16string& path, const std::u16string& name);
  void LogOutcome(bool deleted, const std::u16string& path, const std::u16string& name);

  MonitorHost& host_;
  const monitor::CheckPlaces places_;
  monitor::CNotificationFilter filter_;
  HWND window_ = nullptr;
  CWorkQueue<monitor::CheckWorker> checks_;
  CWorkQueue<NoWorker> deletions_;
  CWorkQueue<NoWorker> questions_;
};
