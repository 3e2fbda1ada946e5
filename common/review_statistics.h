// The review's statistics, for the statistics screen and `cardtool stats`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/review_checkpoint.h"
#include "common/review_log.h"
#include "common/review_schedule.h"

namespace common {

// Figures for the statistics screen and `cardtool stats`.
struct ReviewStatistics {
  int64_t today_ms = 0;                  // the start of the day of `now`, by the rule
  int64_t todayNumber = 0;               // its date as days since 1970-01-01
  std::vector<int> answersPerDay;        // the last 30 days, oldest first, today last
  std::vector<int> reviewAnswersPerDay;  // answers to cards in review, same days
  std::vector<int> reviewPassedPerDay;   // of those, not Again
  std::vector<int> duePerDay;            // today (with the overdue) and the next 13 days
  int fresh = 0, learning = 0, review = 0, relearning = 0;
  int answers = 0;
  std::vector<std::string> leeches;  // the keys of the cards that are leeches
};
struct StatisticsRules {
  platform::DayRule day;  // when a day begins
  int leechLapses = 0;    // a card forgotten this often is a leech (0: never)
};
constexpr int STATISTICS_DAYS = 30;
constexpr int DUE_DAYS = 14;

// `cards`: the keys of the cards in play (the lesson's, or every key of the
// log when empty); those without answers count as new.
ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards = {},
                                  const StatisticsRules& rules = {});
// The same of a log's memory (readLogMemory's, or a course's); its recent
// answers must reach back to the first of the STATISTICS_DAYS, as they do
// when it is read at `now_ms`.
ReviewStatistics reviewStatistics(const LogMemory& memory, int64_t now_ms,
                                  const std::vector<std::string>& cards = {},
                                  const StatisticsRules& rules = {});

}  // namespace common
