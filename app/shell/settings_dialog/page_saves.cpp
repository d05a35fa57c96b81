/*
 * Reads the controls of a settings page into a value struct, passes it with the mirror g_settings
 * to the settings writers, and applies at once what has an effect outside the file. The stored
 * value is the fallback for a settings combo without a selection, so saving leaves that field as
 * it was. The protection save goes on to the monitor, the shell's protection flag, the start-up
 * shortcut and the shown state, while the log save also sets the event log's limit and stores the
 * connection choice.
 */
#include "app/shell/settings_dialog/page_saves.h"

#include "app/log/write_log.h"
#include "app/shell/monitor_wiring.h"
#include "app/shell/resource_text.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/settings_dialog/settings_pages.h"
#include "app/shell/shell_state.h"
#include "app/shell/tray.h"
#include "platform/aygshell/shortcuts.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

const char16_t* SettingsPath() { return AsU16(g_shell.settingsPath); }

}  // namespace

void SaveScanPage(HWND page) {
  ScanPageValues values;
  values.scanFileTypes = SelectedIndex(page, IDC_SCAN_FILE_TYPES, g_settings.scanFileTypes);
  values.scanHandling = SelectedIndex(page, IDC_SCAN_HANDLING, g_settings.scanHandling);
  values.archives = SelectedIndex(page, IDC_ARCHIVES, g_settings.archives);
  StoreScanPage(SettingsPath(), &g_settings, values);
}

void PlaceStartupShortcut(bool on) {
  wchar_t startup[MAX_PATH] = L"";
  if (!SHGetSpecialFolderPath(nullptr, startup, CSIDL_STARTUP, FALSE)) return;
  const wchar_t* name = ResString(IDS_SHORTCUT_NAME);
  wchar_t target[MAX_PATH * 2] = L"";
  wsprintfW(target, L"%s%s", startup, name);
  if (!on) {
    DeleteFileW(target);
    return;
  }
  wchar_t source[MAX_PATH * 2] = L"";
  // The program folder is joined with the name less one leading backslash, while the Startup path
  // above takes the name as it stands, its backslash being the separator.
  wsprintfW(source, L"%s%s", g_shell.programFolder, name[0] == L'\\' ? name + 1 : name);
  CopyFileW(source, target, TRUE);
}

void SaveProtectionPage(HWND page) {
  ProtectionPageValues values;
  values.protection = IsChecked(page, IDC_PROTECTION_CHECK);
  values.startAtPowerOn = IsChecked(page, IDC_POWER_ON_CHECK);
  values.monitorFileTypes = SelectedIndex(page, IDC_MONITOR_FILE_TYPES, g_settings.monitorFileTypes);
  values.handling = SelectedIndex(page, IDC_MONITOR_HANDLING, g_settings.handling);
  StoreProtectionPage(SettingsPath(), &g_settings, values);
  if (values.protection)
    MonitorOn();
  else
    MonitorOff();
  g_shell.protection = values.protection;
  PlaceStartupShortcut(values.startAtPowerOn);
  ShowProtectionState();
}

void SaveLogPage(HWND page, std::vector<ConnectionEntry>* connections) {
  // Code turns the option's index into a number of records: index 1 gives a limit of 100.
  const uint32_t size = kLogSizeOptions.Normalize(SelectedIndex(page, IDC_LOG_SIZE, g_settings.logSize));
  EventLog().SetLimit(kLogSizeOptions.Code(size));
  StoreLogSize(SettingsPath(), &g_settings, size);
  if (connections->empty()) return;
  const uint32_t selected = SelectedIndex(page, IDC_CONNECTION, 0);
  // An index past the end picks the first entry, which exists because an empty list has already
  // returned.
  StoreConnectionChoice((*connections)[selected < connections->size() ? selected : 0]);
  // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
  std::vector<ConnectionEntry>().swap(*connections);
}
