#include "trainer/review.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include "common/entry_fields.h"
#include "common/review_statistics_screen.h"
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/program_options.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"
#include "platform/timer.h"
#include "platform/wall_clock.h"
#include "trainer/tibren_state.h"

namespace trainer {

namespace {

ReviewOptions options;
bool optionsSet = false;  // by a test

constexpr int END_SCREEN_MS = 2000;

// The card keys of the loaded lesson in lesson order, asked this way.
std::vector<std::string> lessonCards(const TibrenState& state, char given, char select) {
  std::vector<std::string> keys;
  for (int k = 1; k <= state.screenCount; ++k)
    keys.push_back(common::cardKey(state.lessonTable[k], given, select));
  return keys;
}

// The kinds the test asks in (as runTest settles them).
void testKinds(const TibrenState& state, char& given, char& select) {
  const common::SettingsRecord& s = state.session.settings;
  // The tone drill's answers are cards of their own: select kind T.
  if (platform::programChoices().tones) {
    given = s.givenKind == 'E' ? 'E' : 'C';
    select = 'T';
    return;
  }
  const auto known = [](char kind) { return kind == 'C' || kind == 'R' || kind == 'E'; };
  const bool offered = known(s.givenKind) && known(s.selectKind) && s.givenKind != s.selectKind;
  given = offered ? s.givenKind : 'C';
  select = offered ? s.selectKind : 'E';
}

common::Scheduler schedulerOf(const ReviewOptions& o) {
  common::ScheduleParameters parameters = common::defaultScheduleParameters();
  parameters.desiredRetention = o.retention;
  return common::Scheduler(parameters);
}

}  // namespace

void setReviewOptions(const ReviewOptions& o) {
  options = o;
  optionsSet = true;
}

const ReviewOptions& reviewOptions() {
  if (!optionsSet) {
    const platform::ProgramChoices choices = platform::programChoices();
    options = {choices.review, choices.newPerDay, choices.retention};
  }
  return options;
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
  common::sortEntries(reading);
  return reading;
}

int planReview(TibrenState& state, int64_t now_ms, int64_t& nextDue_ms) {
  char given = 'C', select = 'E';
  testKinds(state, given, select);
  const common::LogReading reading = readCurrentLog(state, now_ms);
  const common::Scheduler scheduler = schedulerOf(options);
  const int newLeft =
      std::max(0, options.newPerDay - common::cardsBegunOn(reading.entries, now_ms));
  const common::ReviewPlan plan = common::planReviews(
      lessonCards(state, given, select), common::replayLog(reading.entries, scheduler), scheduler,
      now_ms, newLeft, options.newPerDay);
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

bool logAnswer(TibrenState& state, int k, char given, char select, int choice, int64_t answer_ms) {
  common::ReviewEntry e;
  e.id = platform::uniqueLineId();
  e.time_ms = platform::utcNow_ms();
  e.lesson = platform::resolveFileName(state.session.settings.lessonFile.str());
  e.screen = state.lessonTable[k].screenNumber;
  e.card = common::cardKey(state.lessonTable[k], given, select);
  e.given = given;
  e.select = select;
  e.grade = gradeOf(choice, answer_ms);
  e.choice = choice;
  e.answer_ms = answer_ms;
  return platform::appendTextLines(currentLogName(state), common::encodeReviewEntry(e),
                                   common::REVIEW_LOG_HEADER) == platform::IO_OK;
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
  char given = 'C', select = 'E';
  testKinds(state, given, select);
  const int64_t now = platform::utcNow_ms();
  const common::LogReading reading = readCurrentLog(state, now);
  const common::ReviewStatistics stats = common::reviewStatistics(
      reading.entries, schedulerOf(options), now, lessonCards(state, given, select));

  common::drawReviewStatistics(stats, options.retention);
  platform::outTextXY(56, 190, "Press any key for the menu");
  common::pressAnyKey();
  platform::setLineThickness(state.session.settings.lineWidth == 'N' ? 1 : 3);
}

}  // namespace trainer
