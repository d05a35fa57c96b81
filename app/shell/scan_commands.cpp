/*
 * Starts, stops, pauses and resumes the scan job and keeps the main screen's buttons and menu bar
 * in step with it. A start clears the previous job's views and data, fills the shared ScanSession
 * and launches a CScanJob set up from the settings. A stop only asks the thread to end and
 * disables the controls, which ShowIdleControls can enable again once the job is over. The
 * handlers judge the state by g_shell.scanRunning together with the job's own running and paused
 * answers.
 */
#include "app/shell/scan_commands.h"

#include <commctrl.h>

#include "app/log/write_log.h"
#include "app/shell/detection_commands.h"
#include "app/shell/main_screen.h"
#include "app/shell/menu_bar.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/aygshell/aygshell.h"
#include "platform/aygshell/message_box.h"
#include "resources/halvex_rc_ids.h"

namespace {

// Null while there is no main screen; the helpers below then do nothing.
HWND Control(UINT id) { return g_shell.mainScreen ? GetDlgItem(g_shell.mainScreen, id) : nullptr; }

void ShowControl(UINT id, bool show) {
  if (HWND control = Control(id)) ShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

void EnableControl(UINT id, bool enable) {
  if (HWND control = Control(id)) EnableWindow(control, enable);
}

void EnableSoftKeys(bool enable) {
  HWND bar = g_shell.menuBar;
  if (!bar) return;
  TBBUTTON left = {};
  // The left key's command changes with its label, so the current identifier is read by position
  // before the button can be enabled by command.
  if (SendMessageW(bar, TB_GETBUTTON, 0, reinterpret_cast<LPARAM>(&left)))
    SendMessageW(bar, TB_ENABLEBUTTON, left.idCommand, MAKELPARAM(enable ? TRUE : FALSE, 0));
  SendMessageW(bar, TB_ENABLEBUTTON, kMenuBarPopupButtonId, MAKELPARAM(enable ? TRUE : FALSE, 0));
}

// The scan button swaps its look between scan and stop.
void RedrawScanButton() {
  if (HWND button = Control(IDC_SCAN_BUTTON)) InvalidateRect(button, nullptr, TRUE);
  if (HWND update = Control(IDC_UPDATE_BUTTON)) InvalidateRect(update, nullptr, TRUE);
}

// The last job's outcome view and data go when a new job starts.
void DiscardLastJob() {
  // Views close before the data goes, because the detection view works on the rows and detections
  // that FreeFinishedJob resets.
  CloseEveryView();
  FreeFinishedJob();
}

ScanJobSetup SetupFromSettings() {
  ScanJobSetup setup;
  setup.target = g_shell.scanTarget;
  setup.fileTypes = kScanFileTypesOptions.Code(g_settings.scanFileTypes);
  setup.archives = kArchivesOptions.Code(g_settings.archives);
  setup.tempFolder = std::wstring(g_shell.programFolder) + L"HXTemp\\";
  return setup;
}

void ShowScanningState() {
  ReplaceCurrentMenuBar(g_shell.mainScreen, IDM_SCANNING_MENU_BAR);
  ShowControl(IDC_SETTINGS_BUTTON, false);
  ShowControl(IDC_RESUME_BUTTON, false);
  ShowControl(IDC_PAUSE_BUTTON, true);
  EnableControl(IDC_PAUSE_BUTTON, true);
  EnableControl(IDC_UPDATE_BUTTON, false);
  RedrawScanButton();
  InvalidateStatus();
}

void StopScanJob() {
  Scan().job->Stop();  // a paused job is resumed first
  // The thread still finishes its current item, so the controls are disabled to keep further
  // commands out until then.
  EnableControl(IDC_SCAN_BUTTON, false);
  EnableControl(IDC_PAUSE_BUTTON, false);
  EnableControl(IDC_RESUME_BUTTON, false);
  EnableSoftKeys(false);
}

// scanRunning alone is not enough: it stays set after a stop request until the completion message
// is handled.
bool JobRunning() {
  const ScanSession& session = Scan();
  return g_shell.scanRunning && session.job && session.job->running();
}

}  // namespace

bool StartScanJob() {
  ScanSession& session = Scan();
  DiscardLastJob();
  g_shell.detectionsLeft = 0;
  WriteLogOperation(kLogVirusScan);
  session.sms = std::make_unique<CSMS>();
  // A null pointer tells the host that there is no message store: it then lists and releases
  // nothing.
  if (!session.sms->Open()) session.sms.reset();
  // The host needs its window before the thread starts, since progress and completion go there.
  session.host.Attach(g_shell.mainWindow);
  session.job = std::make_unique<CScanJob>(session.host, SharedVirusDB(), SharedStoreLock(), session.detections);
  g_shell.scanRunning = true;
  if (!session.job->Start(SetupFromSettings())) {
    g_shell.scanRunning = false;
    // Takes the job out of the session and frees the message store before the message box runs its
    // message loop.
    FreeFinishedJob();
    HandsetMessageBox(g_shell.mainWindow, L"create thread fail", L"note", MB_OK);
    return false;
  }
  ShowScanningState();
  return true;
}

void ShowIdleControls() {
  ShowControl(IDC_RESUME_BUTTON, false);
  ShowControl(IDC_PAUSE_BUTTON, false);
  ShowControl(IDC_SETTINGS_BUTTON, true);
  // commandsDisabled outlasts the job: while it is set, update and scan stay disabled here too.
  EnableControl(IDC_UPDATE_BUTTON, !g_shell.commandsDisabled);
  EnableControl(IDC_SCAN_BUTTON, !g_shell.commandsDisabled);
  RedrawScanButton();
}

// Start while idle; stop while running. A job that is stopping already
// (its thread finishing the current item) is left to end.
void OnScanCommand(HWND, UINT, LPARAM, UINT) {
  if (!g_shell.scanRunning) {
    StartScanJob();
    return;
  }
  if (JobRunning()) StopScanJob();
}

void OnPauseCommand(HWND, UINT, LPARAM, UINT) {
  if (!JobRunning() || Scan().job->paused()) return;
  Scan().job->Pause();
  InvalidateStatus();
  ShowControl(IDC_SETTINGS_BUTTON, false);
  ShowControl(IDC_PAUSE_BUTTON, false);
  ShowControl(IDC_RESUME_BUTTON, true);
  EnableControl(IDC_RESUME_BUTTON, true);
  ReplaceCurrentMenuBar(g_shell.mainScreen, IDM_PAUSED_MENU_BAR);
}

void OnResumeCommand(HWND, UINT, LPARAM, UINT) {
  if (!JobRunning()) return;
  ShowControl(IDC_SETTINGS_BUTTON, false);
  ShowControl(IDC_RESUME_BUTTON, false);
  ShowControl(IDC_PAUSE_BUTTON, true);
  // Only the Resume call depends on the paused state; the buttons and menu bar are set either way.
  if (Scan().job->paused()) Scan().job->Resume();
  InvalidateStatus();
  ReplaceCurrentMenuBar(g_shell.mainScreen, IDM_SCANNING_MENU_BAR);
}
