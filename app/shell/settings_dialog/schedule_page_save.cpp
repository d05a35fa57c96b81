/*
 * Turns the two schedule combos into option indices and into the next scan and update times,
 * counted from the moment of saving. It stores them together and only then restarts the schedule
 * timer on the main window.
 */
#include "app/shell/scheduler/scheduler.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/settings_dialog/page_saves.h"
#include "app/shell/settings_dialog/settings_pages.h"
#include "app/shell/shell_state.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

void SaveSchedulePage(HWND page) {
  SchedulePageValues values;
  values.scanSchedule = kScanScheduleOptions.Normalize(SelectedIndex(page, IDC_SCAN_SCHEDULE, g_settings.scanSchedule));
  values.updateSchedule =
      kUpdateScheduleOptions.Normalize(SelectedIndex(page, IDC_UPDATE_SCHEDULE, g_settings.updateSchedule));
  const uint32_t scan_days = ScheduleCodeDays(kScanScheduleOptions.Code(values.scanSchedule));
  // A schedule whose code gives 0 days has no next date, so the stored scan time is kept; one of
  // 10 days gives now plus 10 days.
  values.scanTime = scan_days ? AddToNow(0, 0, scan_days, 0, 0) : g_settings.scanTime;
  values.updateTime = AddToNow(0, 0, ScheduleCodeDays(kUpdateScheduleOptions.Code(values.updateSchedule)), 0, 0);
  values.updateTime.hour = static_cast<uint16_t>(values.updateTime.hour + 1);
  StoreSchedulePage(AsU16(g_shell.settingsPath), &g_settings, values);
  RestartScheduleTimer(g_shell.mainWindow);
}
