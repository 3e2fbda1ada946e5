// The review's plan: every card's memory replayed from the log's answers, and
// the questions of a review test worked out of them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/review_log.h"
#include "common/review_schedule.h"

namespace common {

// One answer replayed onto its card. An answer whose time is earlier than the
// card's answer before it (a clock set back) counts as given at that time.
CardMemory replayAnswer(const CardMemory& card, const ReviewEntry& answer,
                        const Scheduler& scheduler);

using CardMemories = std::unordered_map<std::string, CardMemory>;

// Answers tallied by the quarter hour (UTC) they were given in, from a time
// on: what the statistics count by day, whatever hour a day begins at and in
// whatever time zone (every zone's offset is whole quarter hours).
constexpr int64_t QUARTER_HOUR_MS = 15 * 60'000;
struct AnswerTally {
  int answers = 0;
  int inReview = 0;  // of a card in review before the answer
  int passed = 0;    // of those, not Again
  bool operator==(const AnswerTally&) const = default;
};
struct RecentAnswers {
  int64_t from_ms = INT64_MIN;             // answers before it are not tallied: a quarter's start
  std::map<int64_t, AnswerTally> quarter;  // by time_ms / QUARTER_HOUR_MS

  // An answer of `grade` to a card that was `before`.
  void add(int64_t time_ms, const CardMemory& before, Grade grade);
  void add(const RecentAnswers& other);  // the later of the two from_ms kept
  // From the quarter of `from_ms` on (never from earlier than now): the
  // tallies before it dropped.
  void keepFrom(int64_t from_ms);
};

// Every card's memory after the log's answers, in the order orderEntries gives;
// with `recent`, its answers from recent->from_ms on tallied into it too.
CardMemories replayLog(const std::vector<ReviewEntry>& sortedEntries, const Scheduler& scheduler,
                       RecentAnswers* recent = nullptr);

// The questions of a review test: the indexes (0-based) into `cards` (the
// lesson's keys in lesson order) of the cards that are due, the least likely
// to be recalled first, then of new cards in lesson order, at most `newLeft`.
// When nothing is asked, nextDue_ms is when the next card falls due (0: never).
struct ReviewPlan {
  std::vector<int> order;
  int64_t nextDue_ms = 0;
  int leeches = 0;  // cards left out as leeches
};
struct PlanRules {
  int newLeft = 0;            // new cards still allowed today
  int newPerDay = 1;          // 0: new cards never come, so they are no next time
  platform::DayRule day;      // when a day begins: "due today", tomorrow's allowance
  int leechLapses = 0;        // a card forgotten this often is a leech, left out (0: never)
  bool leechesAsked = false;  // the leeches put back into the queue
};
ReviewPlan planReviews(const std::vector<std::string>& cards, const CardMemories& memory,
                       const Scheduler& scheduler, int64_t now_ms, const PlanRules& rules);
// The same by UTC days, without leeches.
ReviewPlan planReviews(const std::vector<std::string>& cards, const CardMemories& memory,
                       const Scheduler& scheduler, int64_t now_ms, int newLeft, int newPerDay = 1);

// Due at `now_ms`: a learning step when its minute has come, a review on the
// whole day (by the rule) that it falls on.
bool isDueOn(const CardMemory& card, int64_t now_ms, const platform::DayRule& day);
bool isLeech(const CardMemory& card, const PlanRules& rules);

// How many cards had their first answer on the day (by the rule) of `now_ms`.
int cardsBegunOn(const std::vector<ReviewEntry>& sortedEntries, int64_t now_ms,
                 const platform::DayRule& day = {});

}  // namespace common
