// The review's statistics, for the statistics screen and `cardtool stats`.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/review_log.h"
#include "common/review_schedule.h"

namespace common {

// Figures for the statistics screen and `cardtool stats`.
struct ReviewStatistics {
  int64_t today_ms = 0;                  // 00:00 UTC of the day of `now`
  std::vector<int> answersPerDay;        // the last 30 days, oldest first, today last
  std::vector<int> reviewAnswersPerDay;  // answers to cards in review, same days
  std::vector<int> reviewPassedPerDay;   // of those, not Again
  std::vector<int> duePerDay;            // today (with the overdue) and the next 13 days
  int fresh = 0, learning = 0, review = 0, relearning = 0;
  int answers = 0;
};
constexpr int STATISTICS_DAYS = 30;
constexpr int DUE_DAYS = 14;

// `cards`: the keys of the cards in play (the lesson's, or every key of the
// log when empty); those without answers count as new.
ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards = {});

}  // namespace common
