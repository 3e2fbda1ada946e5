#include "trainer/review.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "common/conflict_copies.h"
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

bool isCopyOfLog(std::string_view log, std::string_view file) {
  return common::isConflictCopyOf(log, file);
}

// The answers of a sync tool's conflict copies of the log that the log itself
// lacks, line by line as the copies have them. They go into the log with the
// next answers (added, nothing rewritten): the tool names its copies to the
// second and renames a newer copy over one of the same name, so a copy's
// answers are safe only once the log has them too.
std::string linesOnlyInCopies(const std::string& log) {
  const std::vector<std::string> copies = platform::filesBeside(log, isCopyOfLog);
  if (copies.empty())
    return {};
  std::string own;
  if (platform::readTextFile(log, own) != platform::IO_OK)
    return {};
  const auto linesOf = [](const std::string& text, auto&& each) {
    for (size_t from = 0; from < text.size();) {
      const size_t end = text.find('\n', from);
      if (end == std::string::npos)
        break;  // a torn last line is nobody's answer
      each(std::string_view(text).substr(from, end - from));
      from = end + 1;
    }
  };
  std::unordered_set<std::string_view> known;
  linesOf(own, [&](std::string_view line) { known.insert(line); });
  std::string missing;
  std::vector<std::string> texts(copies.size());
  for (size_t c = 0; c < copies.size(); ++c) {
    if (platform::readTextFile(copies[c], texts[c]) != platform::IO_OK)
      continue;
    linesOf(texts[c], [&](std::string_view line) {
      common::ReviewEntry entry;
      if (known.insert(line).second && common::decodeReviewEntry(line, entry))
        missing.append(line).push_back('\n');
    });
  }
  return missing;
}

bool writeWaitingAnswers(TibrenState& state, AnswerQueue& answers) {
  if (answers.waiting.empty())
    return true;
  const std::string log = currentLogName(state);
  const std::string lines = linesOnlyInCopies(log) + answers.waiting;
  const platform::IoResult written = platform::appendTextLines(
      log, lines, common::REVIEW_LOG_HEADER,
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
  return logGradedAnswer(state, answers, k, kinds, gradeOf(choice, answer_ms), choice, answer_ms);
}

bool logGradedAnswer(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds,
                     common::Grade grade, int choice, int64_t answer_ms) {
  common::ReviewEntry e;
  e.id = platform::uniqueLineId();
  e.time_ms = platform::utcNow_ms();
  e.lesson = platform::resolveFileName(state.session.settings.lessonFile.str());
  e.screen = state.lessonTable[k].screenNumber;
  e.card = common::cardKey(state.lessonTable[k], kinds.given, kinds.card);
  e.given = kinds.given;
  e.select = kinds.card;
  e.grade = grade;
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
  platform::setLineThickness(common::lineThickness(state.session.settings));
}

}  // namespace trainer
