// The date rules of the scan and update schedules, as functions of the
// local time they are given (the Win32 side passes GetLocalTime), and the
// decision of one schedule check: which times move, which are stored and
// which questions are asked.
#pragma once

#include <cstdint>

#include "shared/settings/settings_layout.h"

// `now` plus the amounts with calendar carries (minutes into hours at 60,
// hours into days at 24, days into months by the month's length, February
// having 29 days in a year divisible by 4, months into years at 12). Only
// year, month, day, hour and minute are kept.
ScheduleTime AddWithCarries(const ScheduleTime& now, uint32_t years, uint32_t months, uint32_t days, uint32_t hours,
                            uint32_t minutes);

// AddWithCarries, then the hour becomes 16 + (hour mod 3): a scheduled
// moment always falls between 16:00 and 18:59, at the current minute.
ScheduleTime AddToNow(const ScheduleTime& now, uint32_t years, uint32_t months, uint32_t days, uint32_t hours,
                      uint32_t minutes);

// A time is due during its whole hour and after it: (year, month, day, hour)
// of `time` is not after that of `now`. Minutes are ignored.
bool ScheduleIsDue(const ScheduleTime& time, const ScheduleTime& now);

// Same year, month, day and hour.
bool SameScheduleHour(const ScheduleTime& a, const ScheduleTime& b);

// What the scheduler keeps between checks: the two times (the settings
// mirror's) and the two schedule codes (500 manual, 502, 503, 504).
struct ScheduleState {
  ScheduleTime scanTime;
  ScheduleTime updateTime;
  uint32_t scanCode = 0;
  uint32_t updateCode = 0;
};

// The outcome of one check. The times in the state have already moved.
struct ScheduleDecision {
  bool scanDue = false;
  bool storeScanTime = false;    // write the new scan time (byte 4)
  bool updateDue = false;
  bool storeUpdateTime = false;  // write the new update time (byte 14)
  bool askUpdate = false;        // the update question, before any scan question
  bool askScan = false;          // the scan question
};

// One schedule check at `now`:
// - a due scan (not "Manual") moves one period on from now, an hour earlier
//   when it would share its hour with the update time, and is stored;
// - a due update is postponed to now + 2 hours (not stored) when the scan
//   was due at this check, to a 16:00-18:59 slot two hours on (not stored)
//   while a scan job runs, and otherwise moves one period on from now plus
//   one hour (an hour away from the scan time's hour), is stored and asked
//   about;
// - a due scan is asked about only when no scan job runs.
ScheduleDecision CheckSchedules(ScheduleState* state, const ScheduleTime& now, bool scanRunning);
