#include "app/shell/scan_completion.h"

#include <memory>

#include "app/shell/communication.h"
#include "app/shell/detection_commands.h"
#include "app/shell/foreground_message_box.h"
#include "app/shell/main_screen_art.h"
#include "app/shell/main_window.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_commands.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/summary_view.h"
#include "app/shell/views.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

// The last-scan text, and the scan schedule time unless the scheduler
// started the job.
void StoreJobEnd() {
  ScanSession& session = Scan();
  const std::wstring& last_scan = session.host.lastScan();
  CopyText(g_shell.lastScanText, kLastScanUnits, last_scan.c_str());
  StoreScanJobEnd(AsU16(g_shell.settingsPath), &g_settings, AsU16(last_scan.c_str()),
                  session.scheduledStart ? nullptr : &g_settings.scanTime);
  session.scheduledStart = false;
}

// Brings the program forward when the user wants to see the outcome.
void AskWhenBehind() {
  HWND main = g_shell.mainWindow;
  if (!main || GetForegroundWindow() == main) return;
  if (ForegroundMessageBox(ResString(IDS_SCAN_FINISHED), ResString(IDS_SCAN_FINISHED_CAPTION),
                           MB_YESNO | MB_ICONQUESTION) == IDYES) {
    ShowWindow(main, SW_SHOW);
    SetForegroundWindow(main);
  } else {
    ShowWindow(main, SW_HIDE);
  }
}

void ShowOutcome(const ScanSummary& summary) {
  if (summary.count == 0) {
    OpenSummaryView(summary);
  } else if (ShowDetectionView(summary.count) &&
             kHandlingOptions.Code(g_settings.scanHandling) == kCodeAutoDelete) {
    DeleteAllDetections();
  }
  AskWhenBehind();
}

// A card rescan goes first; an update waits for the end of any job.
void RunPendingRequests() {
  ScanSession& session = Scan();
  if (session.cardRescanPending) {
    session.cardRescanPending = false;
    // The new job starts once this job's thread has gone.
    PostMessageW(g_shell.mainWindow, WM_COMMAND, MAKEWPARAM(IDM_SCAN, 0), 0);
    return;
  }
  if (g_shell.updatePendingAfterScan) {
    g_shell.updatePendingAfterScan = false;
    ReturnToMainScreen();
    WaitForConnectionChoice();
    StartCommunication(L"DBUpdate");
  }
}

}  // namespace

LRESULT OnScanComplete(HWND, WPARAM wparam, LPARAM) {
  std::unique_ptr<ScanSummary> summary(reinterpret_cast<ScanSummary*>(wparam));
  if (!summary) return 0;
  g_shell.scanRunning = false;
  StoreJobEnd();  // also for a job that the shutdown ends
  if (Scan().shuttingDown) return 1;
  LoadIdleLabels();
  if (!Scan().cardRescanPending && !g_shell.updatePendingAfterScan) ShowOutcome(*summary);
  // The outcome's question runs a message loop of its own: meanwhile the
  // user may have started the next job or ended the program.
  if (!g_shell.mainWindow || g_shell.scanRunning) return 1;
  ShowIdleControls();
  LayOutViews(0);
  RunPendingRequests();
  return 1;
}
