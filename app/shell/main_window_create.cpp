// WM_CREATE of the main window: the definition store, the settings, the
// tray icon, the store and the log, the update question and the schedule
// timer.
#include <cwchar>

#include "app/log/write_log.h"
#include "app/shell/communication.h"
#include "app/shell/main_window_steps.h"
#include "app/shell/menu_bar.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/service_commands.h"
#include "app/shell/resource_text.h"
#include "app/shell/scheduler/scheduler.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_commands.h"
#include "app/shell/shell_state.h"
#include "app/shell/tray.h"
#include "app/shell/version_texts.h"
#include "platform/aygshell/message_box.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"
#include "shared/virusdb/definition_import.h"
#include "shared/virusdb/virus_db.h"

namespace {

constexpr wchar_t kSettingsFile[] = L"Config.dat";

void FillPaths() {
  GetProgramFolder(g_shell.programFolder);
  swprintf(g_shell.settingsPath, MAX_PATH, L"%ls%ls", g_shell.programFolder, kSettingsFile);
}

void LoadTrayMenu() {
  g_shell.trayMenu = LoadMenuW(g_shell.resources, MAKEINTRESOURCEW(IDM_TRAY));
  g_shell.trayPopup = g_shell.trayMenu ? GetSubMenu(g_shell.trayMenu, 0) : nullptr;
}

// The question about an update at start: the first-run welcome, or the
// out-of-date warning. On Yes, Communication starts once the connection
// choice has been written.
void AskAboutUpdate() {
  HWND owner = g_shell.startedAtBoot ? nullptr : g_shell.mainWindow;
  int answer = 0;
  if (g_shell.firstRun)
    answer = HandsetMessageBox(owner, ResString(IDS_UPDATE_FIRST_RUN), ResString(IDS_UPDATE_CAPTION),
                               MB_YESNO | MB_ICONQUESTION);
  else if (g_shell.outOfDate)
    answer = HandsetMessageBox(owner, ResString(IDS_UPDATE_OUT_OF_DATE), ResString(IDS_UPDATE_CAPTION),
                               MB_YESNO | MB_ICONEXCLAMATION);
  if (answer != IDYES) return;
  DisableCommands();
  WaitForConnectionChoice();
  StartCommunication(L"DBUpdate");
}

// Settings-file steps; false, with none of them done, when the file cannot
// be opened.
bool ApplySettingsFile() {
  if (!LoadSettingsAtStartup(AsU16(g_shell.settingsPath), &g_settings)) return false;
  g_shell.firstRun = g_settings.firstRun != 0;
  g_shell.protection = g_settings.protection != 0;
  EventLog().SetLimit(kLogSizeOptions.Code(g_settings.logSize));
  AddTrayIcon();
  if (g_shell.protection) MonitorOn();
  g_shell.outOfDate = DefinitionsOutOfDate();
  CopyText(g_shell.lastScanText, kLastScanUnits, AsWide(g_settings.lastScanText));
  return true;
}

// The definition store and the log open before any question: a question's
// message loop already delivers incoming text messages, which are checked
// against the store and logged.
void OpenStoreAndLog() {
  if (SharedVirusDB().Open() == kVirusDBFailed)
    HandsetMessageBox(g_shell.mainWindow, ResString(IDS_STORE_ERROR), ResString(IDS_STORE_ERROR_CAPTION), MB_OK);
  EventLog().Open();
  EventLog().SetLimit(kLogSizeOptions.Code(g_settings.logSize));
  WriteLogOperation(kLogStartProgram);
}

}  // namespace

void CreateMainWindowState(HWND window) {
  g_shell.mainWindow = window;
  BuildDefinitionStore();
  FillPaths();
  ReadVersionTexts();
  LoadTrayMenu();
  g_settings = SettingsMirror{};
  const bool settings = ApplySettingsFile();
  OpenStoreAndLog();
  if (settings) AskAboutUpdate();
  CopyText(g_shell.scanTarget, MAX_PATH, L"\\");
  g_shell.scanRunning = false;
  StartScheduleTimer(window);
}
