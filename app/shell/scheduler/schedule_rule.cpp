/*
 * Computes when scans and updates next fall due, using calendar arithmetic on the times it is
 * given. CheckSchedules settles the scan first, because the update's branch depends on whether the
 * scan was due and compares its new hour with the scan time just moved. New times come from
 * AddWithCarries, directly or through AddToNow, and comparisons use HourKey, which leaves the
 * minutes out.
 */
#include "app/shell/scheduler/schedule_rule.h"

namespace {

// How far a due update moves while a scan is asked about or runs.
constexpr uint32_t kPostponeHours = 2;

// A month outside 1 to 12 counts as 31 days, which keeps the index inside the table.
uint32_t DaysInMonth(uint32_t month, uint32_t year) {
  static const uint8_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && year % 4 == 0) return 29;
  return month >= 1 && month <= 12 ? kDays[month - 1] : 31;
}

// Clamps to 65535 where a plain cast would wrap round to a small number.
uint16_t Cut(uint64_t value) { return static_cast<uint16_t>(value > 0xFFFF ? 0xFFFF : value); }

// Year, month, day and hour as one number that orders like the tuple.
uint64_t HourKey(const ScheduleTime& t) {
  // 6 March 2008, 16:20 gives 2008030616. The order holds while month, day and hour stay below
  // 100; 64 bits are needed for years from 4295 on.
  return ((static_cast<uint64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour;
}

}  // namespace

ScheduleTime AddWithCarries(const ScheduleTime& now, uint32_t years, uint32_t months, uint32_t days, uint32_t hours,
                            uint32_t minutes) {
  // The sums are 64-bit, so even the largest 32-bit amounts cannot overflow.
  uint64_t minute = static_cast<uint64_t>(now.minute) + minutes;
  uint64_t hour = static_cast<uint64_t>(now.hour) + hours + minute / 60;
  minute %= 60;
  uint64_t day = static_cast<uint64_t>(now.day) + days + hour / 24;
  hour %= 24;
  // A month of 0 is taken as January, so the carries below always end.
  uint64_t month0 = (now.month ? now.month - 1u : 0u) + static_cast<uint64_t>(months);
  uint64_t year = static_cast<uint64_t>(now.year) + years + month0 / 12;
  month0 %= 12;
  if (day == 0) day = 1;
  // Takes off one month's length per pass: 31 January 2008 plus a month starts as 31 February,
  // loses 29 days and ends as 2 March. The year limit bounds the loop, and Cut clamps what is
  // left.
  while (year <= 0xFFFF) {
    const uint32_t length = DaysInMonth(static_cast<uint32_t>(month0 + 1), static_cast<uint32_t>(year));
    if (day <= length) break;
    day -= length;
    if (++month0 == 12) {
      month0 = 0;
      ++year;
    }
  }
  ScheduleTime out;
  out.minute = static_cast<uint16_t>(minute);
  out.hour = static_cast<uint16_t>(hour);
  out.day = Cut(day);
  out.month = static_cast<uint16_t>(month0 + 1);
  out.year = Cut(year);
  return out;
}

ScheduleTime AddToNow(const ScheduleTime& now, uint32_t years, uint32_t months, uint32_t days, uint32_t hours,
                      uint32_t minutes) {
  ScheduleTime out = AddWithCarries(now, years, months, days, hours, minutes);
  // Only the hour is replaced, so the result can be earlier than the plain sum: 18:30 becomes
  // 16:30 on the same day.
  out.hour = static_cast<uint16_t>(16 + out.hour % 3);
  return out;
}

bool ScheduleIsDue(const ScheduleTime& time, const ScheduleTime& now) { return HourKey(time) <= HourKey(now); }

bool SameScheduleHour(const ScheduleTime& a, const ScheduleTime& b) { return HourKey(a) == HourKey(b); }

ScheduleDecision CheckSchedules(ScheduleState* state, const ScheduleTime& now, bool scanRunning) {
  ScheduleDecision decision;
  decision.scanDue = state->scanCode != kCodeScheduleManual && ScheduleIsDue(state->scanTime, now);
  if (decision.scanDue) {
    // Counting from now skips missed periods, so a long overdue scan falls due once and not once
    // per period.
    ScheduleTime scan = AddToNow(now, 0, 0, ScheduleCodeDays(state->scanCode), 0, 0);
    if (SameScheduleHour(state->updateTime, scan)) scan.hour = scan.hour == 0 ? 1 : scan.hour - 1;
    state->scanTime = scan;
    decision.storeScanTime = true;
  }
  decision.updateDue = ScheduleIsDue(state->updateTime, now);
  if (decision.updateDue) {
    if (decision.scanDue) {
      // The plain sum keeps a true two-hour delay: 10:20 becomes 12:20, where AddToNow would give
      // 16:20.
      state->updateTime = AddWithCarries(now, 0, 0, 0, kPostponeHours, 0);
    } else if (scanRunning) {
      state->updateTime = AddToNow(now, 0, 0, 0, kPostponeHours, 0);
    } else {
      ScheduleTime update = AddToNow(now, 0, 0, ScheduleCodeDays(state->updateCode), 0, 0);
      // The slot's 16 to 18 becomes 17 to 19, and a clash with the scan's hour on that day adds
      // one more.
      update.hour = static_cast<uint16_t>(update.hour + 1);
      if (SameScheduleHour(update, state->scanTime)) update.hour = update.hour == 23 ? 22 : update.hour + 1;
      state->updateTime = update;
      decision.storeUpdateTime = true;
      decision.askUpdate = true;
    }
  }
  decision.askScan = decision.scanDue && !scanRunning;
  return decision;
}
