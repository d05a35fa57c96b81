#include "app/shell/scan_session.h"

#include <commctrl.h>

#include "app/log/write_log.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/resource_text.h"
#include "app/shell/shell_state.h"
#include "platform/aygshell/message_box.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

IMessage* AsMessage(uintptr_t handle) { return reinterpret_cast<IMessage*>(handle); }

}  // namespace

ScanSession& Scan() {
  static ScanSession session;
  return session;
}

// ---- the scan job's host -----------------------------------------------------------

void CMainWindowScanHost::Log(int code, const std::wstring& text) { WriteLog(code, text.c_str()); }

std::wstring CMainWindowScanHost::String(UINT id) { return ResString(id); }

// Called on the scan thread: posts (never sends), so the thread never waits
// for the UI thread here, and posts only when no progress message waits.
void CMainWindowScanHost::ProgressChanged() {
  if (window_ && !progress_posted_.exchange(true)) PostMessageW(window_, WM_SCAN_PROGRESS, 0, 0);
}

void CMainWindowScanHost::ListMessages(std::vector<StoredMessage>* messages) {
  CSMS* sms = Scan().sms.get();
  if (!sms) return;
  std::vector<SmsListEntry> entries;
  ListAllMessages(sms, &entries);
  for (const SmsListEntry& entry : entries)
    messages->push_back({reinterpret_cast<uintptr_t>(entry.message), entry.text, entry.folder, entry.sender});
}

void CMainWindowScanHost::ReleaseMessage(uintptr_t handle) {
  if (CSMS* sms = Scan().sms.get()) sms->ReleaseMessage(AsMessage(handle));
}

void CMainWindowScanHost::StoreLastScan(const std::wstring& text) { last_scan_ = text; }

void CMainWindowScanHost::Completed(ScanSummary* summary) {
  const LRESULT taken = window_ ? SendMessageW(window_, WM_SCAN_COMPLETE, reinterpret_cast<WPARAM>(summary), 0) : 0;
  if (!taken) delete summary;  // the window was gone
}

// ---- the detection view's host -------------------------------------------------------

void CShellDetectionHost::Log(int code, const std::wstring& text) { WriteLog(code, text.c_str()); }

std::wstring CShellDetectionHost::String(UINT id) { return ResString(id); }

void CShellDetectionHost::Inform(UINT text_id, UINT caption_id) {
  HandsetMessageBox(owner, ResString(text_id), ResString(caption_id), MB_OK | MB_ICONINFORMATION);
}

// The left soft key carries the label and the command that goes with it
// (both commands toggle the focused row).
void CShellDetectionHost::SetSoftKeyLabel(UINT id) {
  if (!g_shell.menuBar) return;
  TBBUTTONINFOW info = {};
  info.cbSize = sizeof info;
  info.dwMask = TBIF_BYINDEX | TBIF_TEXT | TBIF_COMMAND;
  info.idCommand = id == kStrSoftKeyUncheck ? IDM_TOGGLE_UNCHECK : IDM_TOGGLE_CHECK;
  info.pszText = const_cast<wchar_t*>(ResString(id));
  SendMessageW(g_shell.menuBar, TB_SETBUTTONINFOW, 0, reinterpret_cast<LPARAM>(&info));
}

void CShellDetectionHost::RedrawRows() { Scan().view.RedrawRows(); }

// A deleted message is let go at once; one that could not be deleted stays
// held until the view closes.
bool CShellDetectionHost::DeleteMessage(uintptr_t handle) {
  CSMS* sms = Scan().sms.get();
  if (!sms || !handle) return false;
  if (!sms->DeleteMessage(AsMessage(handle))) return false;
  sms->ReleaseMessage(AsMessage(handle));
  return true;
}

bool CShellDetectionHost::MonitorIsOn() { return ::MonitorIsOn(); }
void CShellDetectionHost::MonitorOff() { ::MonitorOff(); }
void CShellDetectionHost::MonitorOn() { ::MonitorOn(); }

// ---- the job's lifetime -----------------------------------------------------------------

namespace {

bool MayWaitFor(const CScanJob& job) { return !job.started() || job.completionReturned(); }

// Waits for the threads of ended jobs whose completion has returned.
void JoinEndedJobs() {
  std::vector<std::unique_ptr<CScanJob>>& ending = Scan().ending;
  for (auto job = ending.begin(); job != ending.end();) {
    if (MayWaitFor(**job)) {
      (*job)->Join();
      job = ending.erase(job);
    } else {
      ++job;
    }
  }
}

}  // namespace

void FreeFinishedJob() {
  ScanSession& session = Scan();
  if (session.job) {
    for (StoredMessage& message : session.job->infectedMessages())
      if (message.handle && session.sms) session.sms->ReleaseMessage(AsMessage(message.handle));
    session.job->infectedMessages().clear();
    session.ending.push_back(std::move(session.job));
  }
  JoinEndedJobs();
  session.sms.reset();
  session.detections.Reset();
  session.rows.Reset(0);
}

void EndScanJob() {
  ScanSession& session = Scan();
  if (session.job && g_shell.scanRunning) {
    session.shuttingDown = true;
    session.job->Stop();
    // The thread ends after its current item and sends its summary: take
    // it here, or the thread would wait for this thread forever.
    while (!session.job->completionReturned()) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      Sleep(2);
    }
    session.shuttingDown = false;
  }
  session.view.Destroy();
  FreeFinishedJob();
}

bool CurrentProgressTexts(ProgressTexts* texts) {
  ScanSession& session = Scan();
  if (!g_shell.scanRunning || !session.job) return false;
  const ScanProgress progress = session.job->progress();
  // A paused job says so in the status box's title.
  texts->title = ResString(session.job->paused() ? IDS_SCAN_PAUSED_TITLE : progress.titleLabel);
  texts->counterLabel = ResString(progress.counterLabel);
  texts->counter = progress.counter;
  texts->detectionsLabel = ResString(progress.detectionsLabel);
  texts->detections = progress.detections;
  texts->itemLabel = ResString(progress.itemLabel);
  texts->item = progress.item;
  return true;
}
