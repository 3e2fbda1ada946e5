// The scheduler against the reference scheduler: answer histories scheduled
// by it, replayed here; stability and difficulty within 1e-6 relative, every
// state, interval and due time the same. A small table of such histories lives
// beside this test; 10,000 more are made afresh when node and the reference
// package are in the cache (./dev test fetches it).
#include "common/review_schedule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

using common::CardMemory;
using common::Grade;

// Replays recorded answer histories through common::Scheduler and holds each resulting card
// against the values recorded with it, then checks step parsing and the UTC day rules by
// hand-picked cases. Text from a stored file or from a node script's output goes through replay(),
// which gathers counts and worst errors into a Comparison, and expectAgreement() turns that into
// test failures. The script's text comes from referenceHistories(), whose empty result makes the
// calling test skip. Scheduler and card live inside one replay() call, so the tests share no
// state.
struct Comparison {
  int histories = 0;
  int answers = 0;
  int mismatches = 0;
  double worstStability = 0;
  double worstDifficulty = 0;
  std::string firstMismatch;
};

// The floor on the divisor keeps a reference value of 0 from dividing by zero: 0 against 0 gives
// 0, while anything of ordinary size against 0 gives a huge error and so a mismatch.
double relative(double ours, double theirs) {
  return std::fabs(ours - theirs) / std::max(std::fabs(theirs), 1e-300);
}

// Replays the histories of `in` (the reference script's format) and compares.
Comparison replay(std::istream& in) {
  Comparison result;
  // Stays null until the first H line, which is how an answer line ahead of any header is noticed
  // below.
  std::unique_ptr<common::Scheduler> scheduler;
  CardMemory card;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty())
      continue;
    std::istringstream fields(line);
    // An H line opens a history and sets its parameters; the lines after it are that history's
    // answers, in order.
    if (line[0] == 'H') {
      std::string tag;
      int number = 0;
      double retention = 0;
      std::string learning, relearning;
      fields >> tag >> number >> retention >> learning >> relearning;
      common::ScheduleParameters parameters = common::defaultScheduleParameters();
      parameters.desiredRetention = retention;
      // A header that ends after the retention keeps the default steps. If learning steps are
      // given, the relearning steps must follow, since parseSteps refuses an empty string.
      if (!learning.empty() && (!common::parseSteps(learning, parameters.learningSteps_min) ||
                                !common::parseSteps(relearning, parameters.relearningSteps_min))) {
        ADD_FAILURE() << "unreadable steps: " << line;
        return result;
      }
      scheduler = std::make_unique<common::Scheduler>(parameters);
      // Each history starts from a new card; without this the last card of the previous history
      // would leak into the first answer.
      card = CardMemory{};
      ++result.histories;
      continue;
    }
    int64_t now = 0, due = 0;
    int grade = 0, state = 0, days = 0, step = 0, lapses = 0;
    double stability = 0, difficulty = 0;
    fields >> now >> grade >> state >> stability >> difficulty >> days >> due >> step >> lapses;
    // A missing or non-numeric field leaves the stream failed, so a damaged line ends the replay
    // instead of being compared as zeros.
    if (!fields || !scheduler) {
      ADD_FAILURE() << "unreadable line: " << line;
      return result;
    }
    card = scheduler->review(card, now, static_cast<Grade>(grade));
    ++result.answers;
    const double ds = relative(card.stability, stability);
    const double dd = relative(card.difficulty, difficulty);
    result.worstStability = std::max(result.worstStability, ds);
    result.worstDifficulty = std::max(result.worstDifficulty, dd);
    // Only the two floating-point values get a tolerance; the whole numbers must match exactly,
    // the due time to the millisecond. A NaN would not show in the worst values, because std::max
    // keeps its first argument then, but it fails the <= here and counts as a mismatch.
    const bool same = ds <= 1e-6 && dd <= 1e-6 && static_cast<int>(card.state) == state &&
                      card.scheduledDays == days && card.due_ms == due &&
                      card.learningStep == step && card.lapses == lapses;
    if (!same) {
      if (result.mismatches == 0) {
        std::ostringstream text;
        text << "history " << result.histories << ", answer at " << now << " grade " << grade
             << ": ours state " << static_cast<int>(card.state) << " S " << card.stability << " D "
             << card.difficulty << " days " << card.scheduledDays << " due " << card.due_ms
             << "; reference: " << line;
        result.firstMismatch = text.str();
      }
      ++result.mismatches;
      // Carry on from the reference's card so that one fault is counted once.
      card.state = static_cast<common::CardState>(state);
      card.stability = stability;
      card.difficulty = difficulty;
      card.scheduledDays = days;
      card.due_ms = due;
      card.learningStep = step;
      card.lapses = lapses;
    }
  }
  return result;
}

// The exact history count and the demand for more answers than histories keep empty or cut-off
// input from passing as zero mismatches.
void expectAgreement(const Comparison& c, int histories) {
  EXPECT_EQ(c.histories, histories);
  EXPECT_GT(c.answers, c.histories);
  EXPECT_EQ(c.mismatches, 0) << c.firstMismatch;
  EXPECT_LE(c.worstStability, 1e-6);
  EXPECT_LE(c.worstDifficulty, 1e-6);
}

TEST(ReviewSchedule, AgreesWithTheReferenceOnTheStoredHistories) {
  std::ifstream in(std::string(TEST_SOURCE_DIR) + "/review_schedule_reference.txt");
  ASSERT_TRUE(in) << "the stored histories are missing";
  expectAgreement(replay(in), 64);
}

// Where the reference package was unpacked: FLASHCARDS_TS_FSRS, else the cache.
std::filesystem::path referencePackage() {
  // A variable that is set but empty counts as unset, here and for the two below.
  if (const char* given = std::getenv("FLASHCARDS_TS_FSRS"); given && *given)
    return given;
  // With neither XDG_CACHE_HOME nor HOME this stays empty, and the result is a path relative to
  // the working directory.
  std::filesystem::path cache;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
    cache = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home)
    cache = std::filesystem::path(home) / ".cache";
  return cache / "flashcards" / "ts-fsrs";
}

// The reference script's histories: COUNT of them from SEED, with these
// steps unless empty; skipped without node and the package.
std::string referenceHistories(int count, int seed, const std::string& steps) {
  const std::filesystem::path package = referencePackage();
  // The file is looked for first, so node is not started when the package is absent.
  if (!std::filesystem::exists(package / "dist" / "index.cjs") ||
      std::system("node --version >/dev/null 2>&1") != 0)
    return {};
  // The steps go in unquoted so that the shell splits them: "30m none" arrives as two arguments,
  // and an empty string as no argument at all.
  const std::string command = "node '" + std::string(TEST_SOURCE_DIR) +
                              "/review_schedule_reference.cjs' '" + package.string() + "' " +
                              std::to_string(count) + " " + std::to_string(seed) + " " + steps;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe)
    return {};
  std::string output;
  char buffer[65536];
  size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << "the reference script failed";
  return output;
}

TEST(ReviewSchedule, AgreesWithTheReferenceOnTenThousandRandomHistories) {
  const std::string output = referenceHistories(10000, 20261220, "");
  if (output.empty())
    GTEST_SKIP() << "node or the reference package (" << referencePackage()
                 << ") is missing; ./dev data fetches it";
  std::istringstream in(output);
  const Comparison c = replay(in);
  // These expectations don't end the test, so the figures below are printed after a mismatch too.
  expectAgreement(c, 10000);
  std::printf(
      "REFERENCE histories=%d answers=%d worst_stability=%.3g worst_difficulty=%.3g "
      "mismatches=%d\n",
      c.histories, c.answers, c.worstStability, c.worstDifficulty, c.mismatches);
}

// The learning and relearning steps as options (--learning-steps,
// --relearning-steps): other steps, one step, none.
TEST(ReviewSchedule, AgreesWithTheReferenceWithOtherSteps) {
  // Each string is the learning steps, a space, then the relearning steps: the first gives 2, 15
  // and 60 minutes, then 5 and 30.
  for (const char* steps : {"2m,15m,1h 5m,30m", "30m none", "none 10m"}) {
    SCOPED_TRACE(steps);
    const std::string output = referenceHistories(2000, 20270103, steps);
    if (output.empty())
      GTEST_SKIP() << "node or the reference package is missing; ./dev data fetches it";
    std::istringstream in(output);
    expectAgreement(replay(in), 2000);
  }
}

TEST(ReviewSchedule, StepsAreReadAsTheOptionsGiveThem) {
  std::vector<int> minutes;
  EXPECT_TRUE(common::parseSteps("1m,10m", minutes));
  EXPECT_EQ(minutes, (std::vector<int>{1, 10}));
  // The same vector is passed again to show that a call replaces its contents, and that steps keep
  // their written order: 120 before 90.
  EXPECT_TRUE(common::parseSteps("2h,90m", minutes));
  EXPECT_EQ(minutes, (std::vector<int>{120, 90}));
  EXPECT_TRUE(common::parseSteps("none", minutes));
  EXPECT_TRUE(minutes.empty());
  // A step needs a number and a unit, must be above zero and must stay below one day: 24h and
  // 1440m are both exactly a day and are refused.
  for (const char* bad : {"", "10", "1m,", ",1m", "0m", "24h", "1440m", "1d", "1m,x", "m"})
    EXPECT_FALSE(common::parseSteps(bad, minutes)) << bad;
}

TEST(ReviewSchedule, DaysAreUtcCalendarDaysAndReviewsAreDueAllDay) {
  const int64_t day = common::MS_PER_DAY;
  const int64_t base = 20000 * day;  // a midnight, UTC
  // Midnights crossed are counted, not elapsed time: one millisecond over midnight is 1 day, while
  // a day less one millisecond inside the same date is 0.
  EXPECT_EQ(common::utcDaysBetween(base + day - 1, base + day), 1);
  EXPECT_EQ(common::utcDaysBetween(base, base + day - 1), 0);
  // Times before 1970 need rounding down: -1 belongs to day -1, whereas plain integer division
  // would put it in day 0 and give 0.
  EXPECT_EQ(common::utcDaysBetween(-1, 0), 1);
  CardMemory card;
  card.state = common::CardState::review;
  card.scheduledDays = 3;
  // Due at 15:00 on the third day, yet the card counts as due from that day's midnight.
  card.due_ms = base + 3 * day + 15 * 3600 * 1000;
  EXPECT_FALSE(common::isDue(card, base + 3 * day - 1));
  EXPECT_TRUE(common::isDue(card, base + 3 * day));  // that morning already
  // A learning card waits for its exact time instead: still on the same date, it is not due after
  // 9 minutes but is at 10.
  card.state = common::CardState::learning;
  card.scheduledDays = 0;
  card.due_ms = base + 10 * 60000;
  EXPECT_FALSE(common::isDue(card, base + 9 * 60000));
  EXPECT_TRUE(common::isDue(card, base + 10 * 60000));
  EXPECT_TRUE(common::isDue(CardMemory{}, base));
}

}  // namespace
