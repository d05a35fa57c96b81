/*
 * Maps command ids to handler functions and runs the one that matches a WM_COMMAND. The id is the
 * low word of wparam and the notification code the high word; the handler gets both, together with
 * the window and lparam. Several ids may share a handler, so a button and a menu item can do the
 * same thing. The search runs from the top, so the first entry for an id wins.
 */
#include "app/shell/command_table.h"

#include "app/messaging/recommend/recommend_view.h"
#include "app/shell/chooser/ScanDirSettingsWindows.h"
#include "app/shell/detection_commands.h"
#include "app/shell/info_views/info_view.h"
#include "app/shell/scan_commands.h"
#include "app/shell/settings_dialog/settings_dialog.h"
#include "app/shell/shell_commands.h"
#include "app/shell/summary_view.h"
#include "resources/halvex_rc_ids.h"

namespace {

// A handler listed under several ids is passed the id that arrived, so it can still tell them
// apart.
const CommandEntry kCommandTable[] = {
    {IDC_SCAN_BUTTON, OnScanCommand},
    {IDM_SCAN, OnScanCommand},
    {IDM_SCAN_STOP, OnScanCommand},
    {IDC_PAUSE_BUTTON, OnPauseCommand},
    {IDM_PAUSE, OnPauseCommand},
    {IDC_RESUME_BUTTON, OnResumeCommand},
    {IDM_RESUME, OnResumeCommand},
    {IDM_CLOSE_SUMMARY, OnCloseSummaryCommand},
    {IDM_DELETE_CHECKED, OnDeleteCheckedCommand},
    {IDM_REPAIR_CHECKED, OnRepairCheckedCommand},
    {IDM_TOGGLE_CHECK, OnToggleCheckCommand},
    {IDM_TOGGLE_UNCHECK, OnToggleCheckCommand},
    {IDM_CHECK_ALL, OnCheckAllCommand},
    {IDM_REFRESH_SOFT_KEY, OnRefreshSoftKeyCommand},
    {IDM_CLOSE_DETECTIONS, OnCloseDetectionsCommand},
    {IDC_UPDATE_BUTTON, OnUpdateCommand},
    {IDM_UPDATE, OnUpdateCommand},
    {IDM_FEEDBACK, OnFeedbackCommand},
    {IDM_EXIT, OnExitCommand},
    {IDM_HELP, OnHelpCommand},
    {IDM_WAP_SITE, OnWebSiteCommand},
    {IDM_ABOUT, OnAboutCommand},
    {IDM_PARTNERS, OnPartnersCommand},
    {IDM_THANKS, OnThanksCommand},
    {IDM_LICENCE, OnLicenceCommand},
    {IDM_CLOSE_INFO, OnCloseInfoCommand},
    {IDC_SETTINGS_BUTTON, OnSettingsCommand},
    {IDM_SETTINGS, OnSettingsCommand},
    {IDM_SETTINGS_SAVE, OnSaveSettingsCommand},
    {IDM_SETTINGS_CLOSE, OnCloseSettingsCommand},
    {IDM_RECOMMEND, OnRecommendCommand},
    {IDM_SEND_RECOMMENDATIONS, OnSendRecommendationsCommand},
    {IDM_RECOMMEND_BACK, OnRecommendBackCommand},
    {IDM_TRAY_PROTECTION, OnProtectionCommand},
    {IDM_TRAY_OPEN, OnTrayOpenCommand},
    {IDM_TRAY_EXIT, OnTrayExitCommand},
    {IDM_SCAN_FOLDER, OnScanFolderCommand},
    {IDM_CHOOSER_BACK, OnChooserBackCommand},
    {IDM_CHOOSER_CONFIRM, OnChooserConfirmCommand},
};

}  // namespace

bool RouteCommand(HWND window, WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  for (const CommandEntry& entry : kCommandTable)
    if (entry.id == id) {
      // The code is not examined here, so a button's handler runs for whatever notification the
      // button sends; a menu choice arrives with code 0. The handler returns nothing, so true
      // means that it ran, not that it succeeded.
      entry.handle(window, id, lparam, HIWORD(wparam));
      return true;
    }
  return false;
}
