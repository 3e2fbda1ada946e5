/*
 * Runs study mode and the multiple-choice test on made-up lessons with scripted keys, and reads
 * the results back from the trace of texts and lines drawn. The lesson's texts carry their own
 * screen and choice numbers, so a text found at a known position tells which screen or answer was
 * shown. Both modes share the study list: the test fills it with the missed screens, study mode
 * shows what it lists and then makes it the whole lesson again. The order of questions and answers
 * is random, so tests that need it repeat the same seed. A run gives -1 when the mode ended and 99
 * when it still waited for a key.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/study.h"

using common::DialogState;
using platform::TraceKind;

namespace {

using trainer::END_MARK;
using trainertest::lessonScreen;
using trainertest::Numbers;
using trainertest::TrainerFixture;
using Vector16 = std::vector<int16_t>;

// A fixture with a lesson of `screens` numbered screens and their characters.
struct LoadedFixture : TrainerFixture {
  // The options go to the base fixture, which is built first, so a seed given here is in force
  // before the lesson is loaded.
  explicit LoadedFixture(int screens, const platform::HeadlessOptions& options = {})
      : TrainerFixture(options) {
    writeLessonAndCharacters(trainertest::numberedScreens(screens));
  }
  LoadedFixture(const std::vector<common::LessonScreen>& screens) {
    writeLessonAndCharacters(screens);
  }
  // Writes both files before load() reads them, with characters numbered 10, 20 and so on up to
  // 2000. Clearing the events afterwards leaves the trace to the mode under test.
  void writeLessonAndCharacters(const std::vector<common::LessonScreen>& screens) {
    trainertest::writeLesson("FOREIA01.PIN", screens);
    std::vector<int> numbers;
    for (int n = 1; n <= 200; ++n) numbers.push_back(10 * n);
    trainertest::writeCharacters("SHORT.FRM", numbers);
    if (load() != 1)
      ADD_FAILURE() << "the lesson did not load";
    machine->clearEvents();
  }
};

// The screen number in a meaning "S<k> C<c>", and its choice.
int screenOf(const std::string& meaning) {
  // The conversion stops at the first character that is no digit: "S12 C3" without its S gives 12.
  return std::stoi(meaning.substr(1));
}
int soundScreenOf(const std::string& sound) {
  // Skips the five letters of SOUND; the number ends at the dash, so "SOUND4-1" gives 4.
  return std::stoi(sound.substr(5));
}
int choiceOf(const std::string& meaning) {
  return std::stoi(meaning.substr(meaning.find('C') + 1));
}

// The screens study mode showed, by the meaning written at (60,150).
std::vector<int> studiedScreens(const platform::HeadlessMachine& machine) {
  // One entry for each time a meaning was written there, in drawing order, so a screen shown twice
  // would be listed twice.
  std::vector<int> shown;
  for (const auto& event : trainertest::eventsOf(machine, TraceKind::text))
    if (event.x == 60 && event.y == 150)
      shown.push_back(screenOf(event.s));
  return shown;
}

TEST(StudyScreens, ShowsTheListInItsOrderAndThenStudiesTheWholeLesson) {
  struct Case {
    const char* name;
    Vector16 list;
    std::string keys;
    std::vector<int> shown;
    int complaints;
  };
  // The first two cases list three screens of a lesson of six, so the screens shown must follow
  // the list and not the lesson's length. The key x in the first is refused and its screen stays
  // until the next N.
  const Case cases[] = {
      {"whole lesson", trainertest::wholeLesson(3), "NxNn", {1, 2, 3}, 1},
      {"quit at once", trainertest::wholeLesson(3), "q", {1}, 0},
      {"after a test that missed 5 and 2", {5, 2, END_MARK}, "NN", {5, 2}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadedFixture f(6);
    // Slot 0 of the study list is not used; the entries start at 1 and end with the mark.
    std::copy(c.list.begin(), c.list.end(), f.state->studyList.begin() + 1);
    DialogState done = DialogState::open;
    EXPECT_EQ(f.run(c.keys, [&] { trainer::studyScreens(*f.state, done); }), -1);
    EXPECT_EQ(done, DialogState::done);
    EXPECT_EQ(f.machine->keysLeft(), 0u);
    EXPECT_EQ(studiedScreens(*f.machine), c.shown);
    EXPECT_EQ(trainertest::messagesOf(*f.machine),
              std::vector<std::string>(c.complaints, "  Must be N or Q  "));
    // However study mode was left, by paging to the end or by Q on the first screen, the list is
    // the whole lesson of six again.
    EXPECT_EQ(f.studyList(), trainertest::wholeLesson(6));
    EXPECT_TRUE(trainertest::drewAt(*f.machine, 80, 190, "Next            Quit"));
  }
}

TEST(StudyScreens, ShortWordsMoveTowardsTheMiddle) {
  // Each character fewer moves the word 30 to the right: four start at 30, one at 120 - 0 * 30 =
  // 120, three at 120 - 2 * 30 = 60.
  const int startX[] = {120, 90, 60, 30};
  for (int characters = 1; characters <= 4; ++characters) {
    SCOPED_TRACE(characters);
    // Slots beyond the word's length stay 0, which is how a word of fewer than four characters is
    // given.
    Numbers word{};
    for (int s = 0; s < characters; ++s) word[s] = static_cast<int16_t>(10 * (s + 1));
    LoadedFixture f({lessonScreen(1, {word})});
    DialogState done = DialogState::open;
    f.run("Q", [&] { trainer::studyScreens(*f.state, done); });
    const int x = startX[characters - 1];
    EXPECT_TRUE(trainertest::drewAt(*f.machine, x, 130, "SOUND1-1       "));
    EXPECT_TRUE(trainertest::drewAt(*f.machine, 60, 150, "S1 C1                    "));
    // The first character's line starts 20 grid units right of x, 5 down from y 40.
    const auto lines = trainertest::eventsOf(*f.machine, TraceKind::line);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [x](const platform::TraceEvent& line) {
      return line.x1 == x + 20 && line.y1 == 45 && line.y2 == 80;
    }));
  }
}

TEST(EmptyLesson, StudyAndTestShowNoScreen) {
  TrainerFixture f;  // nothing loaded: screenCount 0, studyList starts with END_MARK
  f.state->studyList[1] = END_MARK;
  DialogState studied = DialogState::open;
  DialogState tested = DialogState::open;
  // With no keys at all, -1 shows that neither mode stopped to wait for one.
  EXPECT_EQ(f.run("", [&] { trainer::studyScreens(*f.state, studied); }), -1);
  EXPECT_EQ(f.run("", [&] { trainer::runTest(*f.state, tested); }), -1);
  EXPECT_EQ(studied, DialogState::done);
  EXPECT_EQ(tested, DialogState::done);
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "You made no mistakes !"));
  EXPECT_EQ(f.studyList(), Vector16{END_MARK});
}

// What one question showed: the screen asked and where its right answer stood.
struct Question {
  int screen = 0;
  int rightPosition = 0;
  std::set<int> choicesOffered;
};

// The questions of a test with the sound given and English offered, out of the
// trace.
std::vector<Question> questionsOf(const platform::HeadlessMachine& machine) {
  // A sound at (60,60) opens a new question, and the choices that follow belong to it until the
  // next sound. Choices stand at y 100, 120, 140 and 160, so y 140 is position (140 - 100) / 20 +
  // 1 = 3. The question asks for the screen's first word, so the choice marked C1 is the right
  // one.
  std::vector<Question> questions;
  for (const auto& event : trainertest::eventsOf(machine, TraceKind::text)) {
    if (event.x == 60 && event.y == 60) {
      questions.push_back(Question{soundScreenOf(event.s), 0, {}});
    } else if (!questions.empty() && event.x == 40 && event.y >= 100 && event.y <= 160 &&
               (event.y - 100) % 20 == 0) {
      const int position = (event.y - 100) / 20 + 1;
      // The wrong answers offered are the other words of the same screen.
      EXPECT_EQ(screenOf(event.s), questions.back().screen);
      questions.back().choicesOffered.insert(choiceOf(event.s));
      if (choiceOf(event.s) == 1)
        questions.back().rightPosition = position;
    }
  }
  return questions;
}

// One fixed seed for every fixture that uses it, so that two runs asking for the same shuffles get
// the same order.
platform::HeadlessOptions seeded() {
  platform::HeadlessOptions options;
  options.seed = 20240611;
  return options;
}

constexpr int SCREENS = 6;

// Sound given and English offered is the one pairing that questionsOf can read. The settings are
// changed after the load and in memory only.
struct EnglishTest : LoadedFixture {
  EnglishTest() : LoadedFixture(SCREENS, seeded()) {
    settings().givenKind = 'R';
    settings().selectKind = 'E';
  }
};

TEST(RunTest, AsksEachScreenOnceAndCollectsTheMisses) {
  // A first run learns, from what was drawn, the order of the questions and where
  // the right answers stood; the same seed gives the same order again.
  std::vector<Question> asked;
  {
    EnglishTest probe;
    DialogState done = DialogState::open;
    // A 1 answers each question, rightly or not. The six N that follow are enough to page through
    // the review even if every answer was wrong; those not needed are simply left.
    probe.run(std::string(SCREENS, '1') + std::string(SCREENS, 'N'),
              [&] { trainer::runTest(*probe.state, done); });
    asked = questionsOf(*probe.machine);
  }
  ASSERT_EQ(asked.size(), static_cast<size_t>(SCREENS));
  std::set<int> screens;
  for (const Question& q : asked) {
    screens.insert(q.screen);
    EXPECT_EQ(q.choicesOffered, (std::set<int>{1, 2, 3, 4}));
    EXPECT_GE(q.rightPosition, 1);
  }
  // Six different screens from 1 to 6 in six questions: each was asked once.
  EXPECT_EQ(screens.size(), static_cast<size_t>(SCREENS));
  EXPECT_EQ(*screens.begin(), 1);
  EXPECT_EQ(*screens.rbegin(), SCREENS);

  // Questions 2 and 4 answered wrong, a wrong key at the first; the keys end
  // in the review, before it makes the list the whole lesson again.
  std::string keys = "x";
  for (int q = 1; q <= SCREENS; ++q) {
    const int right = asked[q - 1].rightPosition;
    // A wrong answer is the next position, with 4 going round to 1: right at 2 gives the key 3,
    // right at 4 gives 1. The x put in front is refused without using up the first question, so
    // the answers still match their questions.
    keys += static_cast<char>('0' + (q == 2 || q == 4 ? right % 4 + 1 : right));
  }
  {
    EnglishTest f;
    DialogState done = DialogState::open;
    EXPECT_EQ(f.run(keys, [&] { trainer::runTest(*f.state, done); }), 99);
    // The misses stand in the order they were asked, not by screen number, followed by the end
    // mark.
    EXPECT_EQ(f.studyList(), (Vector16{static_cast<int16_t>(asked[1].screen),
                                       static_cast<int16_t>(asked[3].screen), END_MARK}));
    EXPECT_EQ(trainertest::messagesOf(*f.machine),
              (std::vector<std::string>{"   Must  be  1 thru 4  or Q  ", "  Sorry that was wrong  ",
                                        "  Sorry that was wrong  "}));
    EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "You missed these words"));
    // The keys ran out on the first page of the review, so just the first miss was shown.
    EXPECT_EQ(studiedScreens(*f.machine), std::vector<int>{asked[1].screen});
  }
  // The same misses with the review paged through.
  {
    EnglishTest f;
    DialogState done = DialogState::open;
    // One N for each of the two missed screens; after the second the review is over and the list
    // starts afresh.
    EXPECT_EQ(f.run(keys + "NN", [&] { trainer::runTest(*f.state, done); }), -1);
    EXPECT_EQ(done, DialogState::done);
    EXPECT_EQ(studiedScreens(*f.machine), (std::vector<int>{asked[1].screen, asked[3].screen}));
    EXPECT_EQ(f.studyList(), trainertest::wholeLesson(SCREENS));
  }
  // Every answer right: no message and no review.
  {
    std::string rightKeys;
    for (const Question& q : asked) rightKeys += static_cast<char>('0' + q.rightPosition);
    EnglishTest f;
    DialogState done = DialogState::open;
    EXPECT_EQ(f.run(rightKeys, [&] { trainer::runTest(*f.state, done); }), -1);
    EXPECT_TRUE(trainertest::messagesOf(*f.machine).empty());
    EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "You made no mistakes !"));
    EXPECT_TRUE(studiedScreens(*f.machine).empty());
    EXPECT_EQ(f.studyList(), trainertest::wholeLesson(SCREENS));
  }
}

TEST(RunTest, QuitEndsAtOnceWithoutAMiss) {
  EnglishTest f;
  DialogState done = DialogState::open;
  EXPECT_EQ(f.run("q", [&] { trainer::runTest(*f.state, done); }), -1);
  // The question on the screen when Q is pressed counts neither as answered nor as missed, so no
  // review follows.
  EXPECT_EQ(questionsOf(*f.machine).size(), 1u);
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 100, 100, "You made no mistakes !"));
  EXPECT_EQ(f.studyList(), trainertest::wholeLesson(SCREENS));
}

TEST(RunTest, OfferedCharactersAreDrawnThinAndTheLineWidthComesBackAfter) {
  LoadedFixture f(2);
  f.settings().lineWidth = 'W';
  f.settings().givenKind = 'E';
  f.settings().selectKind = 'C';
  platform::setLineThickness(3);
  f.machine->clearEvents();
  // Drawn once by itself to count the lines of the band. The events are cleared again so that this
  // count stays out of the test's own trace.
  trainer::drawEnglishQuestionBorder();
  const size_t bandLines = trainertest::eventsOf(*f.machine, TraceKind::line).size();
  f.machine->clearEvents();
  DialogState done = DialogState::open;
  f.run("Q", [&] { trainer::runTest(*f.state, done); });

  std::vector<int> widths;
  size_t linesWhileThin = 0;
  for (const auto& event : f.machine->events()) {
    if (event.ev == TraceKind::thickness)
      widths.push_back(event.value);
    // One width seen so far means the thin one is in force; the second change, back to 3, ends the
    // count.
    if (event.ev == TraceKind::line && widths.size() == 1)
      ++linesWhileThin;
  }
  EXPECT_EQ(widths, (std::vector<int>{1, 3}));
  // Equal counts would mean that nothing but the band was drawn thin, so there must be more lines
  // than the band has.
  EXPECT_GT(linesWhileThin, bandLines);  // the band and the characters offered
  EXPECT_EQ(platform::lineThickness(), 3);
}

TEST(RunTest, GivenAndOfferedLayouts) {
  struct Case {
    char given;
    char select;
    trainertest::Numbers firstLine;  // of the question's band: x1, y1, x2, y2
    const char* givenText;           // at (60,60), nullptr for characters
    int labelX, labelY;              // of "1)"
  };
  const Case cases[] = {
      {'C', 'E', {0, 0, 312, 0}, nullptr, 20, 100},
      {'E', 'R', {10, 0, 10, 24}, "S1 C1                    ", 0, 140},
      {'R', 'C', {5, 0, 5, 25}, "SOUND1-1       ", 0, 100},
      // Pairs the dialog does not offer, a kind unknown or one kind on both
      // sides: characters given, English offered, the pair taken whole.
      {'X', 'Z', {0, 0, 312, 0}, nullptr, 20, 100},
      {'E', 'Z', {0, 0, 312, 0}, nullptr, 20, 100},
      {'Z', 'C', {0, 0, 312, 0}, nullptr, 20, 100},
      {'E', 'E', {0, 0, 312, 0}, nullptr, 20, 100},
      {'C', 'C', {0, 0, 312, 0}, nullptr, 20, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.given) + c.select);
    LoadedFixture f(1);
    f.settings().givenKind = c.given;
    f.settings().selectKind = c.select;
    DialogState done = DialogState::open;
    f.run("Q", [&] { trainer::runTest(*f.state, done); });
    const auto lines = trainertest::eventsOf(*f.machine, TraceKind::line);
    ASSERT_FALSE(lines.empty());
    // The band is drawn before anything else of the question, so the very first line of the trace
    // tells which of the three bands was chosen.
    EXPECT_EQ((Numbers{static_cast<int16_t>(lines[0].x1), static_cast<int16_t>(lines[0].y1),
                       static_cast<int16_t>(lines[0].x2), static_cast<int16_t>(lines[0].y2)}),
              c.firstLine);
    if (c.givenText) {
      EXPECT_TRUE(trainertest::drewAt(*f.machine, 60, 60, c.givenText));
    }
    EXPECT_TRUE(trainertest::drewAt(*f.machine, c.labelX, c.labelY, "1)"));
    EXPECT_TRUE(trainertest::drewAt(*f.machine, 10, 190, "select  correct answer  or  Quit"));
  }
}

TEST(Shuffle, GivesEveryOrderOfTheFourChoicesAlike) {
  TrainerFixture f(seeded());
  std::map<std::vector<int16_t>, int> counts;
  const int draws = 24000;
  for (int n = 0; n < draws; ++n) {
    trainer::shuffleChoices(*f.state);
    // Slot 0 of the order is not used; the four choices are in slots 1 to 4.
    counts[std::vector<int16_t>(f.state->choiceOrder.begin() + 1, f.state->choiceOrder.end())]++;
  }
  // Four choices have 4 * 3 * 2 * 1 = 24 orders, so each is expected 24000 / 24 = 1000 times.
  // Chance alone spreads such a count by about 31, which leaves 150 as a wide margin, and the
  // fixed seed makes the outcome the same on each run.
  EXPECT_EQ(counts.size(), 24u);
  for (const auto& [order, count] : counts) {
    EXPECT_TRUE(std::is_permutation(order.begin(), order.end(), Vector16{1, 2, 3, 4}.begin()));
    EXPECT_NEAR(count, draws / 24, 150);
  }

  // No lesson is loaded here; the count alone is set for the shuffle of the questions.
  f.state->screenCount = 69;
  trainer::shuffleQuestions(*f.state);
  std::vector<int16_t> questions(f.state->questionOrder.begin() + 1,
                                 f.state->questionOrder.begin() + 70);
  // Once sorted, 69 numbers that begin with 1, end with 69 and have no equal neighbours can only
  // be 1 to 69, each once.
  std::sort(questions.begin(), questions.end());
  EXPECT_EQ(questions.front(), 1);
  EXPECT_EQ(std::adjacent_find(questions.begin(), questions.end()), questions.end());
  EXPECT_EQ(questions.back(), 69);
}

}  // namespace
