/*
 * Runs the schedule check on a timer tick and acts on what it decides. RunScheduleCheck copies the
 * times and codes from g_settings, lets CheckSchedules move them and writes them back before it
 * shows a question. That order matters because a question runs a message loop in which the timer
 * can fire again: the nested check then finds times that have already moved. For the same reason
 * both question handlers look at g_shell.scanRunning again after the answer.
 */
#include "app/shell/scheduler/scheduler.h"

#include "app/shell/communication.h"
#include "app/shell/foreground_message_box.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_commands.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

constexpr uint32_t kDefinitionsValidDays = 7;

int AskScheduleQuestion(UINT text_id) {
  return ForegroundMessageBox(ResString(text_id), ResString(IDS_SCHEDULE_CAPTION), MB_YESNO | MB_ICONEXCLAMATION);
}

// True when the main window had to be brought to the foreground.
bool BringMainWindowForward() {
  HWND main = g_shell.mainWindow;
  if (!main || GetForegroundWindow() == main) return false;
  ShowWindow(main, SW_SHOW);
  BringToFront(main);
  return true;
}

void AskScheduledUpdate() {
  if (AskScheduleQuestion(IDS_SCHEDULED_UPDATE) != IDYES) return;
  BringMainWindowForward();
  // The question's message loop may have let a scan job start meanwhile:
  // the update then waits for the job's end, which it stops.
  if (g_shell.scanRunning) {
    // Set before the stop request, so that RunPendingRequests finds it when the job completes and
    // starts the update there.
    g_shell.updatePendingAfterScan = true;
    StopScanJobIfRunning();
    return;
  }
  CloseSecondaryView();
  WaitForConnectionChoice();
  StartCommunication(L"DBUpdate");
}

void AskScheduledScan() {
  if (AskScheduleQuestion(IDS_SCHEDULED_SCAN) != IDYES) return;
  if (BringMainWindowForward() && g_shell.mainScreen) ShowWindow(g_shell.mainScreen, SW_SHOW);
  // A job the user started while the question was up is left to run.
  if (g_shell.scanRunning) return;
  CloseSecondaryView();
  // Makes StoreJobEnd leave out the scan time, which the schedule check has already stored.
  // StoreJobEnd clears the flag when the job ends; a failed start has no completion, so it is
  // cleared below.
  Scan().scheduledStart = true;
  // The root folder replaces the selected target, and StartScanJob reads it from here.
  CopyText(g_shell.scanTarget, MAX_PATH, L"\\");
  if (!StartScanJob()) Scan().scheduledStart = false;
}

void RunScheduleCheck() {
  ScheduleState state;
  state.scanTime = g_settings.scanTime;
  state.updateTime = g_settings.updateTime;
  state.scanCode = kScanScheduleOptions.Code(g_settings.scanSchedule);
  state.updateCode = kUpdateScheduleOptions.Code(g_settings.updateSchedule);
  const ScheduleDecision decision = CheckSchedules(&state, LocalScheduleNow(), g_shell.scanRunning);
  const char16_t* path = AsU16(g_shell.settingsPath);
  // A time that cannot be stored still moves in memory.
  if (decision.storeScanTime) StoreScanScheduleTime(path, &g_settings, state.scanTime);
  // A postponed update time goes to memory only, so this check leaves the earlier time in the
  // file.
  if (decision.storeUpdateTime)
    StoreUpdateScheduleTime(path, &g_settings, state.updateTime);
  else
    g_settings.updateTime = state.updateTime;
  // One check asks one question at most: askUpdate requires that the scan was not due, askScan
  // that it was.
  if (decision.askUpdate) AskScheduledUpdate();
  if (decision.askScan) AskScheduledScan();
}

}  // namespace

ScheduleTime LocalScheduleNow() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return SystemTimeToSchedule(now);
}

ScheduleTime AddToNow(uint32_t years, uint32_t months, uint32_t days, uint32_t hours, uint32_t minutes) {
  return AddToNow(LocalScheduleNow(), years, months, days, hours, minutes);
}

void StartScheduleTimer(HWND mainWindow) {
  // With either year unset no timer starts, and neither schedule is checked until
  // RestartScheduleTimer runs.
  if (!ScheduleYearIsSet(g_settings.scanTime) || !ScheduleYearIsSet(g_settings.updateTime)) return;
  g_shell.scheduleTimer = SetTimer(mainWindow, kScheduleTimerId, kScheduleTimerPeriodMs, nullptr) != 0;
}

void RestartScheduleTimer(HWND mainWindow) {
  if (!mainWindow) return;
  // Killing the timer first gives the new times a full period before the next check.
  KillTimer(mainWindow, kScheduleTimerId);
  g_shell.scheduleTimer = SetTimer(mainWindow, kScheduleTimerId, kScheduleTimerPeriodMs, nullptr) != 0;
}

LRESULT OnScheduleTimer(HWND, WPARAM timer_id, LPARAM) {
  if (timer_id == kScheduleTimerId) RunScheduleCheck();
  return 0;
}

ScheduleTime NextDefinitionsDue() { return AddToNow(0, 0, kDefinitionsValidDays, 0, 0); }
