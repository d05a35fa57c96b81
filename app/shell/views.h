// Secondary views over the main screen: opening one from its dialog
// template, going back to the main screen, and closing whichever is open.
#pragma once

#include <windows.h>

#include "shared/ui/view_dialog.h"


// Moves the main window, the main screen and every open view over the
// screen above the menu bar, and the menu bar below them (WM_SIZE of the
// main window; a minimised main window is hidden).
void LayOutViews(WPARAM size_kind);

// Opens a view: creates its dialog with the main window as owner (view as
// WM_INITDIALOG's parameter), lays the views out and hides the main screen
// (also when the dialog could not be made). The view's own initialisation
// puts up its menu bar. Returns the dialog or null; the view keeps it.
HWND OpenView(UINT template_id, DLGPROC procedure, LPARAM view);

// Hides the main screen for a view that is not a dialog (the detection
// list) and lays the views out.
void CoverMainScreen();

// The end of every view's close: the current menu bar goes, menu bar 103 is
// made for the main screen, and the main screen is shown. False when the
// menu bar could not be made.
bool ReturnToMainScreen();

// Closes the first open view of the registry (used before a scheduled scan
// or update and by the storage-card prompt).
void CloseSecondaryView();
// Closes every open view (a new scan job starts).
void CloseEveryView();
// Destroys every view without going back to the main screen (shutdown).
void DiscardEveryView();
