// Saving a settings page: its choices go to the settings mirror and to
// "Config.dat" through the settings writers (each owns its bits), and take
// effect at once.
#pragma once

#include <windows.h>

#include <vector>

#include "shared/settings/settings_layout.h"

// Combos 1007, 1009, 1010: scan file types, scan handling, archives.
void SaveScanPage(HWND page);

// Check boxes 1005, 1006 and combos 1012, 1011; then the monitor, the tray
// icon and its menu check, the main screen's protection status and the
// start-up shortcut follow the new choices.
void SaveProtectionPage(HWND page);

// Combo 1016: the event log's limit, applied at once; combo 1030: the
// selected connection becomes the choice in "HXConfig.dat" when the list is
// not empty. The list is freed.
void SaveLogPage(HWND page, std::vector<ConnectionEntry>* connections);

// The start-up shortcut: with `on`, the program folder's shortcut (string
// 15 of HalvexRcDll) is copied into the Startup folder unless one is there;
// without, the Startup folder's is deleted. Failures are not reported.
void PlaceStartupShortcut(bool on);
