// The scan and update scheduler of HalvexPPC's main window: timer 61, the
// schedule check with its two questions, and the date rule at the local
// time. The scheduler's times are the settings mirror's (g_settings), so the
// schedule page and the scan job's end see the same values.
#pragma once

#include <windows.h>

#include <cstdint>

#include "app/shell/scheduler/schedule_rule.h"

// The local time as a schedule time (seconds dropped).
ScheduleTime LocalScheduleNow();

// AddToNow at the local time.
ScheduleTime AddToNow(uint32_t years, uint32_t months, uint32_t days, uint32_t hours, uint32_t minutes);

// Start-up: starts timer 61 (every 50,000 ms) when the years of both stored
// schedule times are above 1900.
void StartScheduleTimer(HWND mainWindow);

// For the schedule page, after it has stored its new times (StoreSchedulePage
// puts them into g_settings, also when the file cannot be written): kills
// timer 61 and starts it again with 50,000 ms; the next check compares the
// new times.
void RestartScheduleTimer(HWND mainWindow);

// WM_TIMER of the main window: identifier 61 runs the schedule check.
LRESULT OnScheduleTimer(HWND window, WPARAM timer_id, LPARAM lparam);

// The definitions-due time after a successful update: AddToNow with 7 days.
ScheduleTime NextDefinitionsDue();
