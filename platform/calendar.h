// The calendar: UTC times as the files write them, whole days, and the
// learner's own day. All of it is arithmetic on milliseconds since 1970 (the
// proleptic Gregorian calendar), except the learner's day, which asks the
// system's time zone (TZ).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

constexpr int64_t MS_PER_SECOND = 1000;
constexpr int64_t MS_PER_MINUTE = 60'000;
constexpr int64_t MS_PER_HOUR = 3'600'000;
constexpr int64_t MS_PER_DAY = 86'400'000;

struct CivilTime {
  int64_t year = 1970;
  int month = 1, day = 1, hour = 0, minute = 0, second = 0, milli = 0;
};

// Days since 1970-01-01 of a date, and back.
int64_t daysFromCivil(int64_t year, int month, int day);
CivilTime civilTimeOf(int64_t ms);  // UTC

// YYYY-MM-DDTHH:MM:SS.mmmZ, or YYYY-MM-DDTHH:MM:SSZ without the milliseconds,
// to milliseconds since 1970; false for anything else, 31 April included.
bool parseUtcTime(std::string_view text, int64_t& ms);
// As a person types a start: YYYY-MM-DD (midnight) or either form above.
bool parseClockStart(std::string_view text, int64_t& ms);

std::string formatUtcTime(int64_t ms);    // 2026-12-20T18:05:09.123Z
std::string formatUtcMinute(int64_t ms);  // 2026-12-20 18:05
std::string formatUtcDate(int64_t ms);    // 2026-12-20

// The start (00:00 UTC) of the UTC day that holds `ms`, and whole UTC days
// between the calendar days of two times (later minus earlier).
int64_t utcDayStart(int64_t ms);
int utcDaysBetween(int64_t earlier_ms, int64_t later_ms);

// The learner's day: it begins at `startHour` o'clock local time (4: a day
// runs from 04:00 to 04:00, so that a late evening's answers count to it).
// Returns the UTC time at which the local day holding `ms` began.
int64_t learnerDayStart(int64_t ms, int startHour);

// How days are counted: from `startHour` o'clock local time, or (not local)
// from midnight UTC, as the scheduler itself counts them.
struct DayRule {
  int startHour = 0;
  bool local = false;
};
// The day's number (days since 1970-01-01 of its date), its start and the
// next day's start, each by the rule.
int64_t dayNumber(int64_t ms, const DayRule& rule);
int64_t dayStart(int64_t ms, const DayRule& rule);
int64_t nextDayStart(int64_t ms, const DayRule& rule);
// The local time as 2026-12-20 18:05.
std::string formatLocalMinute(int64_t ms);

}  // namespace platform
