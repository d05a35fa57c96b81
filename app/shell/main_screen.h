// The main screen: a full-screen modeless dialog (template 102) with the
// banner, the status box and five picture buttons.
#pragma once

#include <windows.h>

#include <string>

#include <vector>

#include "shared/ui/drawn_texts.h"

// Creates the main screen as a child of the main window; null when the
// dialog cannot be made (its initialisation fails without a menu bar).
HWND CreateMainScreen(HWND main_window);

// Notes whether the scan button is enabled, for its drawing.
void SetScanButtonEnabled(bool enabled);
bool ScanButtonEnabled();

// Enables or disables the scan button (noted for its drawing and repainted)
// and the update button (which stays disabled while a job runs).
void EnableServiceButtons(HWND screen, bool enable);

// Reloads the idle labels, repaints the status box and the scan button.
void RefreshMainScreenAfterUpdate();

// Invalidates, erases and updates the status box and button area.
void RepaintStatus();
// Marks the status box and button area for painting without waiting for
// it (the scan job's progress messages).
void InvalidateStatus();
// Invalidates the protection row of the status box.
void InvalidateProtectionStatus();

// Deletes the banners and the button image lists (exit and quit request).
void DeleteMainScreenArt();

// The button layout for the current screen size (WM_SIZE of the main screen).
void LayOutMainScreen(HWND screen);

// The idle texts of the status box as the paint shows them, for tests and
// the paint alike.
struct StatusRow {
  const wchar_t* label;
  const wchar_t* value;
  COLORREF colour;
};
int IdleStatusRows(StatusRow rows[3]);
// The last-scan line: the time of the last scan, and while the detection
// list was closed with detections untreated, how many (shown in red).
std::wstring LastScanLine();

// What the status box shows while a scan job runs, from the source the
// start-up installs (the scan session): false when no job runs.
struct ProgressTexts {
  std::wstring title, counterLabel, counter, detectionsLabel, detections, itemLabel, item;
};
using ProgressSource = bool (*)(ProgressTexts* texts);
void SetProgressSource(ProgressSource source);

// The banner the paint draws now: its protection-off picture while
// real-time protection is off.
HBITMAP MainScreenBanner();

// The texts the last paint of the main screen drew, in drawing order.
const std::vector<DrawnText>& MainScreenDrawnTexts();
