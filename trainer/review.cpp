#include "trainer/review.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/entry_fields.h"
#include "common/review_plan.h"
#include "common/review_statistics.h"
#include "common/review_statistics_screen.h"
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"
#include "platform/timer.h"
#include "platform/wall_clock.h"
#include "trainer/tibren_options.h"
#include "trainer/tibren_state.h"

namespace trainer {

namespace {

constexpr int END_SCREEN_MS = 2000;

// The card keys of the loaded lesson in lesson order, asked this way.
std::vector<std::string> lessonCards(const TibrenState& state, char given, char select) {
  std::vector<std::string> keys;
  for (int k = 1; k <= state.screenCount; ++k)
    keys.push_back(common::cardKey(state.lessonTable[k], given, select));
  return keys;
}

common::Scheduler schedulerOf(const ReviewOptions& o) {
  common::ScheduleParameters parameters = common::defaultScheduleParameters();
  parameters.desiredRetention = o.retention;
  return common::Scheduler(parameters);
}

}  // namespace

TestKinds testKindsOf(const TibrenState& state) {
  return testKinds(state.session.settings, tibrenOptions());
}

std::string currentLogName(const TibrenState& state) {
  return common::reviewLogName(platform::resolveFileName(state.session.settings.lessonFile.str()));
}

common::LogReading readCurrentLog(const TibrenState& state, int64_t now_ms) {
  common::LogReading reading;
  const std::string name = currentLogName(state);
  for (const std::string& file : platform::filesBeside(name, common::isReviewLogCopy)) {
    std::string text;
    if (platform::readTextFile(file, text) == platform::IO_OK)
      common::readReviewLog(text, now_ms, reading);
  }
  common::orderEntries(reading);
  return reading;
}

int planReview(TibrenState& state, int64_t now_ms, int64_t& nextDue_ms) {
  const TestKinds kinds = testKindsOf(state);
  const ReviewOptions& options = state.review;
  const common::LogReading reading = readCurrentLog(state, now_ms);
  const common::Scheduler scheduler = schedulerOf(options);
  const int newLeft =
      std::max(0, options.newPerDay - common::cardsBegunOn(reading.entries, now_ms));
  const common::ReviewPlan plan = common::planReviews(
      lessonCards(state, kinds.given, kinds.card), common::replayLog(reading.entries, scheduler),
      scheduler, now_ms, newLeft, options.newPerDay);
  int n = 0;
  for (int index : plan.order) state.questionOrder[++n] = static_cast<int16_t>(index + 1);
  nextDue_ms = plan.nextDue_ms;
  return n;
}

common::Grade gradeOf(int choice, int64_t answer_ms) {
  if (choice != 1)
    return common::Grade::again;
  return answer_ms > SLOW_ANSWER_MS ? common::Grade::hard : common::Grade::good;
}

bool writeWaitingAnswers(TibrenState& state, AnswerQueue& answers) {
  if (answers.waiting.empty())
    return true;
  const platform::IoResult written = platform::appendTextLines(
      currentLogName(state), answers.waiting, common::REVIEW_LOG_HEADER,
      answers.lockMissed ? platform::LockWaiting::none : platform::LockWaiting::full);
  if (written == platform::IO_OK) {
    answers.waiting.clear();
    return true;
  }
  if (written == platform::IO_ACCESS_DENIED)
    answers.lockMissed = true;
  return false;
}

bool logAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds, int choice,
               int64_t answer_ms) {
  common::ReviewEntry e;
  e.id = platform::uniqueLineId();
  e.time_ms = platform::utcNow_ms();
  e.lesson = platform::resolveFileName(state.session.settings.lessonFile.str());
  e.screen = state.lessonTable[k].screenNumber;
  e.card = common::cardKey(state.lessonTable[k], kinds.given, kinds.card);
  e.given = kinds.given;
  e.select = kinds.card;
  e.grade = gradeOf(choice, answer_ms);
  e.choice = choice;
  e.answer_ms = answer_ms;
  answers.waiting += common::encodeReviewEntry(e);
  return writeWaitingAnswers(state, answers);
}

void showNothingDue(int64_t nextDue_ms) {
  platform::clearDevice();
  common::drawCornerFrame();
  platform::outTextXY(100, 100, "Nothing due for review");
  if (nextDue_ms != 0)
    platform::outTextXY(32, 120, "Next review " + common::formatUtcMinute(nextDue_ms) + " UTC");
  platform::delay_ms(END_SCREEN_MS);
}

void showReviewStatistics(TibrenState& state) {
  const TestKinds kinds = testKindsOf(state);
  const int64_t now = platform::utcNow_ms();
  const common::LogReading reading = readCurrentLog(state, now);
  const common::ReviewStatistics stats = common::reviewStatistics(
      reading.entries, schedulerOf(state.review), now, lessonCards(state, kinds.given, kinds.card));

  common::drawReviewStatistics(stats, state.review.retention);
  platform::outTextXY(56, 190, "Press any key for the menu");
  common::pressAnyKey();
  platform::setLineThickness(state.session.settings.lineWidth == 'N' ? 1 : 3);
}

}  // namespace trainer
