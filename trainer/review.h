// TIBREN with --review: the test asks the screens that are due, most overdue
// first, then new ones up to a daily limit, and every answer goes into the
// review log beside the lesson file. Without --review none of this runs and no
// file is written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/review_plan.h"
#include "trainer/test_kinds.h"

namespace trainer {

struct TibrenState;

// The log of the lesson now loaded: its name, and what it and its sync copies hold.
std::string currentLogName(const TibrenState& state);
common::LogReading readCurrentLog(const TibrenState& state, int64_t now_ms);

// The questions of a review test into questionOrder[1..n]: the due screens by
// their chance of recall, lowest first, then new screens in lesson order up to
// what is left of the day's limit. Returns n; when n is 0, nextDue_ms is when
// the next screen falls due (0 when none ever will).
int planReview(TibrenState& state, int64_t now_ms, int64_t& nextDue_ms);

// The kinds of this run's test, as the quiz asks them and the log keeps them.
TestKinds testKindsOf(const TibrenState& state);

// The answers of one test on their way to the log. Each answer is written
// with those before it that could not be written yet, in their order. Once a
// wait for the log's lock has failed (another program holding it, perhaps for
// ever), the next answers try the lock once without waiting, so that no
// answer waits again; none of this goes on after the test.
struct AnswerQueue {
  std::string waiting;      // the log's lines not yet written, in order
  bool lockMissed = false;  // a wait for the lock failed: no more waits
  bool told = false;        // the learner was told that answers wait
};

// Adds one answer and writes every answer that waits, flushed. True when
// nothing waits any more.
bool logAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds, int choice,
               int64_t answer_ms);
// The same with a grade of the caller's (writing practice grades its own).
bool logGradedAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds,
                     common::Grade grade, int choice, int64_t answer_ms);
// The test's last try at what waits (without a wait when one failed before).
// True when nothing waits.
bool writeWaitingAnswers(TibrenState& state, AnswerQueue& answers);

// Grades from what the learner did: a wrong answer Again; a right one Good, or
// Hard when it took longer than SLOW_ANSWER_MS.
constexpr int64_t SLOW_ANSWER_MS = 15000;
common::Grade gradeOf(int choice, int64_t answer_ms);

// The end of a review test with nothing to ask: the message and the next time.
void showNothingDue(int64_t nextDue_ms);

// Main-menu command R: the statistics screen, until a key.
void showReviewStatistics(TibrenState& state);

}  // namespace trainer
