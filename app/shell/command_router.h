// The command table as the main screen and the views reach it: they route
// WM_COMMAND through the router that the start-up installs, so they need not
// include the command table, whose handlers call the views.
#pragma once

#include <windows.h>

using CommandRouter = bool (*)(HWND window, WPARAM wparam, LPARAM lparam);

// Installed once at start-up (the command table's RouteCommand).
void SetCommandRouter(CommandRouter router);

// Routes a WM_COMMAND; false when no router is installed or the id is not
// in the table.
bool RouteToCommands(HWND window, WPARAM wparam, LPARAM lparam);
