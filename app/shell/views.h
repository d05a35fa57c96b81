// Secondary views over the main screen: opening one from its dialog
// template, going back to the main screen, and closing whichever is open.
#pragma once

#include <windows.h>

#include "shared/ui/view_dialog.h"


// Opens a view: creates its dialog with the main window as owner, keeps it
// in *slot, lays the views out and hides the main screen (also when the
// dialog could not be made). The view's own initialisation puts up its menu
// bar. Returns the view or null.
HWND OpenView(UINT template_id, DLGPROC procedure, HWND* slot);

// Hides the main screen for a view that is not a dialog (the detection
// list) and lays the views out.
void CoverMainScreen();

// The end of every view's close: the current menu bar goes, menu bar 103 is
// made for the main screen, and the main screen is shown. False when the
// menu bar could not be made.
bool ReturnToMainScreen();

// Closes the first open view of: scan summary, detection list. (Used before
// a scheduled scan or update and by the storage-card prompt.)
void CloseSecondaryView();
