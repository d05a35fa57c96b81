#include "app/shell/monitor_wiring.h"

#include <string>

#include "app/log/write_log.h"
#include "app/scanning/monitor/real_time_monitor.h"
#include "app/shell/resource_text.h"
#include "app/shell/scan_commands.h"
#include "app/shell/scan_session.h"
#include "app/shell/settings/settings_store.h"
#include "app/shell/shell_state.h"
#include "app/shell/views.h"
#include "platform/notify/notify.h"
#include "resources/halvex_rc_ids.h"
#include "shared/text/utf.h"

namespace {

class CShellMonitorHost : public MonitorHost {
 public:
  void Log(int code, const std::wstring& text) override { WriteLog(code, text.c_str()); }
  std::wstring String(UINT id) override { return ResString(id); }
  bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
    return MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_YESNO | MB_ICONEXCLAMATION) == IDYES;
  }
  Settings CheckSettings() override {
    return {kMonitorFileTypesOptions.Code(g_settings.monitorFileTypes), kArchivesOptions.Code(g_settings.archives),
            kHandlingOptions.Code(g_settings.handling)};
  }
  // A whole-device scan, after the running job if there is one.
  void OfferCardScan() override {
    HWND main = g_shell.mainWindow;
    if (MessageBoxW(main, ResString(kStrCardPrompt), ResString(kStrCardPromptCaption), MB_YESNO | MB_ICONEXCLAMATION) !=
        IDYES)
      return;
    SetForegroundWindow(main);
    ShowWindow(main, SW_SHOW);
    CopyText(g_shell.scanTarget, MAX_PATH, L"\\");
    if (g_shell.scanRunning) {
      Scan().cardRescanPending = true;
      OnScanCommand(main, IDM_SCAN, 0, 0);  // stops the running job
      return;
    }
    CloseSecondaryView();
    StartScanJob();
  }
};

// Made at the first switch-on, once the program folder is known, and never
// destroyed: its threads end with the process (a question may still be
// waiting for the user then).
CRealTimeMonitor* g_monitor = nullptr;

}  // namespace

int MonitorOn() {
  if (!g_shell.mainWindow) return -1;
  if (!g_monitor) {
    const std::u16string folder(AsU16(g_shell.programFolder));
    g_monitor = new CRealTimeMonitor(*new CShellMonitorHost(), {folder + u"HalvexDB.cdb", folder + u"HXTemp\\"});
  }
  return g_monitor->On(g_shell.mainWindow);
}

void MonitorOff() {
  if (g_monitor) g_monitor->Off();
}

bool MonitorIsOn() { return g_monitor && g_monitor->IsOn(); }

LRESULT OnFileChangeInfo(HWND, WPARAM, LPARAM lparam) {
  if (g_monitor)
    g_monitor->OnFileChange(lparam);
  else
    SHChangeNotifyFree(reinterpret_cast<FILECHANGENOTIFY*>(lparam));
  return 0;
}
