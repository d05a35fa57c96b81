/*
 * Both functions set their flags in g_shell before they touch a control, and EnableCommands also
 * re-reads the version texts and refreshes the main screen before the buttons work again.
 */
#include "app/shell/service_commands.h"

#include "app/shell/main_screen.h"
#include "app/shell/menu_bar.h"
#include "app/shell/shell_state.h"
#include "app/shell/version_texts.h"

void DisableCommands() {
  g_shell.commandsDisabled = true;
  EnableServiceButtons(g_shell.mainScreen, false);
  EnableServiceMenuItems(false);
}

void EnableCommands() {
  g_shell.commandsDisabled = false;
  g_shell.communicationRunning = false;
  ReadVersionTexts();
  RefreshMainScreenAfterUpdate();
  EnableServiceButtons(g_shell.mainScreen, true);
  EnableServiceMenuItems(true);
}
