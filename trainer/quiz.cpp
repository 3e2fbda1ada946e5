#include "trainer/quiz.h"

#include <array>
#include <string>
#include <vector>

#include "common/entry_fields.h"
#include "common/renderer.h"
#include "common/review_course.h"
#include "common/screen.h"
#include "common/spoken_sound.h"
#include "platform/graphics.h"
#include "platform/random.h"
#include "platform/timer.h"
#include "platform/wall_clock.h"
#include "trainer/listening.h"
#include "trainer/quiz_defaults.h"
#include "trainer/quiz_taps.h"
#include "trainer/review.h"
#include "trainer/screen_reading.h"
#include "trainer/study.h"
#include "trainer/tibren_options.h"
#include "trainer/tone_drill.h"
#include "trainer/vocabulary.h"
#include "trainer/writing_test.h"

namespace trainer {

namespace {

constexpr double GIVEN_SCALE = 1.15;
constexpr double OFFERED_SCALE = 0.45;
constexpr int END_SCREEN_MS = 2000;

struct Line {
  int x1, y1, x2, y2;
};
struct Point {
  int x, y;
};

// Draws the same pattern count times, each copy spacing pixels further right; a pattern wider than
// the spacing overlaps its neighbour.
template <size_t N>
void drawUnits(const std::array<Line, N>& unit, int count, int spacing) {
  for (int j = 0; j < count; ++j) {
    for (const Line& line : unit)
      platform::drawLine(line.x1 + spacing * j, line.y1, line.x2 + spacing * j, line.y2);
  }
}

// 24 pixels wide at the furthest, but repeated every 22: the last of 14 copies starts at 286 and
// ends at 310, just inside the top line drawn to 312.
constexpr std::array<Line, 5> CHARACTER_QUESTION_UNIT = {{
    {8, 8, 8, 24},
    {8, 8, 16, 8},
    {8, 24, 24, 24},
    {16, 8, 16, 16},
    {24, 0, 24, 24},
}};

// Spans x 10 to 78, exactly the spacing of 68, so copies join without a gap. The fourth ends at
// 204 + 78 = 282, where the closing lines begin.
constexpr std::array<Line, 14> ENGLISH_QUESTION_UNIT = {{
    {10, 0, 10, 24},
    {10, 0, 34, 0},
    {28, 12, 34, 12},
    {10, 24, 46, 24},
    {16, 0, 16, 24},
    {28, 0, 28, 12},
    {34, 0, 34, 12},
    {46, 0, 78, 0},
    {46, 0, 46, 24},
    {58, 24, 78, 24},
    {58, 12, 64, 12},
    {58, 12, 58, 24},
    {64, 12, 64, 24},
    {78, 0, 78, 24},
}};

// Spans x 5 to 50 with a spacing of 40; the seventh copy ends at 240 + 50 = 290, the place of the
// closing vertical line.
constexpr std::array<Line, 18> SOUND_QUESTION_UNIT = {{
    {5, 0, 25, 0},
    {5, 5, 20, 5},
    {10, 10, 20, 10},
    {15, 15, 25, 15},
    {25, 0, 25, 15},
    {20, 5, 20, 10},
    {10, 10, 10, 25},
    {15, 15, 15, 20},
    {10, 25, 45, 25},
    {15, 20, 40, 20},
    {40, 15, 40, 20},
    {40, 15, 30, 15},
    {45, 25, 45, 10},
    {30, 0, 30, 15},
    {30, 0, 50, 0},
    {45, 10, 35, 10},
    {35, 10, 35, 5},
    {35, 5, 50, 5},
}};

// Where the four offered items stand, position 1..4 at index 0..3.
constexpr std::array<Point, 4> CHARACTER_LABELS = {{{0, 100}, {140, 100}, {0, 150}, {140, 150}}};
constexpr std::array<Point, 4> CHARACTER_ITEMS = {{{20, 100}, {160, 100}, {20, 150}, {160, 150}}};
constexpr std::array<Point, 4> SOUND_LABELS = {{{0, 140}, {140, 140}, {0, 170}, {140, 170}}};
// The tone marks stand 10 pixels above their sound, the same distance as for the given sound.
constexpr std::array<Point, 4> SOUND_MARKS = {{{20, 130}, {160, 130}, {20, 160}, {160, 160}}};
constexpr std::array<Point, 4> SOUND_ITEMS = {{{20, 140}, {160, 140}, {20, 170}, {160, 170}}};
constexpr std::array<Point, 4> ENGLISH_LABELS = {{{20, 100}, {20, 120}, {20, 140}, {20, 160}}};
constexpr std::array<Point, 4> ENGLISH_ITEMS = {{{40, 100}, {40, 120}, {40, 140}, {40, 160}}};

const std::array<std::string, 4> POSITION_LABELS = {"1)", "2)", "3)", "4)"};

// Fills order[1..n] with a random permutation of 1..n, from the last slot on.
template <size_t N>
void shuffle(std::array<int16_t, N>& order, int n) {
  // Slot 0 stays unused, so the array needs at least n + 1 elements.
  std::array<int16_t, N> pool{};
  for (int i = 1; i <= n; ++i) pool[i] = static_cast<int16_t>(i);
  for (int i = n; i >= 1; --i) {
    // The draw covers only the first i pool entries, which are those not yet taken.
    const int j = platform::random(i) + 1;
    order[i] = pool[j];
    // Closes the gap so that no number is drawn twice. With n = 4 and j = 2, order[4] becomes 2
    // and the pool 1, 3, 4, 4; the next draw looks at the first three only.
    for (int m = j; m < n; ++m) pool[m] = pool[m + 1];
  }
}

void drawGivenItem(TibrenState& state, const common::LessonScreen& screen, char givenKind) {
  switch (givenKind) {
    case 'E':
      drawEnglishQuestionBorder();
      shuffleChoices(state);
      platform::outTextXY(60, 60, screen.meaning[0].str());
      break;
    case 'R':
      drawSoundQuestionBorder();
      shuffleChoices(state);
      common::drawToneMarkRow(60, 50, screen, 1);
      platform::outTextXY(60, 60, screen.sound[0].str());
      describeToneMarks(state, 60, 60, screen, 1);
      break;
    case 'S':  // --listen: nothing of the word
      drawHeardQuestion();
      shuffleChoices(state);
      break;
    default:  // C
      drawCharacterQuestionBorder();
      shuffleChoices(state);
      common::drawCharacterRow(characterSource(state), wordStartX(screen), 40, GIVEN_SCALE, screen,
                               1);
      describeCharacters(state, wordStartX(screen), 40, screen, 1);
      break;
  }
}

void drawOfferedItems(TibrenState& state, const common::LessonScreen& screen, char selectKind) {
  for (int p = 1; p <= 4; ++p) {
    const int c = state.choiceOrder[p];
    const std::string& label = POSITION_LABELS[p - 1];
    switch (selectKind) {
      case 'C':
        platform::outTextXY(CHARACTER_LABELS[p - 1].x, CHARACTER_LABELS[p - 1].y, label);
        common::drawCharacterRow(characterSource(state), CHARACTER_ITEMS[p - 1].x,
                                 CHARACTER_ITEMS[p - 1].y, OFFERED_SCALE, screen, c);
        describeCharacters(state, CHARACTER_ITEMS[p - 1].x, CHARACTER_ITEMS[p - 1].y, screen, c);
        break;
      case 'R':
        platform::outTextXY(SOUND_LABELS[p - 1].x, SOUND_LABELS[p - 1].y, label);
        common::drawToneMarkRow(SOUND_MARKS[p - 1].x, SOUND_MARKS[p - 1].y, screen, c);
        platform::outTextXY(SOUND_ITEMS[p - 1].x, SOUND_ITEMS[p - 1].y, screen.sound[c - 1].str());
        describeToneMarks(state, SOUND_ITEMS[p - 1].x, SOUND_ITEMS[p - 1].y, screen, c);
        break;
      default:  // E
        platform::outTextXY(ENGLISH_LABELS[p - 1].x, ENGLISH_LABELS[p - 1].y, label);
        platform::outTextXY(ENGLISH_ITEMS[p - 1].x, ENGLISH_ITEMS[p - 1].y,
                            screen.meaning[c - 1].str());
        break;
    }
  }
}

constexpr int CORRECTION_MS = 2000;

// Four lines around (x1,y1)-(x2,y2).
void drawFrame(int x1, int y1, int x2, int y2) {
  platform::drawLine(x1, y1, x2, y1);
  platform::drawLine(x2, y1, x2, y2);
  platform::drawLine(x2, y2, x1, y2);
  platform::drawLine(x1, y2, x1, y1);
}

int textWidth(const std::string& text) {
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  return 8 * static_cast<int>(end);
}

// After a wrong answer (with --review): the right choice framed, its word
// drawn again, and its number on the bottom line, for a moment.
void showRightAnswer(TibrenState& state, const common::LessonScreen& screen, char selectKind) {
  int p = 1;
  while (p < 4 && state.choiceOrder[p] != 1) ++p;
  const Point item = selectKind == 'C'   ? CHARACTER_ITEMS[p - 1]
                     : selectKind == 'R' ? SOUND_ITEMS[p - 1]
                                         : ENGLISH_ITEMS[p - 1];
  switch (selectKind) {
    case 'C':
      drawFrame(item.x - 4, item.y - 4, item.x + 27 * common::syllableCount(screen) + 2,
                item.y + 27);
      common::drawCharacterRow(characterSource(state), item.x, item.y, OFFERED_SCALE, screen, 1);
      break;
    case 'R':
      drawFrame(item.x - 4, item.y - 12, item.x + textWidth(screen.sound[0].str()) + 3,
                item.y + 10);
      break;
    default:  // E
      drawFrame(item.x - 4, item.y - 3, item.x + textWidth(screen.meaning[0].str()) + 3,
                item.y + 10);
      break;
  }
  for (int x = 10; x < 10 + 8 * 33; x += 8) common::eraseCell(state.session, x, 190);
  platform::outTextXY(10, 190, "The right answer is " + POSITION_LABELS[p - 1]);
  platform::delay_ms(CORRECTION_MS);
}

}  // namespace

void shuffleQuestions(TibrenState& state) {
  shuffle(state.questionOrder, state.screenCount);
}

void shuffleChoices(TibrenState& state) {
  shuffle(state.choiceOrder, CHOICE_SLOTS);
}

namespace {

// One test as it runs: how it asks, where it stands, the screens missed.
struct TestRun {
  TestRun(TibrenState& s, const TibrenOptions& options)
      : state(s),
        kinds(testKindsOf(s)),
        method(common::lessonMethod(s.session.settings.lessonFile.str())),
        drill(options.tones),
        writing(options.write),
        review(s.review.on) {}

  TibrenState& state;
  TestKinds kinds;
  char method;
  bool drill;    // --tones
  bool writing;  // --write
  bool review;   // --review: the questions due, every answer logged
  int questions = 0;
  int q = 0;       // the question asked last, 1..questions
  int missed = 0;  // screens in studyList
  AnswerQueue answers;
  // With --review: the question of the last answer, which U takes back.
  struct Answer {
    int q = 0;
    uint64_t id = 0;
    bool wrong = false;
  } last;
  std::vector<const common::LessonScreen*> words;  // the course's, for fresh choices

  void miss(int k) {
    missed = missed + 1;
    state.studyList[missed] = static_cast<int16_t>(k);
    state.studyList[missed + 1] = END_MARK;
  }
  // The answer is in the log, on the disk, before anything else is shown;
  // one that cannot be written yet waits, in order, for the next answer.
  void logged(bool written) {
    if (!written && !answers.told) {
      answers.told = true;
      common::showMessage(state.session, "  Answers wait to be saved  ");
    }
  }
};

// The questions of the test into questionOrder: with --review the screens
// due and the day's new ones, else every screen in random order. False when
// a review has nothing due (it has said when the next is).
bool planQuestions(TestRun& run) {
  run.questions = run.state.screenCount;
  if (!run.review) {
    shuffleQuestions(run.state);
    return true;
  }
  int64_t nextDue_ms = 0;
  run.questions = planReview(run.state, platform::utcNow_ms(), nextDue_ms);
  if (run.questions > 0)
    return true;
  platform::setLineThickness(common::lineThickness(run.state.session.settings));
  endReviewSession(run.state);
  showNothingDue(nextDue_ms);
  return false;
}

// Writing practice: the word is written, not chosen; one that cannot be
// written (no character loaded) is left out. True when the test is over.
bool askWritten(TestRun& run, int k) {
  const WrittenWord written = writeWord(run.state, k);
  if (written.asked && !written.quit) {
    if (run.review)
      run.logged(logWrittenWord(run.state, run.answers, k, run.kinds, written));
    if (written.grade == common::Grade::again)
      run.miss(k);
  }
  return written.quit || run.q == run.questions;
}

// U: the last answer taken back and its question asked again.
void takeBack(TestRun& run) {
  logUndo(run.state, run.answers, run.state.questionOrder[run.last.q], run.last.id);
  if (run.last.wrong) {
    run.missed = run.missed - 1;
    run.state.studyList[run.missed + 1] = END_MARK;
  }
  run.q = run.last.q - 1;
  run.last = TestRun::Answer{};
}

// One question of four choices, asked and answered. True when the test is over.
bool askChosen(TestRun& run, int k, common::LessonScreen& asked) {
  TibrenState& state = run.state;
  const common::SettingsRecord& settings = state.session.settings;
  // The review draws the wrong choices afresh from the course's words.
  if (run.review && !run.drill)
    common::drawFreshChoices(asked, run.words, &platform::random);
  platform::clearDevice();
  drawGivenItem(state, asked, run.kinds.given);
  drawOfferedItems(state, asked, run.kinds.select);
  platform::outTextXY(10, 190, TEST_PROMPT);
  const uint64_t asked_ms = platform::now_ms();
  // U only while there is an answer to take back (none yet, or the one
  // before already taken back): else it is a key the test does not use, and
  // the question stays as it is drawn.
  const bool undo = run.review && run.last.id != 0;
  const char key =
      run.kinds.given == 'S'
          ? readHeardAnswer(state, state.lessonTable[k], run.kinds.select, undo)
          : common::readMenuKey(state.session, undo ? "1234QU" : "1234Q",
                                "   Must  be  1 thru 4  or Q  ", offeredTaps(run.kinds.select));
  if (key == 'U') {
    takeBack(run);
    return false;
  }
  if (key == 'Q')
    return true;
  // The right answer is heard after every answer, over the wrong answer's tones.
  common::sayChoice(state.lessonTable[k], 1, settings.lessonFile.str());
  const int choice = state.choiceOrder[key - '0'];
  if (run.review) {
    run.logged(logAnswer(state, run.answers, k, run.kinds, choice,
                         static_cast<int64_t>(platform::now_ms() - asked_ms)));
    run.last = {run.q, run.answers.lastId, choice != 1};
  }
  if (choice != 1) {
    common::showWrongAnswer(state.session, "  Sorry that was wrong  ");
    if (run.review)
      showRightAnswer(state, asked, run.kinds.select);
    run.miss(k);
  }
  return run.q == run.questions;
}

// After the last question: the answers still waiting written (what cannot be
// is said, and lost), then the missed screens studied, or the whole lesson
// made the study list again.
void endTest(TestRun& run) {
  TibrenState& state = run.state;
  if (run.review && !writeWaitingAnswers(run.answers))
    common::showMessage(state.session, "  Answers cannot be saved  ");
  platform::setLineThickness(common::lineThickness(state.session.settings));
  platform::clearDevice();
  common::drawCornerFrame();
  if (state.studyList[1] != END_MARK) {
    platform::outTextXY(100, 100, "You missed these words");
    platform::delay_ms(END_SCREEN_MS);
    common::DialogState studied = common::DialogState::open;
    studyScreens(state, studied);
  } else {
    platform::outTextXY(100, 100, "You made no mistakes !");
    platform::delay_ms(END_SCREEN_MS);
    studyWholeLesson(state);
  }
  if (run.review)
    endReviewSession(state);
}

}  // namespace

void runTest(TibrenState& state, common::DialogState& done) {
  TestRun run(state, tibrenOptions());
  // Small characters side by side read better in thin lines.
  if (run.kinds.select == 'C')
    platform::setLineThickness(1);
  state.studyList[1] = END_MARK;
  platform::randomize();
  if (!planQuestions(run)) {
    done = common::DialogState::done;
    return;
  }
  // A folder whose lock the plan waited for in vain is not waited for again.
  run.answers.lockMissed = run.review && state.reviewSession.lessonUnread;
  for (const common::LessonScreen& word : state.reviewSession.words) run.words.push_back(&word);

  // A table without screens has no question to ask.
  bool over = run.questions == 0;
  while (!over) {
    run.q = run.q + 1;
    const int k = state.questionOrder[run.q];
    common::LessonScreen asked = state.lessonTable[k];
    // A word without a syllable to ask is left out of the drill.
    if (run.drill &&
        !toneDrillScreen(state.lessonTable[k], run.method, asked, drillContext(state))) {
      over = run.q == run.questions;
      continue;
    }
    over = run.writing ? askWritten(run, k) : askChosen(run, k, asked);
  }
  endTest(run);
  done = common::DialogState::done;
}

void drawCharacterQuestionBorder() {
  platform::drawLine(0, 0, 312, 0);
  drawUnits(CHARACTER_QUESTION_UNIT, 14, 22);
}

void drawEnglishQuestionBorder() {
  drawUnits(ENGLISH_QUESTION_UNIT, 4, 68);
  platform::drawLine(282, 0, 288, 0);
  platform::drawLine(288, 0, 288, 24);
  platform::drawLine(282, 24, 288, 24);
}

void drawSoundQuestionBorder() {
  platform::drawLine(5, 0, 5, 25);
  drawUnits(SOUND_QUESTION_UNIT, 7, 40);
  platform::drawLine(290, 0, 290, 25);
}

}  // namespace trainer
