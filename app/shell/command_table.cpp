#include "app/shell/command_table.h"

#include "app/shell/shell_commands.h"
#include "resources/halvex_rc_ids.h"

namespace {

const CommandEntry kCommandTable[] = {
    {IDC_UPDATE_BUTTON, OnUpdateCommand},
    {IDM_UPDATE, OnUpdateCommand},
    {IDM_FEEDBACK, OnFeedbackCommand},
    {IDM_EXIT, OnExitCommand},
    {IDM_HELP, OnHelpCommand},
    {IDM_WAP_SITE, OnWebSiteCommand},
    {IDM_TRAY_PROTECTION, OnProtectionCommand},
    {IDM_TRAY_OPEN, OnTrayOpenCommand},
    {IDM_TRAY_EXIT, OnTrayExitCommand},
};

}  // namespace

bool RouteCommand(HWND window, WPARAM wparam, LPARAM lparam) {
  const UINT id = LOWORD(wparam);
  for (const CommandEntry& entry : kCommandTable)
    if (entry.id == id) {
      entry.handle(window, id, lparam, HIWORD(wparam));
      return true;
    }
  return false;
}
