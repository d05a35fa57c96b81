/*
 * Checks the calendar sums, the hour comparison and the schedule decision against fixed times,
 * without reading a clock. One table feeds both AddWithCarries and AddToNow, so each row shows the
 * plain sum beside the slot made from it. The CheckSchedules tests build a state with State, run
 * one or more checks on it and compare the moved times to the minute. Where a test makes several
 * checks on one state, each starts from the times the previous one left, so their order matters.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "app/shell/scheduler/schedule_rule.h"

// Found by argument lookup, so they stand beside ScheduleTime.
bool operator==(const ScheduleTime& a, const ScheduleTime& b) {
  // Minutes count here, unlike in SameScheduleHour, so a lost or altered minute fails a
  // comparison.
  return a.year == b.year && a.month == b.month && a.day == b.day && a.hour == b.hour && a.minute == b.minute;
}

// Lets a failed expectation print the time in readable form; numbers are not padded, so five past
// nine appears as 9:5.
std::ostream& operator<<(std::ostream& out, const ScheduleTime& t) {
  return out << t.year << "-" << t.month << "-" << t.day << " " << t.hour << ":" << t.minute;
}

namespace {

ScheduleTime At(uint16_t year, uint16_t month, uint16_t day, uint16_t hour, uint16_t minute) {
  ScheduleTime t;
  t.year = year;
  t.month = month;
  t.day = day;
  t.hour = hour;
  t.minute = minute;
  return t;
}

// One starting time and the amounts to add, with the result expected from each of the two
// functions.
struct AddCase {
  const char* what;
  ScheduleTime now;
  uint32_t years, months, days, hours, minutes;
  ScheduleTime plain;      // AddWithCarries
  ScheduleTime scheduled;  // AddToNow
};

// The first two rows differ by the leap day: 28 February plus 7 is day 35, less 29 gives 6 March
// in 2008, less 28 gives 7 March in 2009. Thirteen months from December make month index 11 + 13 =
// 24, which is two years on and January again. In the last column the hour is 16 plus the plain
// hour's remainder by 3, so 9 gives 16, 10 gives 17 and 14 gives 18.
const AddCase kAddCases[] = {
    {"a week from 28 February of a leap year", At(2008, 2, 28, 9, 20), 0, 0, 7, 0, 0, At(2008, 3, 6, 9, 20),
     At(2008, 3, 6, 16, 20)},
    {"a week from 28 February of a common year", At(2009, 2, 28, 9, 20), 0, 0, 7, 0, 0, At(2009, 3, 7, 9, 20),
     At(2009, 3, 7, 16, 20)},
    {"31 December into the next year", At(2008, 12, 31, 10, 5), 0, 0, 1, 0, 0, At(2009, 1, 1, 10, 5),
     At(2009, 1, 1, 17, 5)},
    {"fifteen days across the year's end", At(2008, 12, 25, 12, 0), 0, 0, 15, 0, 0, At(2009, 1, 9, 12, 0),
     At(2009, 1, 9, 16, 0)},
    {"ten days across a 30-day month", At(2008, 4, 25, 14, 59), 0, 0, 10, 0, 0, At(2008, 5, 5, 14, 59),
     At(2008, 5, 5, 18, 59)},
    {"two hours from 23:30 carry into the next day", At(2008, 5, 10, 23, 30), 0, 0, 0, 2, 0, At(2008, 5, 11, 1, 30),
     At(2008, 5, 11, 17, 30)},
    {"two hours from 23:30 on 31 December", At(2008, 12, 31, 23, 30), 0, 0, 0, 2, 0, At(2009, 1, 1, 1, 30),
     At(2009, 1, 1, 17, 30)},
    {"a minute into the next month", At(2008, 6, 30, 23, 59), 0, 0, 0, 0, 1, At(2008, 7, 1, 0, 0),
     At(2008, 7, 1, 16, 0)},
    {"a month from 31 January overflows February", At(2008, 1, 31, 8, 0), 0, 1, 0, 0, 0, At(2008, 3, 2, 8, 0),
     At(2008, 3, 2, 18, 0)},
    {"thirteen months carry into the year", At(2008, 12, 1, 16, 0), 0, 13, 0, 0, 0, At(2010, 1, 1, 16, 0),
     At(2010, 1, 1, 17, 0)},
    {"a year", At(2008, 7, 4, 20, 10), 1, 0, 0, 0, 0, At(2009, 7, 4, 20, 10), At(2009, 7, 4, 18, 10)},
    {"every fourth year counts as a leap year", At(2100, 2, 28, 0, 0), 0, 0, 1, 0, 0, At(2100, 2, 29, 0, 0),
     At(2100, 2, 29, 16, 0)},
};

TEST(AddToNow, CarriesAndThe16To18Rule) {
  for (const AddCase& c : kAddCases) {
    // Names the table row in a failure message, as the expectations are the same two lines for
    // every row.
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AddWithCarries(c.now, c.years, c.months, c.days, c.hours, c.minutes), c.plain);
    EXPECT_EQ(AddToNow(c.now, c.years, c.months, c.days, c.hours, c.minutes), c.scheduled);
  }
}

TEST(AddToNow, EveryHourOfTheDayLandsBetween16And18) {
  for (uint16_t hour = 0; hour < 24; ++hour) {
    // The start hour only picks the slot: with whole days added, the date is 8 March for all 24
    // hours and the minute stays 33.
    const ScheduleTime t = AddToNow(At(2008, 3, 1, hour, 33), 0, 0, 7, 0, 0);
    EXPECT_EQ(t.hour, 16 + hour % 3) << "from hour " << hour;
    EXPECT_EQ(t.minute, 33);
    EXPECT_EQ(t.day, 8);
  }
}

TEST(ScheduleIsDue, ComparesUpToTheHourAndIgnoresMinutes) {
  // Compared as 2008030616, so 16:59 is already due at 16:20 while 17:00 is not. The rows for
  // other months and years make sure that the larger unit outweighs a smaller day or month.
  const ScheduleTime now = At(2008, 3, 6, 16, 20);
  struct Case {
    ScheduleTime time;
    bool due;
  } cases[] = {
      {At(2008, 3, 6, 16, 59), true},   // later in the same hour
      {At(2008, 3, 6, 16, 0), true},
      {At(2008, 3, 6, 15, 59), true},
      {At(2008, 3, 6, 17, 0), false},   // the next hour
      {At(2008, 3, 7, 0, 0), false},    // the next day
      {At(2007, 12, 31, 23, 59), true}, // last year
      {At(2008, 4, 1, 0, 0), false},    // next month, earlier day
      {At(2009, 1, 1, 0, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(ScheduleIsDue(c.time, now), c.due) << c.time;
}

// Both schedules are weekly unless a test says otherwise.
ScheduleState State(ScheduleTime scan, ScheduleTime update, uint32_t scanCode = kCodeWeekly,
                    uint32_t updateCode = kCodeWeekly) {
  ScheduleState s;
  s.scanTime = scan;
  s.updateTime = update;
  s.scanCode = scanCode;
  s.updateCode = updateCode;
  return s;
}

const ScheduleTime kNow = At(2008, 3, 1, 10, 20);  // 10 mod 3 = 1: slots at 17:20
const ScheduleTime kPast = At(2008, 1, 1, 16, 0);
// Far enough ahead that a schedule given this time stays out of the way while the other one is
// tested.
const ScheduleTime kFuture = At(2030, 1, 1, 16, 0);

TEST(CheckSchedules, ScanAndUpdateDueTogetherAsksTheScanAndPostponesTheUpdateTwoHours) {
  ScheduleState s = State(kPast, kPast);
  const ScheduleDecision d = CheckSchedules(&s, kNow, false);
  EXPECT_TRUE(d.scanDue);
  EXPECT_TRUE(d.storeScanTime);
  EXPECT_TRUE(d.askScan);
  EXPECT_TRUE(d.updateDue);
  EXPECT_FALSE(d.askUpdate) << "the scan question comes first";
  EXPECT_FALSE(d.storeUpdateTime) << "the postponed update time is not stored";
  // 1 March plus 7 days, at 16 + (10 mod 3) = 17.
  EXPECT_EQ(s.scanTime, At(2008, 3, 8, 17, 20));
  EXPECT_EQ(s.updateTime, At(2008, 3, 1, 12, 20)) << "now + 2 hours, without the 16-18 rule";

  // An hour on nothing is due; at the postponed hour the update is asked.
  const ScheduleDecision later = CheckSchedules(&s, At(2008, 3, 1, 11, 20), false);
  // 11:20 lies before the postponed hour of 12, and the scan has moved a week on.
  EXPECT_FALSE(later.scanDue || later.updateDue);
  // 12:25 falls in the same hour as the postponed 12:20, which is enough to be due.
  const ScheduleDecision asked = CheckSchedules(&s, At(2008, 3, 1, 12, 25), false);
  EXPECT_FALSE(asked.scanDue);
  EXPECT_TRUE(asked.askUpdate);
  EXPECT_TRUE(asked.storeUpdateTime);
  // The slot is 16, plus one is 17, which the scan holds on 8 March, so the update goes to 18 with
  // the minute of this check.
  EXPECT_EQ(s.updateTime, At(2008, 3, 8, 18, 25))
      << "a week on at 16 + (12 mod 3), plus one hour, and one more away from the scan's 17:20";
}

TEST(CheckSchedules, UpdateDueWhileAScanRunsMovesToASlotTwoHoursOnWithoutAQuestion) {
  ScheduleState s = State(kFuture, kPast);
  ScheduleDecision d = CheckSchedules(&s, kNow, true);
  EXPECT_TRUE(d.updateDue);
  EXPECT_FALSE(d.askUpdate);
  EXPECT_FALSE(d.storeUpdateTime);
  // 10 + 2 = 12, and 12 mod 3 = 0 gives 16.
  EXPECT_EQ(s.updateTime, At(2008, 3, 1, 16, 20)) << "12:20 under the 16-18 rule";
  // Still running in the slot: 18:30 under the rule is 16:30 again.
  d = CheckSchedules(&s, At(2008, 3, 1, 16, 30), true);
  EXPECT_FALSE(d.askUpdate);
  // The time stays in the current hour, so the update is due again at the next check and keeps
  // being put off while the job runs.
  EXPECT_EQ(s.updateTime, At(2008, 3, 1, 16, 30));
  d = CheckSchedules(&s, At(2008, 3, 1, 22, 40), true);
  EXPECT_FALSE(d.askUpdate);
  // 22:40 plus two hours is 0:40 on 2 March; the carry has changed the date before the hour
  // becomes 16.
  EXPECT_EQ(s.updateTime, At(2008, 3, 2, 16, 40)) << "late in the evening the slot is the next day's";
  // The job has ended: the slot's check asks.
  d = CheckSchedules(&s, At(2008, 3, 2, 16, 45), false);
  EXPECT_TRUE(d.askUpdate);
  EXPECT_TRUE(d.storeUpdateTime);
}

TEST(CheckSchedules, DueScanWhileAJobRunsMovesOnButIsNotAsked) {
  ScheduleState s = State(kPast, kFuture);
  const ScheduleDecision d = CheckSchedules(&s, kNow, true);
  EXPECT_TRUE(d.scanDue);
  EXPECT_TRUE(d.storeScanTime);
  // The time has moved and is stored although no question is asked, so this scan is passed over
  // until the next period.
  EXPECT_FALSE(d.askScan);
  EXPECT_EQ(s.scanTime, At(2008, 3, 8, 17, 20));
}

TEST(CheckSchedules, ManualScanScheduleNeverFallsDueOrMoves) {
  ScheduleState s = State(kPast, kFuture, kCodeScheduleManual);
  // A manual schedule must hold with and without a job; the far update time keeps updateDue false
  // as well.
  for (bool running : {false, true}) {
    const ScheduleDecision d = CheckSchedules(&s, kNow, running);
    EXPECT_FALSE(d.scanDue || d.storeScanTime || d.askScan || d.updateDue);
    EXPECT_EQ(s.scanTime, kPast);
  }
}

TEST(CheckSchedules, PeriodsOfTheCodes) {
  const struct {
    uint32_t code;
    uint16_t day;
  } cases[] = {{kCodeWeekly, 8}, {kCodeEvery10Days, 11}, {kCodeEvery15Days, 16}};
  for (const auto& c : cases) {
    ScheduleState scan = State(kPast, kFuture, c.code);
    CheckSchedules(&scan, kNow, false);
    // From 1 March, 7, 10 and 15 days give the 8th, 11th and 16th.
    EXPECT_EQ(scan.scanTime, At(2008, 3, c.day, 17, 20)) << c.code;
    ScheduleState update = State(kFuture, kPast, kCodeWeekly, c.code);
    CheckSchedules(&update, kNow, false);
    // An hour later than the scan would get, because an update adds one to its slot: 17 becomes
    // 18.
    EXPECT_EQ(update.updateTime, At(2008, 3, c.day, 18, 20)) << c.code;
  }
}

TEST(CheckSchedules, TheTwoSchedulesAvoidEachOthersHour) {
  // The new scan time would share its hour with the update time: an hour
  // earlier.
  ScheduleState scan = State(kPast, At(2008, 3, 8, 17, 0));
  CheckSchedules(&scan, kNow, false);
  // The slot would be 17:20, in the same hour as the update's 17:00; the differing minutes don't
  // matter.
  EXPECT_EQ(scan.scanTime, At(2008, 3, 8, 16, 20));
  // The new update time would share its hour with the scan time: an hour
  // later.
  ScheduleState update = State(At(2008, 3, 8, 18, 5), kPast);
  CheckSchedules(&update, kNow, false);
  // 17 plus one is 18, the scan's hour, so the update moves to 19, past the 16 to 18 range that
  // AddToNow keeps to.
  EXPECT_EQ(update.updateTime, At(2008, 3, 8, 19, 20));
}

TEST(CheckSchedules, ATimeMonthsInThePastMovesFromNowAndAsksOnce) {
  ScheduleState s = State(At(2007, 9, 14, 17, 0), kFuture);
  const ScheduleDecision first = CheckSchedules(&s, kNow, false);
  EXPECT_TRUE(first.askScan);
  // A week from the old time would still lie in the past and make the scan due at every check.
  EXPECT_EQ(s.scanTime, At(2008, 3, 8, 17, 20)) << "a week from now, not from the old time";
  // One minute later the same state is quiet, which shows that moving the time is what stops a
  // repeated question.
  const ScheduleDecision second = CheckSchedules(&s, At(2008, 3, 1, 10, 21), false);
  EXPECT_FALSE(second.scanDue || second.askScan);
}

}  // namespace
