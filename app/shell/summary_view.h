// The scan summary view (dialog 109): shown after a scan job that found
// nothing, with the numbers of messages and files scanned and of detections.
#pragma once

#include <windows.h>

#include "app/scanning/job/scan_job.h"

// Opens the view over the main screen with the job's counts (copied).
bool OpenSummaryView(const ScanSummary& summary);

// Command 40024: frees the finished job's data and the view's pictures,
// destroys the menu bar and the view, and goes back to the main screen.
void CloseSummaryView();
// Destroys the view and its pictures only (shutdown).
void DiscardSummaryView();
void OnCloseSummaryCommand(HWND window, UINT id, LPARAM lparam, UINT code);

// The counts the open view shows; null while it is closed.
const ScanSummary* SummaryViewCounts();
