// The scan job's commands on the main window: start or stop (1002, 40010,
// 40056), pause (1020, 40062) and resume (1021, 40066), with the buttons and
// menu bars of each state.
#pragma once

#include <windows.h>

void OnScanCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnPauseCommand(HWND window, UINT id, LPARAM lparam, UINT code);
void OnResumeCommand(HWND window, UINT id, LPARAM lparam, UINT code);

// Starts a job on the current scan target: the last job's views and data
// go, "Virus scan" is logged, the thread starts and the main screen shows
// its scanning state. False when the thread could not be made ("create
// thread fail" is shown).
bool StartScanJob();

// Asks a running job to stop (as the stop command does); false when no job
// runs or it is stopping already.
bool StopScanJobIfRunning();

// The main screen's buttons after a job: resume and pause hidden, settings
// shown, update and scan enabled.
void ShowIdleControls();
