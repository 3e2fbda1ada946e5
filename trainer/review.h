// TIBREN with --review: the test asks the cards of the daily course (every
// lesson file of the loaded lesson's romanization in its folder) that are due,
// most overdue first, then new ones in course order up to one daily limit, and
// every answer goes into the review log beside its own lesson file. Without
// --review none of this runs and no file is written.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "common/review_plan.h"
#include "trainer/test_kinds.h"

namespace trainer {

struct TibrenState;

// The most cards one review test asks (the rest come in the next test): as
// many as the test's tables hold.
constexpr int SESSION_CARDS = 69;

// The course of the loaded lesson: the lesson files' names, with their folder,
// in course order (with --one-lesson, the loaded lesson alone).
std::vector<std::string> courseLessons(const TibrenState& state);

// What the log of `lessonFile` and its sync copies hold; of the loaded lesson.
common::LogReading readLessonLog(const std::string& lessonFile, int64_t now_ms);
common::LogReading readCurrentLog(const TibrenState& state, int64_t now_ms);

// The questions of a review test: the due cards of the course by their chance
// of recall, lowest first, then new cards in course order up to what is left
// of the day's limit, at most SESSION_CARDS. The session's screens stand in
// lessonTable[1..n] (the loaded lesson's tables are kept aside until
// endReviewSession) in the order asked, questionOrder[i] = i. Returns n; when
// n is 0, nextDue_ms is when the next card falls due (0 when none ever will).
int planReview(TibrenState& state, int64_t now_ms, int64_t& nextDue_ms);
// Gives the loaded lesson's tables back after a review test.
void endReviewSession(TibrenState& state);

// The kinds of this run's test, as the quiz asks them and the log keeps them.
TestKinds testKindsOf(const TibrenState& state);

// The answers of one test on their way to the logs. Each answer is written
// with those before it that could not be written yet, in their order. Once a
// wait for a log's lock has failed (another program holding it, perhaps for
// ever), the next answers try the lock once without waiting, so that no
// answer waits again; none of this goes on after the test.
struct AnswerQueue {
  std::map<std::string, std::string> waiting;  // by log: its lines not yet written, in order
  bool lockMissed = false;                     // a wait for the lock failed: no more waits
  bool told = false;                           // the learner was told that answers wait
  uint64_t lastId = 0;                         // the id of the last answer added
};

// Adds one answer to its lesson's log and writes every answer that waits,
// flushed; its id in answers.lastId. True when nothing waits any more.
bool logAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds, int choice,
               int64_t answer_ms);
// The same with a grade of the caller's (writing practice grades its own).
bool logGradedAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds,
                     common::Grade grade, int choice, int64_t answer_ms);
// Takes the answer `id` to slot k back: an undo line in its lesson's log, on
// its way as an answer's. True when nothing waits.
bool logUndo(TibrenState& state, AnswerQueue& answers, int k, uint64_t id);
// The test's last try at what waits (without a wait when one failed before).
// True when nothing waits.
bool writeWaitingAnswers(AnswerQueue& answers);

// Grades from what the learner did: a wrong answer Again; a right one Good, or
// Hard when it took longer than SLOW_ANSWER_MS.
constexpr int64_t SLOW_ANSWER_MS = 15000;
common::Grade gradeOf(int choice, int64_t answer_ms);

// The end of a review test with nothing to ask: the message and the next time.
void showNothingDue(int64_t nextDue_ms);

// Main-menu command R: the statistics screen of the course, until a key.
void showReviewStatistics(TibrenState& state);

}  // namespace trainer
