/*
 * Places, opens and closes the secondary views through the registry, without knowing their
 * concrete types. Opening a view lays everything out and then hides the main screen;
 * ReturnToMainScreen reverses that. A view counts as open while its window() is not null.
 */
#include "app/shell/views.h"

#include "app/shell/menu_bar.h"
#include "app/shell/shell_state.h"
#include "app/shell/view_registry.h"
#include "platform/aygshell/aygshell.h"
#include "resources/halvex_rc_ids.h"

void LayOutViews(WPARAM size_kind) {
  if (size_kind == SIZE_MINIMIZED && g_shell.mainWindow) ShowWindow(g_shell.mainWindow, SW_HIDE);
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = FullScreenHeight();
  if (g_shell.mainWindow && size_kind != SIZE_MINIMIZED) {
    RECT placed;
    GetWindowRect(g_shell.mainWindow, &placed);
    // Resizing the main window sends it WM_SIZE, which leads back here; skipping a size that
    // already fits ends that loop.
    if (placed.right - placed.left != width || placed.bottom - placed.top != height)
      MoveWindow(g_shell.mainWindow, 0, 0, width, height, TRUE);
  }
  if (g_shell.mainScreen) MoveWindow(g_shell.mainScreen, 0, 0, width, height, TRUE);
  for (SecondaryView* view : SecondaryViews()) {
    if (HWND window = view->window()) MoveWindow(window, 0, 0, width, height, TRUE);
    if (HWND control = view->LaidOutControl()) MoveWindow(control, 0, 0, width, height, TRUE);
  }
  if (g_shell.menuBar) MoveWindow(g_shell.menuBar, 0, height, width, MenuBarHeight(), TRUE);
}

HWND OpenView(UINT template_id, DLGPROC procedure, LPARAM view) {
  HWND window = CreateViewDialog(g_shell.resources, template_id, g_shell.mainWindow, procedure, view);
  CoverMainScreen();
  return window;
}

void CoverMainScreen() {
  // 0 is SIZE_RESTORED, so the main window is neither hidden nor left out of the layout.
  LayOutViews(0);
  if (g_shell.mainScreen) ShowWindow(g_shell.mainScreen, SW_HIDE);
}

bool ReturnToMainScreen() {
  // The main screen is shown even when this fails; the caller learns of it from the result.
  const bool made = ReplaceCurrentMenuBar(g_shell.mainScreen, IDM_MAIN_MENU_BAR);
  if (g_shell.mainScreen) ShowWindow(g_shell.mainScreen, SW_SHOW);
  return made;
}

void CloseSecondaryView() {
  for (SecondaryView* view : SecondaryViews())
    if (view->window()) {
      view->Close();
      return;
    }
}

void CloseEveryView() {
  // window() is asked again just before each close, so a view that has gone meanwhile is skipped.
  for (SecondaryView* view : SecondaryViews())
    if (view->window()) view->Close();
}

void DiscardEveryView() {
  for (SecondaryView* view : SecondaryViews()) view->Discard();
}
