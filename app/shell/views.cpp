#include "app/shell/views.h"

#include "app/shell/detection_commands.h"
#include "app/shell/main_window.h"
#include "app/shell/menu_bar.h"
#include "app/shell/scan_session.h"
#include "app/shell/shell_state.h"
#include "app/shell/summary_view.h"
#include "resources/halvex_rc_ids.h"

HWND OpenView(UINT template_id, DLGPROC procedure, HWND* slot) {
  *slot = CreateViewDialog(g_shell.resources, template_id, g_shell.mainWindow, procedure, 0);
  CoverMainScreen();
  return *slot;
}

void CoverMainScreen() {
  LayOutViews(0);
  if (g_shell.mainScreen) ShowWindow(g_shell.mainScreen, SW_HIDE);
}

bool ReturnToMainScreen() {
  const bool made = ReplaceCurrentMenuBar(g_shell.mainScreen, IDM_MAIN_MENU_BAR);
  if (g_shell.mainScreen) ShowWindow(g_shell.mainScreen, SW_SHOW);
  return made;
}

namespace {

struct OpenViewCheck {
  bool (*isOpen)();
  void (*close)();
};

// In the order they are looked for; only the first open one is closed.
const OpenViewCheck kSecondaryViews[] = {
    {[] { return g_shell.summaryView != nullptr; }, CloseSummaryView},
    {[] { return Scan().view.window() != nullptr; }, CloseDetections},
};

}  // namespace

void CloseSecondaryView() {
  for (const OpenViewCheck& view : kSecondaryViews)
    if (view.isOpen()) {
      view.close();
      return;
    }
}
