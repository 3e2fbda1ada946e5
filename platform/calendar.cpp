/*
 * Turns millisecond counts since 1970 into calendar dates and text, and back. The UTC side is
 * integer arithmetic: parsing ends in daysFromCivil and formatting starts from civilTimeOf, two
 * inverse computations on years that begin in March. Local days go through localtime_r and mktime
 * instead, so they follow the time zone of the process. Counts are floored before they are split,
 * so moments before 1970 land in the right day.
 */
#include "platform/calendar.h"

#include <cstdio>
#include <ctime>

namespace platform {

namespace {

// Plain division truncates toward zero, so one is taken off when there is a remainder and the
// signs differ: -1 ms by a day's length gives 0 - 1 = -1, the day before 1970.
int64_t floorDiv(int64_t a, int64_t b) {
  return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

bool digits(std::string_view text, int& value) {
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

std::string format(const char* pattern, const CivilTime& c) {
  char text[48];
  std::snprintf(text, sizeof text, pattern, static_cast<long long>(c.year), c.month, c.day, c.hour,
                c.minute, c.second, c.milli);
  return text;
}

// The local calendar time of `seconds` since 1970.
std::tm localTime(int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

}  // namespace

int64_t daysFromCivil(int64_t y, int m, int d) {
  y -= m <= 2;
  // Floors to the 400-year cycle, so yoe stays within 0 to 399: year -1 gives era -1 and yoe 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March, with the leap day last: 20 December gives (153 * 9 + 2) / 5 + 19 = 294.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // A cycle has 146097 days, and 719468 moves day 0 from 1 March of year 0 to 1970-01-01, whose
  // era 4 and doe 135080 add up to exactly that.
  return era * 146097 + doe - 719468;
}

CivilTime civilTimeOf(int64_t ms) {
  const int64_t days = floorDiv(ms, MS_PER_DAY);
  int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  // Leap days are taken out before dividing by 365. The last term keeps the cycle's final day, doe
  // 146096, in year 399 instead of 400.
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  CivilTime c;
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2);
  int64_t rest = ms - days * MS_PER_DAY;
  c.hour = static_cast<int>(rest / MS_PER_HOUR);
  rest %= MS_PER_HOUR;
  c.minute = static_cast<int>(rest / MS_PER_MINUTE);
  rest %= MS_PER_MINUTE;
  c.second = static_cast<int>(rest / MS_PER_SECOND);
  c.milli = static_cast<int>(rest % MS_PER_SECOND);
  return c;
}

bool parseUtcTime(std::string_view text, int64_t& ms) {
  const bool milliseconds = text.size() == 24;
  // The length is tested first, so the fixed positions read after it lie inside the text.
  if ((!milliseconds && text.size() != 20) || text[4] != '-' || text[7] != '-' || text[10] != 'T' ||
      text[13] != ':' || text[16] != ':' || text.back() != 'Z' || (milliseconds && text[19] != '.'))
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
  if (!digits(text.substr(0, 4), year) || !digits(text.substr(5, 2), month) ||
      !digits(text.substr(8, 2), day) || !digits(text.substr(11, 2), hour) ||
      !digits(text.substr(14, 2), minute) || !digits(text.substr(17, 2), second) ||
      (milliseconds && !digits(text.substr(20, 3), milli)))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return false;
  static constexpr int MONTH_DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > MONTH_DAYS[month - 1] || (month == 2 && day == 29 && !leap))
    return false;
  ms = daysFromCivil(year, month, day) * MS_PER_DAY +
       ((hour * 60 + minute) * 60 + second) * MS_PER_SECOND + milli;
  return true;
}

bool parseClockStart(std::string_view text, int64_t& ms) {
  if (text.size() == 10)
    return parseUtcTime(std::string(text) + "T00:00:00Z", ms);
  return parseUtcTime(text, ms);
}

std::string formatUtcTime(int64_t ms) {
  return format("%04lld-%02d-%02dT%02d:%02d:%02d.%03dZ", civilTimeOf(ms));
}

std::string formatUtcMinute(int64_t ms) {
  return format("%04lld-%02d-%02d %02d:%02d", civilTimeOf(ms));
}

std::string formatUtcDate(int64_t ms) {
  return format("%04lld-%02d-%02d", civilTimeOf(ms));
}

int64_t utcDayStart(int64_t ms) {
  return floorDiv(ms, MS_PER_DAY) * MS_PER_DAY;
}

int utcDaysBetween(int64_t earlier_ms, int64_t later_ms) {
  // Counts midnights passed, not elapsed time: 23:59 to 00:01 the next day is 1.
  return static_cast<int>(floorDiv(later_ms, MS_PER_DAY) - floorDiv(earlier_ms, MS_PER_DAY));
}

int64_t learnerDayStart(int64_t ms, int startHour) {
  // The local date of the moment `startHour` hours earlier is the learner's
  // date; its start is that date at startHour o'clock, local time.
  const int64_t seconds = floorDiv(ms, MS_PER_SECOND);
  std::tm date = localTime(seconds - startHour * 3600);
  date.tm_hour = startHour;
  date.tm_min = 0;
  date.tm_sec = 0;
  // Lets mktime find out whether daylight saving holds at the new hour, which may differ from the
  // shifted moment's.
  date.tm_isdst = -1;
  const std::time_t start = std::mktime(&date);
  if (start == static_cast<std::time_t>(-1))
    return utcDayStart(ms) + startHour * MS_PER_HOUR;
  // A clock turned forward across the hour: the day began when it did.
  const int64_t start_ms = static_cast<int64_t>(start) * MS_PER_SECOND;
  return start_ms <= ms ? start_ms : ms;
}

int64_t dayNumber(int64_t ms, const DayRule& rule) {
  // Without local time startHour still moves the boundary, in UTC: with 4, 03:00 belongs to the
  // day before.
  if (!rule.local)
    return floorDiv(ms - rule.startHour * MS_PER_HOUR, MS_PER_DAY);
  const std::tm date = localTime(floorDiv(ms, MS_PER_SECOND) - rule.startHour * 3600);
  return daysFromCivil(date.tm_year + 1900, date.tm_mon + 1, date.tm_mday);
}

int64_t dayStart(int64_t ms, const DayRule& rule) {
  if (!rule.local)
    return floorDiv(ms - rule.startHour * MS_PER_HOUR, MS_PER_DAY) * MS_PER_DAY +
           rule.startHour * MS_PER_HOUR;
  return learnerDayStart(ms, rule.startHour);
}

// The inner call goes back to this day's start first, since 26 hours from a late ms could skip a
// whole day; the outer one goes back from inside the next day to its beginning.
int64_t nextDayStart(int64_t ms, const DayRule& rule) {
  // A local day is 23 to 25 hours long; 26 hours on is within the next.
  return dayStart(dayStart(ms, rule) + 26 * MS_PER_HOUR, rule);
}

std::string formatLocalMinute(int64_t ms) {
  const std::tm local = localTime(floorDiv(ms, MS_PER_SECOND));
  CivilTime c;
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  return format("%04lld-%02d-%02d %02d:%02d", c);
}

}  // namespace platform
