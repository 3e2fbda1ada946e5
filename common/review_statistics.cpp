#include "common/review_statistics.h"

#include <algorithm>

#include "common/review_plan.h"

namespace common {

ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards,
                                  const StatisticsRules& rules) {
  ReviewStatistics stats;
  stats.today_ms = dayStart(now_ms, rules.day);
  stats.todayNumber = dayNumber(now_ms, rules.day);
  stats.answersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewAnswersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewPassedPerDay.assign(STATISTICS_DAYS, 0);
  stats.duePerDay.assign(DUE_DAYS, 0);
  const int64_t firstDay = stats.todayNumber - (STATISTICS_DAYS - 1);

  CardMemories memory;
  for (const ReviewEntry& e : sortedEntries) {
    CardMemory& card = memory[e.card];
    const int64_t number = dayNumber(e.time_ms, rules.day);
    if (number >= firstDay && number <= stats.todayNumber) {
      const size_t day = static_cast<size_t>(number - firstDay);
      ++stats.answersPerDay[day];
      if (card.state == CardState::review) {
        ++stats.reviewAnswersPerDay[day];
        if (e.grade != Grade::again)
          ++stats.reviewPassedPerDay[day];
      }
    }
    card = replayAnswer(card, e, scheduler);
    ++stats.answers;
  }

  auto count = [&](const std::string& key, const CardMemory& card) {
    if (rules.leechLapses > 0 && card.lapses >= rules.leechLapses)
      stats.leeches.push_back(key);
    switch (card.state) {
      case CardState::fresh:
        ++stats.fresh;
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
    const int64_t index =
        std::max<int64_t>(0, dayNumber(card.due_ms, rules.day) - stats.todayNumber);
    if (index < DUE_DAYS)
      ++stats.duePerDay[static_cast<size_t>(index)];
  };
  if (cards.empty()) {
    for (const auto& [key, card] : memory) count(key, card);
  } else {
    for (const std::string& key : cards) {
      const auto found = memory.find(key);
      count(key, found == memory.end() ? CardMemory{} : found->second);
    }
  }
  std::sort(stats.leeches.begin(), stats.leeches.end());
  return stats;
}

}  // namespace common
