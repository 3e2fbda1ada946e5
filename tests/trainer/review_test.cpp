// TIBREN with --review over several simulated days: only the screens that are
// due are asked (the least likely to be recalled first), then new ones up to
// the day's limit; every answer is in the log; a day with nothing due says
// when the next review is. Without --review the test writes no file.
#include "trainer/review.h"

#include <gtest/gtest.h>
#include <sys/file.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/review_plan.h"
#include "common/review_statistics.h"
#include "platform/backend/machine.h"
#include "platform/storage/folder_lock.h"
#include "platform/timer.h"
#include "platform/wall_clock.h"
#include "tests/support/other_lock.h"
#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/review_options.h"
#include "trainer/tibren.h"
#include "trainer/tibren_options.h"

namespace {

using common::DialogState;
using platform::TraceKind;

constexpr int SCREENS = 6;
constexpr int64_t DAY = common::MS_PER_DAY;
constexpr int64_t MONDAY_9 = 20458 * DAY + 9 * 3600 * 1000;  // 2026-01-05T09:00:00Z
const char* const LOG = "FOREIA01.PIN.review.tsv";

std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A fresh folder with the lesson, its characters and the log so far, the
// sound given and English offered, the clock at `now`; with --review and
// this many new cards a day unless `newPerDay` is negative.
struct Day : trainertest::TrainerFixture {
  Day(const std::string& log, int64_t now, int newPerDay = -1) : TrainerFixture(seeded()) {
    state->review.on = newPerDay >= 0;
    state->review.newPerDay = std::max(newPerDay, 0);
    trainertest::writeLesson("FOREIA01.PIN", trainertest::numberedScreens(SCREENS));
    std::vector<int> numbers;
    for (int n = 1; n <= SCREENS; ++n) numbers.push_back(10 * n);
    trainertest::writeCharacters("SHORT.FRM", numbers);
    if (!log.empty())
      std::ofstream(LOG, std::ios::binary) << log;
    settings().givenKind = 'R';
    settings().selectKind = 'E';
    if (load() != 1)
      ADD_FAILURE() << "the lesson did not load";
    machine->clearEvents();
    platform::setUtcClockStart(now - static_cast<int64_t>(platform::now_ms()));
  }
  static platform::HeadlessOptions seeded() {
    platform::HeadlessOptions options;
    options.seed = 424242;
    return options;
  }
  int test(const std::string& keys) {
    DialogState done = DialogState::open;
    return run(keys, [&] { trainer::runTest(*state, done); });
  }
};

// `right` is the position, 1 to 4, of the right meaning; it stays 0 when none was recognised.
struct Question {
  int screen = 0;
  int right = 0;
};

// The questions asked, from the given sound at (60,60) and the offered meanings.
std::vector<Question> questionsOf(const platform::HeadlessMachine& machine) {
  // A text at (60,60) opens a question. The meanings stand at x 40, 20 apart from y 100, and the
  // right one has the number 1 after its first C: found at y 140 it gives (140 - 100) / 20 + 1 =
  // 3.
  std::vector<Question> asked;
  for (const auto& e : trainertest::eventsOf(machine, TraceKind::text)) {
    if (e.x == 60 && e.y == 60)
      asked.push_back({std::stoi(e.s.substr(5)), 0});
    else if (!asked.empty() && e.x == 40 && e.y >= 100 && e.y <= 160 && e.s[0] == 'S' &&
             std::stoi(e.s.substr(e.s.find('C') + 1)) == 1)
      asked.back().right = (e.y - 100) / 20 + 1;
  }
  return asked;
}

TEST(ReviewTest, AsksOnlyTheScreensDueDayAfterDay) {
  std::string log;
  const common::Scheduler scheduler;
  int nothingDueDays = 0;
  size_t answers = 0;
  for (int day = 0; day < 14; ++day) {
    SCOPED_TRACE("day " + std::to_string(day));
    const int64_t now = MONDAY_9 + day * DAY;

    // What the log says is due, worked out apart from the trainer.
    common::LogReading reading;
    common::readReviewLog(log, now, reading);
    common::orderEntries(reading);
    const auto memory = common::replayLog(reading.entries, scheduler);
    std::vector<std::pair<double, int>> due;
    std::vector<int> fresh;
    {
      Day probe(log, now, 4);
      for (int k = 1; k <= SCREENS; ++k) {
        const std::string key = common::cardKey(probe.state->lessonTable[k], 'R', 'E');
        const auto found = memory.find(key);
        if (found == memory.end())
          fresh.push_back(k);
        else if (common::isDue(found->second, now))
          due.push_back({scheduler.retrievabilityAt(found->second, now), k});
      }
    }
    std::stable_sort(due.begin(), due.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int> expected;
    for (const auto& d : due) expected.push_back(d.second);
    int begunToday = 0;
    std::set<std::string> begun;
    for (const auto& e : reading.entries)
      if (begun.insert(e.card).second && common::utcDayStart(e.time_ms) == common::utcDayStart(now))
        ++begunToday;
    for (size_t i = 0; i < fresh.size() && static_cast<int>(i) < 4 - begunToday; ++i)
      expected.push_back(fresh[i]);

    // A first run learns where the right answers stand (the same seed gives
    // the same positions again); its log is thrown away with its folder.
    std::vector<Question> asked;
    {
      Day probe(log, now, 4);
      probe.test(std::string(70, '1') + std::string(70, 'N'));
      asked = questionsOf(*probe.machine);
    }
    std::vector<int> screens;
    for (const Question& q : asked) screens.push_back(q.screen);
    EXPECT_EQ(screens, expected);

    // Every third question is missed.
    Day f(log, now, 4);
    std::string keys;
    int missed = 0;
    for (size_t q = 0; q < asked.size(); ++q) {
      const bool miss = (q + day) % 3 == 0;
      keys += static_cast<char>('0' + (miss ? asked[q].right % 4 + 1 : asked[q].right));
      missed += miss;
    }
    keys += std::string(static_cast<size_t>(missed), 'N');
    EXPECT_EQ(f.test(keys), -1);
    EXPECT_EQ(f.machine->keysLeft(), 0u);
    if (asked.empty()) {
      ++nothingDueDays;
      EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "Nothing due for review"));
      bool next = false;
      for (const std::string& text : trainertest::textsOf(*f.machine))
        next = next || text.rfind("Next review 2026-01-", 0) == 0;
      EXPECT_TRUE(next);
    }
    const std::string after = std::filesystem::exists(LOG) ? contents(LOG) : "";
    ASSERT_EQ(after.substr(0, log.size()), log);  // appended, never rewritten
    common::LogReading now_reading;
    common::readReviewLog(after.substr(log.size()), now + DAY, now_reading);
    ASSERT_EQ(now_reading.entries.size(), asked.size());
    for (size_t q = 0; q < asked.size(); ++q) {
      const common::ReviewEntry& e = now_reading.entries[q];
      EXPECT_EQ(e.screen, asked[q].screen);
      EXPECT_EQ(e.grade, (q + day) % 3 == 0 ? common::Grade::again : common::Grade::good);
      EXPECT_GE(e.time_ms, now);
      EXPECT_LT(e.time_ms, now + 3600 * 1000);
      EXPECT_EQ(e.given, 'R');
    }
    answers += asked.size();
    log = after;
  }
  EXPECT_GT(nothingDueDays, 0);
  EXPECT_GT(answers, 2u * SCREENS);
}

TEST(ReviewTest, WithoutReviewNoFileIsWrittenAndTheMenuIsAsBefore) {
  const auto names = [] {
    std::set<std::string> found;
    for (const auto& e : std::filesystem::directory_iterator("."))
      found.insert(e.path().filename());
    return found;
  };
  {
    Day f("", MONDAY_9);
    const auto before = names();
    EXPECT_EQ(f.test(std::string(SCREENS, '1') + std::string(SCREENS, 'N')), -1);
    EXPECT_EQ(questionsOf(*f.machine).size(), static_cast<size_t>(SCREENS));
    EXPECT_EQ(names(), before);
    f.machine->clearEvents();
    f.run("Q", [&] { trainer::mainMenu(*f.state, f.state->command); });
    EXPECT_FALSE(trainertest::drewAt(*f.machine, 50, 180, "R   Review Statistics"));
  }
  Day f("", MONDAY_9, 10);
  f.run("xQ", [&] { trainer::mainMenu(*f.state, f.state->command); });
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 50, 180, "R   Review Statistics"));
  EXPECT_EQ(trainertest::messagesOf(*f.machine),
            std::vector<std::string>{"  Must be P T D V S B R or Q  "});
}

// A lock on the log's folder held for ever (a program stopped) costs the test
// one wait, not one for each answer; the learner is told once that answers
// wait and, at the end, that they could not be saved; none is in the log.
TEST(ReviewTest, ALockHeldForEverCostsOneWaitAndNothingIsSaidSaved) {
  Day f("", MONDAY_9, 10);
  platform::setLockWait_ms(100);
  testing::internal::CaptureStderr();
  int ended = 0;
  {
    const testsupport::OtherProgramsLock stopped(LOCK_EX);
    ASSERT_TRUE(stopped.locked());
    ended = f.test(std::string(SCREENS, '1') + std::string(SCREENS, 'N'));
  }
  const std::string said = testing::internal::GetCapturedStderr();
  platform::setLockWait_ms(platform::LOCK_WAIT_MS);
  EXPECT_EQ(ended, -1);
  EXPECT_EQ(questionsOf(*f.machine).size(), static_cast<size_t>(SCREENS));
  size_t waits = 0;
  for (size_t at = said.find("waiting for the lock"); at != std::string::npos;
       at = said.find("waiting for the lock", at + 1))
    ++waits;
  EXPECT_EQ(waits, 1u) << said;
  const std::vector<std::string> messages = trainertest::messagesOf(*f.machine);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "  Answers wait to be saved  "), 1);
  EXPECT_EQ(std::count(messages.begin(), messages.end(), "  Answers cannot be saved  "), 1);
  EXPECT_EQ(contents(LOG), "");
}

// Answers that could not be written wait, in their order, and go into the log
// with the first answer that gets the lock.
TEST(ReviewTest, WaitingAnswersAreWrittenInOrderWithTheFirstThatGetsTheLock) {
  Day f("", MONDAY_9, 10);
  platform::setLockWait_ms(100);
  const trainer::TestKinds kinds = trainer::testKindsOf(*f.state);
  trainer::AnswerQueue answers;
  {
    const testsupport::OtherProgramsLock stopped(LOCK_EX);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(trainer::logAnswer(*f.state, answers, 1, kinds, 1, 1000));
    EXPECT_TRUE(answers.lockMissed);
    EXPECT_FALSE(trainer::logAnswer(*f.state, answers, 2, kinds, 2, 1000));
    testing::internal::GetCapturedStderr();
  }
  platform::setLockWait_ms(platform::LOCK_WAIT_MS);
  EXPECT_TRUE(trainer::logAnswer(*f.state, answers, 3, kinds, 1, 1000));
  EXPECT_TRUE(answers.waiting.empty());
  common::LogReading reading;
  common::readReviewLog(contents(LOG), MONDAY_9 + DAY, reading);
  ASSERT_EQ(reading.entries.size(), 3u);
  for (int n = 0; n < 3; ++n)
    EXPECT_EQ(reading.entries[n].screen, f.state->lessonTable[n + 1].screenNumber);
}

TEST(ReviewTest, ASyncToolsConflictCopyOrAnotherDevicesFileIsReadAsPartOfTheLog) {
  // Two days of answers to screens 1..4, half of them in a conflict copy.
  std::string whole, own, copy;
  int n = 0;
  for (int day = 0; day < 2; ++day)
    for (int k = 1; k <= 4; ++k) {
      common::LessonScreen screen =
          trainertest::numberedScreens(SCREENS)[static_cast<size_t>(k - 1)];
      common::ReviewEntry e;
      e.id = static_cast<uint64_t>(++n);
      e.time_ms = MONDAY_9 + day * DAY + k * 1000;
      e.lesson = "FOREIA01.PIN";
      e.screen = k;
      e.card = common::cardKey(screen, 'R', 'E');
      e.given = 'R';
      e.grade = k == 2 ? common::Grade::again : common::Grade::good;
      const std::string line = common::encodeReviewEntry(e);
      whole += line;
      (n % 2 ? own : copy) += line;
    }
  const int64_t later = MONDAY_9 + 3 * DAY;
  std::vector<int16_t> expected;
  {
    Day f(whole, later, 2);
    int64_t next = 0;
    const int count = trainer::planReview(*f.state, later, next);
    expected.assign(f.state->questionOrder.begin() + 1, f.state->questionOrder.begin() + 1 + count);
  }
  ASSERT_FALSE(expected.empty());
  // The other half in a sync tool's copy, or in another device's own file.
  for (const char* other : {"FOREIA01.PIN.review.sync-conflict-20260107-090000-ABCDEFG.tsv",
                            "FOREIA01.PIN.review.device-PHONE.tsv"}) {
    SCOPED_TRACE(other);
    Day f(own, later, 2);
    std::ofstream(other) << copy;
    int64_t next = 0;
    const int count = trainer::planReview(*f.state, later, next);
    EXPECT_EQ(std::vector<int16_t>(f.state->questionOrder.begin() + 1,
                                   f.state->questionOrder.begin() + 1 + count),
              expected);
    std::filesystem::remove(other);
  }
}

// With --device the answers go into that device's own file beside the log,
// which is never written then; the next reading has them with the log's.
TEST(ReviewTest, ADevicesAnswersGoIntoItsOwnFileOnly) {
  common::ReviewEntry e;
  e.id = 7;
  e.time_ms = MONDAY_9;
  e.lesson = "FOREIA01.PIN";
  e.screen = 1;
  e.card = common::cardKey(trainertest::numberedScreens(SCREENS)[0], 'R', 'E');
  e.given = 'R';
  const std::string own = common::REVIEW_LOG_HEADER + common::encodeReviewEntry(e);
  Day f(own, MONDAY_9 + DAY, 2);
  f.state->review.device = "LAPTOP";
  const trainer::TestKinds kinds = trainer::testKindsOf(*f.state);
  trainer::AnswerQueue answers;
  ASSERT_TRUE(trainer::logAnswer(*f.state, answers, 1, kinds, 1, 1000));
  ASSERT_TRUE(trainer::logUndo(*f.state, answers, 1, answers.lastId));
  ASSERT_TRUE(trainer::logAnswer(*f.state, answers, 2, kinds, 1, 1000));
  EXPECT_EQ(contents(LOG), own);
  const std::string device = contents("FOREIA01.PIN.review.device-LAPTOP.tsv");
  EXPECT_EQ(device.rfind(common::REVIEW_LOG_HEADER, 0), 0u);
  EXPECT_EQ(std::count(device.begin(), device.end(), '\n'), 4);
  const common::LogReading reading = trainer::readCurrentLog(*f.state, MONDAY_9 + 2 * DAY);
  ASSERT_EQ(reading.entries.size(), 2u);  // the log's, and the answer not taken back
  EXPECT_EQ(reading.entries[0].id, 7u);
  EXPECT_EQ(reading.entries[1].screen, f.state->lessonTable[2].screenNumber);
}

// A copy's answers go into the log with the next answer, each once and as the
// copy has it, so that the sync tool replacing the copy (it names copies to
// the second) takes none of them away; the copy itself is left.
TEST(ReviewTest, AnAnswerBringsTheConflictCopysAnswersIntoTheLog) {
  std::string own, copy;
  for (int k = 1; k <= 4; ++k) {
    common::ReviewEntry e;
    e.id = static_cast<uint64_t>(k);
    e.time_ms = MONDAY_9 + k * 1000;
    e.lesson = "FOREIA01.PIN";
    e.screen = k;
    e.card = common::cardKey(trainertest::numberedScreens(SCREENS)[static_cast<size_t>(k - 1)], 'C',
                             'E');
    const std::string line = common::encodeReviewEntry(e);
    (k <= 2 ? own : copy) += line;
    if (k == 2)
      copy += line;  // one answer in both
  }
  Day f(own, MONDAY_9 + DAY, 2);
  const std::string name = "FOREIA01.PIN.review.sync-conflict-20260107-090000-ABCDEFG.tsv";
  std::ofstream(name) << copy << "torn line without its newline";
  const trainer::TestKinds kinds = trainer::testKindsOf(*f.state);
  trainer::AnswerQueue answers;
  ASSERT_TRUE(trainer::logAnswer(*f.state, answers, 1, kinds, 1, 1000));
  ASSERT_TRUE(trainer::logAnswer(*f.state, answers, 2, kinds, 1, 1000));
  common::LogReading reading;
  common::readReviewLog(contents(LOG), MONDAY_9 + 2 * DAY, reading);
  common::orderEntries(reading);
  EXPECT_EQ(reading.entries.size(), 6u);  // 2 own, 2 from the copy, 2 new
  EXPECT_EQ(reading.duplicates + reading.junk + reading.torn, 0);
  EXPECT_TRUE(std::filesystem::exists(name));
}

// Lines of the log that cannot be used (not a line of the log, a field that
// cannot be read, a torn last line) are told once a run, before the first
// question, and not again at the next test.
TEST(ReviewTest, LogLinesNotUsedAreToldOnceARun) {
  const std::string log =
      std::string(common::REVIEW_LOG_HEADER) + "not a line of the log\n" +
      "0123456789abcdef\t2026-13-05T09:00:00Z\tFOREIA01.PIN\t1\t1:CE:0\tC\tE\t" + "good\t1\t0\n" +
      "0123456789abcdef\t2026-01-05T08";
  Day f(log, MONDAY_9, 2);
  const std::string keys = std::string(70, '1') + std::string(70, 'N');
  f.test(keys);
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 20, 100, "  3 log lines not used  "));
  f.machine->clearEvents();
  f.test(keys);
  for (const std::string& text : trainertest::textsOf(*f.machine))
    EXPECT_EQ(text.find("not used"), std::string::npos) << text;
}

// The quiz logs its answers under the cards the plan looks for, whatever pair
// the settings hold: once every screen is answered, none is new again.
TEST(ReviewTest, ThePlanFindsTheCardsTheQuizLogged) {
  const std::pair<char, char> pairs[] = {
      {'C', 'E'}, {'R', 'C'}, {'E', 'R'}, {'C', 'C'}, {'X', 'E'}};
  for (const auto& [given, select] : pairs) {
    SCOPED_TRACE(std::string(1, given) + select);
    Day f("", MONDAY_9, 2 * SCREENS);
    f.settings().givenKind = given;
    f.settings().selectKind = select;
    f.test(std::string(SCREENS, '1') + std::string(SCREENS, 'N'));
    ASSERT_TRUE(std::filesystem::exists(LOG));
    int64_t next = 0;
    EXPECT_EQ(trainer::planReview(*f.state, MONDAY_9 + 30 * 1000, next), 0);
    EXPECT_GT(next, MONDAY_9);
  }
}

// Headless, the answer's time is the virtual clock's: a scripted wait before
// the key (the pointer script's wait:MS) makes a slow answer, graded hard; the
// same key at once is good, and the log holds the time taken.
TEST(ReviewTest, ASlowAnswerOnTheVirtualClockIsHard) {
  std::vector<Question> asked;
  {
    Day probe("", MONDAY_9, 4);
    probe.test(std::string(70, '1') + std::string(70, 'N'));
    asked = questionsOf(*probe.machine);
  }
  ASSERT_FALSE(asked.empty());
  const std::string right(1, static_cast<char>('0' + asked[0].right));
  struct Case {
    int64_t wait_ms;
    common::Grade grade;
  };
  for (const Case c :
       {Case{0, common::Grade::good}, Case{trainer::SLOW_ANSWER_MS + 1000, common::Grade::hard}}) {
    SCOPED_TRACE(c.wait_ms);
    Day f("", MONDAY_9, 4);
    f.machine->addPointer("wait:" + std::to_string(c.wait_ms) + " keys:" + right);
    f.test("");  // ends when the keys run out, after the first answer is kept
    common::LogReading reading;
    common::readReviewLog(contents(LOG), MONDAY_9 + DAY, reading);
    ASSERT_FALSE(reading.entries.empty());
    const common::ReviewEntry& e = reading.entries[0];
    EXPECT_EQ(e.screen, asked[0].screen);
    EXPECT_EQ(e.choice, 1);
    EXPECT_EQ(e.grade, c.grade);
    EXPECT_GE(e.answer_ms, c.wait_ms);
    EXPECT_LT(e.answer_ms, c.wait_ms + 1000);
  }
}

// A first argument of 2 or 4 gives again however quick the answer. With 1 the time decides, and
// exactly SLOW_ANSWER_MS still counts as good.
TEST(ReviewTest, GradesFromWhatTheLearnerDid) {
  EXPECT_EQ(trainer::gradeOf(2, 100), common::Grade::again);
  EXPECT_EQ(trainer::gradeOf(4, 60000), common::Grade::again);
  EXPECT_EQ(trainer::gradeOf(1, trainer::SLOW_ANSWER_MS), common::Grade::good);
  EXPECT_EQ(trainer::gradeOf(1, trainer::SLOW_ANSWER_MS + 1), common::Grade::hard);
}

// The review options are TIBREN's own on the one command line: its ranges and
// forms, refused for the other programs, and read back by the trainer.
TEST(ReviewTest, ItsOptionsAreTibrensOnTheCommandLine) {
  struct Case {
    const char* program;
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {"TIBREN", {"--review", "--headless", "--new-per-day", "3", "--retention=0.85"}, true},
      {"TIBREN", {"--seed", "5", "--review-clock=2026-01-05"}, true},
      {"TIBREN", {"--new-per-day", "-1"}, false},
      {"TIBREN", {"--new-per-day", "1000"}, false},
      {"TIBREN", {"--retention", "0.999"}, false},
      {"TIBREN", {"--retention", "0.9x"}, false},
      {"TIBREN", {"--review-clock", "yesterday"}, false},
      {"TIBREN", {"--review-clock", "2026-04-31"}, false},
      // The log's years have four digits: a clock that would run past 9999 is refused.
      {"TIBREN", {"--review-clock", "9998-12-31T23:59:59Z"}, true},
      {"TIBREN", {"--review-clock", "9999-12-31T23:59:59Z"}, false},
      {"TIBREN", {"--review=yes"}, false},
      {"TIBREN", {"--new-per-day"}, false},
      {"TIBREN", {"--device", "LAPTOP2"}, true},
      {"TIBREN", {"--device", "LAP-TOP"}, false},
      {"TIBREN", {"--device", "ABCDEFGHIJKLMNOPQ"}, false},
      {"MELDOR", {"--review"}, false},
      {"FENDU", {"--retention", "0.85"}, false},
  };
  const auto parse = [](const char* program, std::vector<std::string> args,
                        platform::MachineOptions& options, std::string& error) {
    args.insert(args.begin(), "PROGRAM");
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    options.programName = program;
    // Each program hands the platform its own list: MELDOR and FENDU none.
    if (std::string(program) == "TIBREN")
      options.programOptions = &trainer::tibrenOptionList();
    bool headless = false;
    return platform::parseOptions(static_cast<int>(argv.size()), argv.data(), options, headless,
                                  error);
  };
  for (const Case& c : cases) {
    platform::MachineOptions options;
    std::string error;
    EXPECT_EQ(parse(c.program, c.args, options, error), c.ok) << c.program << " " << c.args[0];
    EXPECT_EQ(error.empty(), c.ok) << c.program << " " << c.args[0];
  }
  platform::MachineOptions o;
  std::string error;
  ASSERT_TRUE(
      parse("TIBREN",
            {"--review", "--new-per-day=3", "--retention", "0.85", "--review-clock",
             "2026-01-05T09:00:00Z", "--learning-steps", "2m,1h", "--relearning-steps", "none",
             "--day-starts", "6", "--leech-after", "5", "--leeches-back", "--one-lesson"},
            o, error));
  const auto& given = std::any_cast<const trainer::TibrenOptions&>(o.own);
  EXPECT_EQ(given.reviewClockStart_ms, MONDAY_9);
  // Each reaches the run's review options (the steps once did not).
  const trainer::ReviewOptions r = trainer::reviewOptionsOf(given);
  EXPECT_TRUE(r.on);
  EXPECT_EQ(r.newPerDay, 3);
  EXPECT_DOUBLE_EQ(r.retention, 0.85);
  EXPECT_EQ(r.learningSteps_min, (std::vector<int>{2, 60}));
  EXPECT_TRUE(r.relearningSteps_min.empty());
  EXPECT_EQ(r.dayStartHour, 6);
  EXPECT_EQ(r.leechLapses, 5);
  EXPECT_TRUE(r.leechesAsked);
  EXPECT_TRUE(r.oneLesson);
}

}  // namespace
