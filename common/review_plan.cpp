/*
 * Replays an ordered list of answers into one memory per card, then picks from those memories the
 * cards to ask. replayLog folds the entries through replayAnswer and can tally them by quarter
 * hour on the way; planReviews puts the due cards first, by recall, and new ones behind them. The
 * entries must already be in replay order, since each answer builds on the memory its card's
 * previous answer left.
 */
#include "common/review_plan.h"

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "common/side_by_side.h"

namespace common {

CardMemory replayAnswer(const CardMemory& card, const ReviewEntry& answer,
                        const Scheduler& scheduler) {
  // With a last review at 10:00, an answer stamped 09:00 is taken as 10:00, so lastReview_ms
  // doesn't go back.
  return scheduler.review(card, std::max(answer.time_ms, card.lastReview_ms), answer.grade);
}

namespace {

int64_t quarterOf(int64_t time_ms) {
  // Division truncates toward zero, so a negative remainder takes one off to round down: -1 ms
  // gives quarter -1, not 0.
  return time_ms / QUARTER_HOUR_MS - (time_ms % QUARTER_HOUR_MS < 0);
}

}  // namespace

void RecentAnswers::add(int64_t time_ms, const CardMemory& before, Grade grade) {
  if (time_ms < from_ms)
    return;
  AnswerTally& tally = quarter[quarterOf(time_ms)];
  ++tally.answers;
  if (before.state == CardState::review) {
    ++tally.inReview;
    tally.passed += grade != Grade::again;
  }
}

void RecentAnswers::add(const RecentAnswers& other) {
  for (const auto& [q, tally] : other.quarter) {
    AnswerTally& sum = quarter[q];
    sum.answers += tally.answers;
    sum.inReview += tally.inReview;
    sum.passed += tally.passed;
  }
  // The sum is complete only from the later start on, as one side has tallied nothing before it.
  keepFrom(std::max(from_ms, other.from_ms));
}

void RecentAnswers::keepFrom(int64_t from) {
  if (from <= from_ms)
    return;
  // From the start of its quarter hour, so that every quarter kept is whole.
  const int64_t first = quarterOf(from);
  from_ms = first * QUARTER_HOUR_MS;
  // A from of 1,000,000 ms lies in quarter 1, so from_ms becomes 900,000 and the quarters below 1
  // go.
  quarter.erase(quarter.begin(), quarter.lower_bound(first));
}

namespace {

// The cards whose key hashes to `part` modulo `parts`.
void replayPart(const std::vector<ReviewEntry>& sortedEntries, const Scheduler& scheduler,
                size_t part, size_t parts, CardMemories& cards, RecentAnswers* recent) {
  const std::hash<std::string> hash;
  for (const ReviewEntry& e : sortedEntries) {
    // A card's key hashes to one part, which therefore sees all its answers, in order.
    if (parts > 1 && hash(e.card) % parts != part)
      continue;
    CardMemory& card = cards[e.card];
    // The tally needs the card as it was, so it comes before the replay overwrites it.
    if (recent)
      recent->add(e.time_ms, card, e.grade);
    card = replayAnswer(card, e, scheduler);
  }
}

}  // namespace

CardMemories replayLog(const std::vector<ReviewEntry>& sortedEntries, const Scheduler& scheduler,
                       RecentAnswers* recent) {
  // Cards are independent: a large log's cards are worked out side by side.
  const size_t parts = piecesFor(sortedEntries.size() * 100);
  std::vector<CardMemories> results(parts);
  std::vector<RecentAnswers> tallies(parts, recent ? *recent : RecentAnswers{});
  sideBySide(parts, [&](size_t i) {
    replayPart(sortedEntries, scheduler, i, parts, results[i], recent ? &tallies[i] : nullptr);
  });
  CardMemories cards = std::move(results[0]);
  // No key is in two parts' maps, so merge leaves no card behind.
  for (size_t i = 1; i < parts; ++i) cards.merge(results[i]);
  if (recent) {
    *recent = std::move(tallies[0]);
    for (size_t i = 1; i < parts; ++i) recent->add(tallies[i]);
  }
  return cards;
}

ReviewPlan planReviews(const std::vector<std::string>& cards, const CardMemories& memory,
                       const Scheduler& scheduler, int64_t now_ms, int newLeft, int newPerDay) {
  PlanRules rules;
  rules.newLeft = newLeft;
  rules.newPerDay = newPerDay;
  return planReviews(cards, memory, scheduler, now_ms, rules);
}

bool isDueOn(const CardMemory& card, int64_t now_ms, const platform::DayRule& day) {
  if (card.state == CardState::fresh || card.due_ms <= now_ms)
    return true;
  // A review due at 18:00 today is due from the start of the day; a learning step has
  // scheduledDays 0 and waits for its time.
  return card.scheduledDays > 0 && dayNumber(card.due_ms, day) <= dayNumber(now_ms, day);
}

bool isLeech(const CardMemory& card, const PlanRules& rules) {
  return rules.leechLapses > 0 && card.lapses >= rules.leechLapses;
}

ReviewPlan planReviews(const std::vector<std::string>& cards, const CardMemories& memory,
                       const Scheduler& scheduler, int64_t now_ms, const PlanRules& rules) {
  struct Due {
    int index;
    double recall;
  };
  std::vector<Due> due;
  std::vector<int> fresh;
  ReviewPlan plan;
  const auto later = [&](int64_t when) {
    if (plan.nextDue_ms == 0 || when < plan.nextDue_ms)
      plan.nextDue_ms = when;
  };
  bool freshWaiting = false;
  for (size_t i = 0; i < cards.size(); ++i) {
    const auto found = memory.find(cards[i]);
    if (found == memory.end()) {
      // With newLeft 2 and five unseen cards, the first two are taken and the others set
      // freshWaiting.
      if (static_cast<int>(fresh.size()) < rules.newLeft)
        fresh.push_back(static_cast<int>(i));
      else
        freshWaiting = true;
      continue;
    }
    const CardMemory& card = found->second;
    // Left out before the due check, so a leech doesn't set nextDue_ms either.
    if (isLeech(card, rules) && !rules.leechesAsked) {
      ++plan.leeches;
      continue;
    }
    if (isDueOn(card, now_ms, rules.day))
      due.push_back({static_cast<int>(i), scheduler.retrievabilityAt(card, now_ms)});
    else
      later(card.scheduledDays > 0 ? dayStart(card.due_ms, rules.day) : card.due_ms);
  }
  // New cards wait for tomorrow's allowance.
  if (freshWaiting && rules.newPerDay > 0)
    later(nextDayStart(now_ms, rules.day));
  // Stable, so cards of equal recall stay in lesson order.
  std::stable_sort(due.begin(), due.end(),
                   [](const Due& a, const Due& b) { return a.recall < b.recall; });
  for (const Due& d : due) plan.order.push_back(d.index);
  plan.order.insert(plan.order.end(), fresh.begin(), fresh.end());
  return plan;
}

int cardsBegunOn(const std::vector<ReviewEntry>& sortedEntries, int64_t now_ms,
                 const platform::DayRule& day) {
  const int64_t today = dayNumber(now_ms, day);
  std::unordered_set<std::string_view> begun;
  int count = 0;
  // The insert stands first so that an answer of any day marks its card: one first answered
  // yesterday doesn't count as begun today.
  for (const ReviewEntry& e : sortedEntries)
    if (begun.insert(e.card).second && dayNumber(e.time_ms, day) == today)
      ++count;
  return count;
}

}  // namespace common
