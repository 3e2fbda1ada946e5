/*
 * Tells the UTC time from the first source that applies: a start set here, then a start in the
 * machine's options, then the system clock. The two fixed starts advance with now_ms, so they
 * follow virtual time. Time stamps are read by position and become a count of days plus the time
 * of day.
 */
#include "platform/wall_clock.h"

#include <chrono>
#include <optional>

#include "platform/internal/machine_core.h"
#include "platform/timer.h"

namespace platform {

namespace {

std::optional<int64_t> clockStart;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int m, int d) {
  // Years run from March here, so the leap day comes last; January 1970 counts as part of 1969.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 1970-01-01 falls in era 4 on day 135080 of it: 584388 + 135080 - 719468 = 0.
  return era * 146097 + doe - 719468;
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

}  // namespace

int64_t utcNow_ms() {
  if (clockStart)
    return *clockStart + static_cast<int64_t>(now_ms());
  if (const Machine* m = currentMachine(); m && m->options.reviewClockGiven)
    return m->options.reviewClockStart_ms + static_cast<int64_t>(now_ms());
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void setUtcClockStart(int64_t start_ms) {
  clockStart = start_ms;
}

bool parseUtcTime(std::string_view text, int64_t& ms) {
  // The length is tested first because the fixed positions after it rely on it; ms is written only
  // on success.
  if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':' || text[19] != '.' || text[23] != 'Z')
    return false;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
  if (!digits(text.substr(0, 4), year) || !digits(text.substr(5, 2), month) ||
      !digits(text.substr(8, 2), day) || !digits(text.substr(11, 2), hour) ||
      !digits(text.substr(14, 2), minute) || !digits(text.substr(17, 2), second) ||
      !digits(text.substr(20, 3), milli))
    return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 59)
    return false;
  // February has 29 here whatever the year; the leap test below refuses the 29th in other years.
  static constexpr int MONTH_DAYS[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > MONTH_DAYS[month - 1] || (month == 2 && day == 29 && !leap))
    return false;
  const int64_t days = daysFromCivil(year, month, day);
  ms = days * 86'400'000LL + ((hour * 60 + minute) * 60 + second) * 1000LL + milli;
  return true;
}

// Fills both short forms up to the 24 characters that parseUtcTime demands (10 + 14, or 20 + 4);
// any other text goes on as it is.
bool parseClockStart(std::string text, int64_t& ms) {
  if (text.size() == 10)
    text += "T00:00:00.000Z";
  else if (text.size() == 20 && text.back() == 'Z')
    text.insert(19, ".000");
  return parseUtcTime(text, ms);
}

}  // namespace platform
