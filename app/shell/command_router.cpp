#include "app/shell/command_router.h"

namespace {

CommandRouter g_router = nullptr;  // set and read on the UI thread

}  // namespace

void SetCommandRouter(CommandRouter router) { g_router = router; }

bool RouteToCommands(HWND window, WPARAM wparam, LPARAM lparam) {
  return g_router && g_router(window, wparam, lparam);
}
