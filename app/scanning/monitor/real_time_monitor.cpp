/*
 * Takes file-change records on the main thread and turns them into background work on three
 * queues. OnFileChange asks the filter, puts the current settings into a request and queues a
 * Check; Check scans, logs a find and passes it to the deletion queue or the question queue, and
 * both end in LogOutcome. Work flows from the checks to the other two queues, so draining and
 * shutting down follow that order.
 */
#include "app/scanning/monitor/real_time_monitor.h"

#include "app/log/operations.h"
#include "app/scanning/monitor/check_rules.h"
#include "app/scanning/results/detection_actions.h"
#include "platform/clock/device_clock.h"
#include "platform/notify/notify.h"
#include "shared/text/utf.h"

namespace {

constexpr DWORD kIdleThreadMs = 3000;
constexpr size_t kNameUnits = 64;

std::wstring Wide(const std::u16string& text) { return std::wstring(AsWide(text.c_str()), text.size()); }

// wsprintf of a (path, detection name) format; a format with a third
// conversion gets an empty text, whose blank is trimmed. Cut at 1,023
// units (wsprintf's own bound).
std::wstring FormatFound(const std::wstring& format, const std::u16string& path, const std::u16string& name) {
  wchar_t out[1025];
  // With the format "%s: %s %s" the result is "path: name " and the loop below takes the last
  // blank off.
  wsprintfW(out, format.c_str(), Wide(path).c_str(), Wide(name).c_str(), L"");
  std::wstring text(out);
  while (!text.empty() && text.back() == L' ') text.pop_back();
  return text;
}

// A record may leave an item null; the filter then gets an empty text instead.
const wchar_t* Item(DWORD_PTR item) { return item ? reinterpret_cast<const wchar_t*>(item) : L""; }

}  // namespace

// filter_ reads places_, which works because places_ is declared before it in the class. Deletions
// and questions get one thread each and so run one after another.
CRealTimeMonitor::CRealTimeMonitor(MonitorHost& host, monitor::CheckPlaces places, size_t check_threads)
    : host_(host),
      places_(std::move(places)),
      filter_(places_.tempFolder),
      checks_(check_threads, kIdleThreadMs),
      deletions_(1, kIdleThreadMs),
      questions_(1, kIdleThreadMs) {}

// The checks end first: a running check may still hand a deletion or a
// question to the other two.
CRealTimeMonitor::~CRealTimeMonitor() {
  Off();
  checks_.Shut();
  deletions_.Shut();
  questions_.Shut();
}

int CRealTimeMonitor::On(HWND window) {
  // Turning on again for the same window changes nothing; another window first gives up the old
  // registration.
  if (window_ == window && window) return 0;
  Off();
  // The checks make and remove folders in the temporary folder, and a
  // watched folder could not be removed.
  SHChangeNotifyLeaveUnwatchedBelow(AsWide(places_.tempFolder.c_str()));
  // A null folder with the recursive flag TRUE covers the whole tree.
  SHCHANGENOTIFYENTRY entry = {kShcneAllEvents, nullptr, TRUE};
  if (!SHChangeNotifyRegister(window, &entry)) return -1;
  window_ = window;
  return 0;
}

void CRealTimeMonitor::Off() {
  if (!window_) return;
  SHChangeNotifyDeregister(window_);
  window_ = nullptr;
}

void CRealTimeMonitor::OnFileChange(LPARAM lparam) {
  auto* record = reinterpret_cast<FILECHANGENOTIFY*>(lparam);
  if (!record) return;
  const monitor::FilterOutcome outcome =
      filter_.Take(static_cast<uint32_t>(record->fci.wEventId), AsU16(Item(record->fci.dwItem1)),
                   AsU16(Item(record->fci.dwItem2)), DeviceTickCount());
  // Freed only now, because the views given to Take point into the record; the outcome holds its
  // own copy of the path.
  SHChangeNotifyFree(record);
  if (!outcome.check.empty()) {
    // The settings are read here, on the main thread, and travel with the request, so a later
    // change does not affect checks already queued.
    const MonitorHost::Settings settings = host_.CheckSettings();
    monitor::CheckRequest request{outcome.check, settings.monitorTypes, settings.archives, settings.handling};
    checks_.Add([this, request](monitor::CheckWorker& worker) { Check(worker, request); });
  }
  if (outcome.offerScan) host_.OfferCardScan();
}

void CRealTimeMonitor::Check(monitor::CheckWorker& worker, const monitor::CheckRequest& request) {
  char16_t name[kNameUnits] = {};
  if (!monitor::CheckFile(worker, places_, request, name)) return;
  const std::u16string found(name);
  host_.Log(kLogVirusDetected, FormatFound(host_.String(kStrMonitorFoundFormat), request.path, found));
  // Just 401 deletes unasked; any other code leads to the question.
  if (request.handling == 401)
    DeleteLater(request.path, found);
  else
    AskThenDelete(request.path, found);
}

void CRealTimeMonitor::DeleteLater(const std::u16string& path, const std::u16string& name) {
  // Path and name are captured by value, since the job runs after this method and its caller have
  // returned.
  deletions_.Add(
      [this, path, name](NoWorker&) { LogOutcome(DeleteFileOrItsProcess(Wide(path)), path, name); },
      kDeleteDelayMs);
}

// Questions wait for the user one at a time, apart from the checks.
void CRealTimeMonitor::AskThenDelete(const std::u16string& path, const std::u16string& name) {
  questions_.Add([this, path, name](NoWorker&) {
    const bool yes = host_.AskYesNo(FormatFound(host_.String(kStrMonitorAskFormat), path, name),
                                    host_.String(kStrMonitorAskCaption));
    bool deleted = false;
    if (yes) {
      deleted = DeleteFileOrItsProcess(Wide(path));
      const std::u16string twin = monitor::UAContentsTwin(path);
      // The twin is tried only when the file itself could not be deleted. If that succeeds the
      // outcome counts as deleted, and the log still names the original path.
      if (!deleted && !twin.empty()) deleted = DeleteFileW(Wide(twin).c_str()) != FALSE;
    }
    // A No leaves deleted false, so it is logged with the same code as a deletion that failed.
    LogOutcome(deleted, path, name);
  });
}

void CRealTimeMonitor::LogOutcome(bool deleted, const std::u16string& path, const std::u16string& name) {
  host_.Log(deleted ? kLogDeleteSucceeded : kLogDeleteFailed,
            FormatFound(host_.String(deleted ? kStrMonitorDeletedFormat : kStrMonitorNotDeletedFormat), path, name));
}

void CRealTimeMonitor::Drain() {
  // Checks first: they may still add to the two queues drained after them.
  checks_.Drain();
  deletions_.Drain();
  questions_.Drain();
}
