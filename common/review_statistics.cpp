#include "common/review_statistics.h"

#include <algorithm>

#include "common/review_plan.h"

namespace common {

ReviewStatistics reviewStatistics(const std::vector<ReviewEntry>& sortedEntries,
                                  const Scheduler& scheduler, int64_t now_ms,
                                  const std::vector<std::string>& cards) {
  ReviewStatistics stats;
  stats.today_ms = utcDayStart(now_ms);
  stats.answersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewAnswersPerDay.assign(STATISTICS_DAYS, 0);
  stats.reviewPassedPerDay.assign(STATISTICS_DAYS, 0);
  stats.duePerDay.assign(DUE_DAYS, 0);
  const int64_t firstDay = stats.today_ms - (STATISTICS_DAYS - 1) * MS_PER_DAY;

  CardMemories memory;
  for (const ReviewEntry& e : sortedEntries) {
    CardMemory& card = memory[e.card];
    if (e.time_ms >= firstDay && e.time_ms < stats.today_ms + MS_PER_DAY) {
      const size_t day = static_cast<size_t>((utcDayStart(e.time_ms) - firstDay) / MS_PER_DAY);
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

  auto count = [&](const CardMemory& card) {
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
    const int64_t day = std::max(utcDayStart(card.due_ms), stats.today_ms);
    const int64_t index = (day - stats.today_ms) / MS_PER_DAY;
    if (index < DUE_DAYS)
      ++stats.duePerDay[static_cast<size_t>(index)];
  };
  if (cards.empty()) {
    for (const auto& [key, card] : memory) count(card);
  } else {
    for (const std::string& key : cards) {
      const auto found = memory.find(key);
      count(found == memory.end() ? CardMemory{} : found->second);
    }
  }
  return stats;
}

}  // namespace common
