/*
 * Turns an answer log into the figures for the statistics screen. The overload taking entries
 * replays them through the scheduler into a LogMemory and hands that to the other overload, which
 * does the counting. That one sums quarter-hour tallies into the day arrays, then counts cards by
 * state and due day.
 */
#include "common/review_statistics.h"

#include <algorithm>

#include "common/review_plan.h"

namespace common {

ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards,
                                  const StatisticsRules& rules) {
  LogMemory memory;
  // Set before the replay, which is handed these tallies. The limit lies 30 days before today's
  // start, one more than the oldest day shown needs.
  memory.recent.keepFrom(dayStart(now_ms, rules.day) - STATISTICS_DAYS * MS_PER_DAY);
  memory.cards = replayLog(sortedEntries, scheduler, &memory.recent);
  memory.answers = static_cast<int64_t>(sortedEntries.size());
  return reviewStatistics(memory, now_ms, cards, rules);
}

ReviewStatistics reviewStatistics(const LogMemory& memory, int64_t now_ms,
                                  const std::vector<std::string>& cards,
                                  const StatisticsRules& rules) {
  ReviewStatistics stats;
  stats.today_ms = dayStart(now_ms, rules.day);
  stats.todayNumber = dayNumber(now_ms, rules.day);
  stats.answersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewAnswersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewPassedPerDay.assign(STATISTICS_DAYS, 0);
  stats.duePerDay.assign(DUE_DAYS, 0);
  stats.answers = static_cast<int>(memory.answers);
  // With todayNumber 20000 this is 19971: today's answers land at index 29, those of day 19970 are
  // skipped.
  const int64_t firstDay = stats.todayNumber - (STATISTICS_DAYS - 1);

  // A day begins on a quarter hour: each quarter's answers fall on one day.
  for (const auto& [quarter, tally] : memory.recent.quarter) {
    const int64_t number = dayNumber(quarter * QUARTER_HOUR_MS, rules.day);
    if (number < firstDay || number > stats.todayNumber)
      continue;
    const size_t day = static_cast<size_t>(number - firstDay);
    stats.answersPerDay[day] += tally.answers;
    stats.reviewAnswersPerDay[day] += tally.inReview;
    stats.reviewPassedPerDay[day] += tally.passed;
  }

  auto count = [&](const std::string& key, const CardMemory& card) {
    if (rules.leechLapses > 0 && card.lapses >= rules.leechLapses)
      stats.leeches.push_back(key);
    switch (card.state) {
      case CardState::fresh:
        ++stats.fresh;
        // Leaves before the due count, where a fresh card's due_ms of 0 would clamp to index 0 and
        // count as due today.
        return;
      case CardState::learning:
        ++stats.learning;
        break;
      case CardState::review:
        ++stats.review;
        break;
      case CardState::relearning:
        ++stats.relearning;
        break;
    }
    // Overdue cards give a negative difference and join today; a card due 14 or more days ahead
    // counts only in its state.
    const int64_t index =
        std::max<int64_t>(0, dayNumber(card.due_ms, rules.day) - stats.todayNumber);
    if (index < DUE_DAYS)
      ++stats.duePerDay[static_cast<size_t>(index)];
  };
  if (cards.empty()) {
    for (const auto& [key, card] : memory.cards) count(key, card);
  } else {
    for (const std::string& key : cards) {
      const auto found = memory.cards.find(key);
      // A key listed twice is counted twice.
      count(key, found == memory.cards.end() ? CardMemory{} : found->second);
    }
  }
  std::sort(stats.leeches.begin(), stats.leeches.end());
  return stats;
}

}  // namespace common
