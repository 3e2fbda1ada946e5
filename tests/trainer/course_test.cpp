// The daily course with --review: one test across the lessons of one
// romanization, the right answer shown at once, wrong choices drawn afresh
// (never a synonym), and an answer taken back with U.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/review_plan.h"
#include "common/review_statistics.h"
#include "common/synonym_rule.h"
#include "platform/timer.h"
#include "platform/wall_clock.h"
#include "tests/support/time_zone.h"
#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/review.h"

namespace {

using platform::TraceKind;

constexpr int64_t DAY = common::MS_PER_DAY;
constexpr int64_t MONDAY_9 = 20458 * DAY + 9 * 3600 * 1000;  // 2026-01-05T09:00:00Z

// Three lessons of three words; "eat" and "to eat rice" share a key word.
const std::vector<std::vector<std::string>> COURSE = {
    {"eat", "drink", "sleep"}, {"to eat rice", "river", "mountain"}, {"tree", "book", "water"}};

std::string lessonName(int l) {
  return "COURSE0" + std::to_string(l + 1) + ".PIN";
}

// A word's screen: its meaning, the sound WORD<n>, the character 10 n, and
// alternatives of its own that the fresh choices replace.
common::LessonScreen word(int number, const std::string& meaning) {
  common::LessonScreen screen = trainertest::lessonScreen(number);
  screen.meaning[0].assign(trainertest::padded(meaning, 25));
  screen.sound[0].assign(trainertest::padded("WORD" + std::to_string(number), 15));
  screen.characterNumber[0] = {static_cast<int16_t>(10 * number), 0, 0, 0};
  return screen;
}

std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct Question {
  std::string sound;                 // the word asked, WORD<n>
  std::vector<std::string> offered;  // the four meanings, by position
  std::string corrected;             // "The right answer is 2)" after a wrong answer
};

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The course's folder, the logs so far, the sound given and English offered.
struct CourseDay : trainertest::TrainerFixture {
  CourseDay(const std::map<std::string, std::string>& logs, int64_t now, int newPerDay,
            uint32_t seed = 77)
      : TrainerFixture(seeded(seed)) {
    int number = 0;
    std::vector<int> characters;
    for (size_t l = 0; l < COURSE.size(); ++l) {
      std::vector<common::LessonScreen> screens;
      for (const std::string& meaning : COURSE[l]) {
        screens.push_back(word(++number, meaning));
        characters.push_back(10 * number);
      }
      trainertest::writeLesson(lessonName(static_cast<int>(l)), screens);
      // The same words in another romanization, and a sync tool's copy: not the course.
      if (l == 0)
        trainertest::writeLesson("COURSE01.YAL", screens);
    }
    trainertest::writeLesson("COURSE02.sync-conflict-20260105-090000-ABCDEFG.PIN",
                             {word(90, "conflict")});
    std::ofstream("COURSE03.PIN.bak") << "not a lesson";
    trainertest::writeCharacters("SHORT.FRM", characters);
    for (const auto& [name, text] : logs) std::ofstream(name, std::ios::binary) << text;
    useFiles("COURSE01.PIN");
    settings().givenKind = 'R';
    settings().selectKind = 'E';
    if (load() != 1)
      ADD_FAILURE() << "the lesson did not load";
    state->review.on = true;
    state->review.newPerDay = newPerDay;
    machine->clearEvents();
    platform::setUtcClockStart(now - static_cast<int64_t>(platform::now_ms()));
  }
  static platform::HeadlessOptions seeded(uint32_t seed) {
    platform::HeadlessOptions options;
    options.seed = seed;
    return options;
  }
  int test(const std::string& keys) {
    common::DialogState done = common::DialogState::open;
    return run(keys, [&] { trainer::runTest(*state, done); });
  }
  std::vector<Question> questions() const {
    std::vector<Question> asked;
    for (const auto& e : trainertest::eventsOf(*machine, TraceKind::text)) {
      if (e.x == 60 && e.y == 60)
        asked.push_back({trimmed(e.s), {}, ""});
      else if (!asked.empty() && e.x == 40 && e.y >= 100 && e.y <= 160 && (e.y - 100) % 20 == 0)
        asked.back().offered.push_back(trimmed(e.s));
      else if (!asked.empty() && e.x == 10 && e.y == 190 && e.s.rfind("The right", 0) == 0)
        asked.back().corrected = e.s;
    }
    return asked;
  }
  std::map<std::string, std::string> logs() const {
    std::map<std::string, std::string> found;
    for (int l = 0; l < 3; ++l) {
      const std::string name = lessonName(l) + ".review.tsv";
      if (std::filesystem::exists(name))
        found[name] = contents(name);
    }
    return found;
  }
};

std::string meaningOf(const std::string& sound) {
  const int number = std::stoi(sound.substr(4));
  return COURSE[static_cast<size_t>((number - 1) / 3)][static_cast<size_t>((number - 1) % 3)];
}

int rightPosition(const Question& q) {
  for (size_t p = 0; p < q.offered.size(); ++p)
    if (q.offered[p] == meaningOf(q.sound))
      return static_cast<int>(p) + 1;
  return 0;
}

// The keys that answer each question as `right` says, learnt from a first run
// of the same seed (its folder is thrown away).
std::string answers(const std::map<std::string, std::string>& logs, int64_t now, int newPerDay,
                    const std::vector<bool>& right, uint32_t seed = 77) {
  std::vector<Question> asked;
  {
    CourseDay probe(logs, now, newPerDay, seed);
    probe.test(std::string(40, '1') + std::string(40, 'N'));
    asked = probe.questions();
  }
  std::string keys;
  for (size_t q = 0; q < asked.size(); ++q) {
    const int p = rightPosition(asked[q]);
    const bool ok = q >= right.size() || right[q];
    keys += static_cast<char>('0' + (ok ? p : p % 4 + 1));
  }
  return keys + std::string(20, 'N');
}

TEST(Course, OneTestAsksTheCardsOfEveryLessonOfTheRomanization) {
  // Day 1: the new cards in course order, up to the one daily limit.
  std::map<std::string, std::string> logs;
  {
    const std::string keys = answers(logs, MONDAY_9, 7, {});
    CourseDay f(logs, MONDAY_9, 7);
    f.test(keys);
    std::vector<std::string> sounds;
    for (const Question& q : f.questions()) sounds.push_back(q.sound);
    EXPECT_EQ(sounds, (std::vector<std::string>{"WORD1", "WORD2", "WORD3", "WORD4", "WORD5",
                                                "WORD6", "WORD7"}));
    logs = f.logs();
    ASSERT_EQ(logs.size(), 3u);  // each answer in its own lesson's log
    EXPECT_NE(logs["COURSE03.PIN.review.tsv"].find("\tCOURSE03.PIN\t7\t"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists("COURSE01.YAL.review.tsv"));
  }
  // Three days on: the due cards of all three lessons in one test, then the
  // two new ones; the other romanization's and the copy's words never.
  {
    const int64_t later = MONDAY_9 + 3 * DAY;
    const std::string keys = answers(logs, later, 7, {});
    CourseDay f(logs, later, 7);
    f.test(keys);
    std::set<std::string> sounds;
    for (const Question& q : f.questions()) sounds.insert(q.sound);
    EXPECT_EQ(sounds.size(), 9u);
    EXPECT_FALSE(sounds.count("WORD90"));
  }
}

TEST(Course, AWrongAnswerShowsTheRightOneAtOnce) {
  const std::string keys = answers({}, MONDAY_9, 3, {false, true, true});
  CourseDay f({}, MONDAY_9, 3);
  f.test(keys);
  const std::vector<Question> asked = f.questions();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].corrected,
            "The right answer is " + std::to_string(rightPosition(asked[0])) + ")");
  EXPECT_EQ(asked[1].corrected, "");
  // The missed screen is still studied at the end.
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "You missed these words"));
}

TEST(Course, WrongChoicesAreDrawnAfreshAndNeverShareAMeaning) {
  std::map<std::string, std::set<std::string>> offeredTo;
  std::map<std::string, std::string> logs;
  int changed = 0;
  for (int day = 0; day < 4; ++day) {
    const int64_t now = MONDAY_9 + day * 2 * DAY;
    const uint32_t seed = static_cast<uint32_t>(100 + day);
    const std::string keys = answers(logs, now, 9, {}, seed);
    CourseDay f(logs, now, 9, seed);
    f.test(keys);
    for (const Question& q : f.questions()) {
      ASSERT_EQ(q.offered.size(), 4u);
      const std::string meaning = meaningOf(q.sound);
      EXPECT_EQ(std::count(q.offered.begin(), q.offered.end(), meaning), 1) << q.sound;
      std::set<std::string> wrong;
      for (const std::string& offered : q.offered) {
        if (offered == meaning)
          continue;
        EXPECT_FALSE(common::sharesMeaning(offered, meaning)) << meaning << " / " << offered;
        EXPECT_EQ(offered.rfind("S", 0), std::string::npos) << "the lesson's own: " << offered;
        wrong.insert(offered);
      }
      if (offeredTo.count(q.sound) && offeredTo[q.sound] != wrong)
        ++changed;
      offeredTo[q.sound] = wrong;
    }
    logs = f.logs();
  }
  EXPECT_GT(changed, 3);
}

TEST(Course, UndoTakesTheLastAnswerBackAndAsksItAgain) {
  // The first answer wrong; at the second question U; then both right. The
  // choices are drawn whatever the keys, so a first run shows where they stand.
  std::vector<Question> shown;
  {
    CourseDay probe({}, MONDAY_9, 2);
    probe.test("1U" + std::string(10, '1') + std::string(10, 'N'));
    shown = probe.questions();
  }
  ASSERT_GE(shown.size(), 4u);
  const int first = rightPosition(shown[0]);
  const std::string keys = std::string(1, static_cast<char>('0' + first % 4 + 1)) + "U" +
                           static_cast<char>('0' + rightPosition(shown[2])) +
                           static_cast<char>('0' + rightPosition(shown[3])) + "NN";
  CourseDay f({}, MONDAY_9, 2);
  f.test(keys);
  const std::vector<Question> asked = f.questions();
  ASSERT_EQ(asked.size(), 4u);
  EXPECT_EQ(asked[2].sound, asked[0].sound);  // asked again
  EXPECT_EQ(asked[3].sound, asked[1].sound);
  common::LogReading reading;
  common::readReviewLog(contents("COURSE01.PIN.review.tsv"), MONDAY_9 + DAY, reading);
  common::orderEntries(reading);
  EXPECT_EQ(reading.undone, 1);
  ASSERT_EQ(reading.entries.size(), 2u);
  for (const common::ReviewEntry& e : reading.entries) EXPECT_EQ(e.grade, common::Grade::good);
  // The schedule is as if the wrong answer had never been given.
  const common::Scheduler scheduler;
  const auto memory = common::replayLog(reading.entries, scheduler);
  EXPECT_EQ(memory.at(reading.entries[0].card).lapses, 0);
  EXPECT_EQ(memory.at(reading.entries[0].card).reps, 1);
  // Nothing missed: the answer taken back is not studied at the end.
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "You made no mistakes !"));
}

TEST(Course, UWithNothingToTakeBackLeavesTheQuestionAsItIs) {
  // U before any answer, and again right after an undo: a key the test does
  // not use then, so the question is not dealt again and nothing is logged.
  CourseDay f({}, MONDAY_9, 2);
  f.test("U1UU" + std::string(10, '1') + std::string(10, 'N'));
  const std::vector<Question> asked = f.questions();
  ASSERT_GE(asked.size(), 4u);
  EXPECT_NE(asked[1].sound, asked[0].sound);  // the first U dealt nothing again
  EXPECT_EQ(asked[2].sound, asked[0].sound);  // the second took the answer back
  EXPECT_EQ(asked[3].sound, asked[1].sound);  // the third found nothing to take
  int wrongKey = 0;
  for (const auto& e : trainertest::eventsOf(*f.machine, TraceKind::text))
    wrongKey += e.s == "   Must  be  1 thru 4  or Q  ";
  EXPECT_EQ(wrongKey, 2);
  common::LogReading reading;
  common::readReviewLog(contents("COURSE01.PIN.review.tsv"), MONDAY_9 + DAY, reading);
  common::orderEntries(reading);
  EXPECT_EQ(reading.undone, 1);
}

}  // namespace

namespace {

// A log line of the course's first lesson.
std::string courseLine(uint64_t id, int64_t time, int number, common::Grade grade) {
  common::ReviewEntry e;
  e.id = id;
  e.time_ms = time;
  e.lesson = "COURSE01.PIN";
  e.screen = number;
  e.card = common::cardKey(word(number, COURSE[0][static_cast<size_t>(number - 1)]), 'R', 'E');
  e.given = 'R';
  e.select = 'E';
  e.grade = grade;
  e.choice = grade == common::Grade::again ? 2 : 1;
  return common::encodeReviewEntry(e);
}

std::vector<std::string> plannedSounds(CourseDay& f, int64_t now) {
  int64_t next = 0;
  const int n = trainer::planReview(*f.state, now, next);
  std::vector<std::string> sounds;
  for (int k = 1; k <= n; ++k) sounds.push_back(trimmed(f.state->lessonTable[k].sound[0].str()));
  trainer::endReviewSession(*f.state);
  return sounds;
}

// The learner's day begins at 04:00 local time: in Beijing (UTC+8) the day's
// new cards come again at 20:00 UTC, not at midnight UTC.
TEST(Course, TheDayTurnsAtFourInTheMorningLocalTime) {
  const testsupport::TimeZone zone("CST-8");
  const int64_t evening = 20458 * DAY + 19 * 3600 * 1000;  // 03:00 on the 6th in Beijing
  const std::string log = courseLine(1, evening, 1, common::Grade::good) +
                          courseLine(2, evening + 1000, 2, common::Grade::good);
  {
    // 03:55 local: still the day that began the answers, its limit of 2 used.
    CourseDay f({{"COURSE01.PIN.review.tsv", log}}, evening, 2);
    EXPECT_EQ(plannedSounds(f, evening + 55 * 60 * 1000),
              (std::vector<std::string>{"WORD1", "WORD2"}));
    // 04:05 local: a new day, two new cards after the due ones.
    EXPECT_EQ(plannedSounds(f, evening + 65 * 60 * 1000),
              (std::vector<std::string>{"WORD1", "WORD2", "WORD3", "WORD4"}));
    // --day-starts 0: that day began at midnight local time and goes on.
    f.state->review.dayStartHour = 0;
    EXPECT_EQ(plannedSounds(f, evening + 65 * 60 * 1000),
              (std::vector<std::string>{"WORD1", "WORD2"}));
    EXPECT_EQ(platform::dayNumber(evening, {4, true}), 20458);
    EXPECT_EQ(platform::dayNumber(evening + 65 * 60 * 1000, {4, true}), 20459);
    EXPECT_EQ(platform::dayStart(evening, {4, true}), 20457 * DAY + 20 * 3600 * 1000);
  }
}

// A card forgotten eight times is a leech: out of the queue (and listed by
// the statistics) until the learner asks for the leeches again.
TEST(Course, ALeechLeavesTheQueue) {
  std::string log;
  uint64_t id = 1;
  int64_t t = MONDAY_9;
  log += courseLine(id++, t, 1, common::Grade::good);
  log += courseLine(id++, t += 10 * 60 * 1000, 1, common::Grade::good);
  for (int lapse = 0; lapse < 8; ++lapse) {
    log += courseLine(id++, t += 3 * DAY, 1, common::Grade::again);
    log += courseLine(id++, t += 10 * 60 * 1000, 1, common::Grade::good);
  }
  const int64_t later = t + 30 * DAY;
  CourseDay f({{"COURSE01.PIN.review.tsv", log}}, later, 0);
  EXPECT_TRUE(plannedSounds(f, later).empty());
  f.state->review.leechesAsked = true;
  EXPECT_EQ(plannedSounds(f, later), std::vector<std::string>{"WORD1"});
  common::LogReading reading;
  common::readReviewLog(log, later, reading);
  common::orderEntries(reading);
  const common::ReviewStatistics stats =
      common::reviewStatistics(reading.entries, common::Scheduler(), later, {}, {{4, true}, 8});
  EXPECT_EQ(stats.leeches, std::vector<std::string>{reading.entries[0].card});
}

}  // namespace
