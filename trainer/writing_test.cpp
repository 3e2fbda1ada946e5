/*
 * Runs a written question from the first stroke to the grade. writeWord collects the strokes of
 * the word's characters into one Writing value, then hands its characters in turn to
 * writeCharacter, which loops over keys and pointer events until the character ends with an
 * Outcome. Pointer positions become grid points for matchStroke, and redraw rebuilds the whole
 * screen from Writing after each judged stroke, so the learner's own ink never outlives its
 * judgement. Misses and strokes add up in the WrittenWord over the whole word; logWrittenWord
 * later turns that result into a review answer.
 */
#include "trainer/writing_test.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "common/entry_fields.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "common/tap_areas.h"
#include "platform/graphics.h"
#include "platform/pointer.h"
#include "platform/timer.h"
#include "trainer/review.h"
#include "trainer/stroke_match.h"

namespace trainer {

namespace {

// The grid to write in: 3 pixels a grid unit, its frame around it.
constexpr int BOX_X = WRITING_BOX_X, BOX_Y = WRITING_BOX_Y;
constexpr double BOX_SCALE = WRITING_BOX_SCALE;
// 50 grid units at 3 pixels each; a change of BOX_SCALE needs this changed with it.
constexpr int BOX_SIDE = 150;
constexpr int LEFT_X = 8;
constexpr int MESSAGE_Y = 96;
constexpr int WORD_Y = 120;         // the characters written so far
constexpr double WORD_SCALE = 0.5;  // 30 pixels apart
constexpr int MISSES_FOR_HINT = 3;
constexpr int MISS_SHOWN_MS = 400;  // a missed stroke stays this long
constexpr int GRADE_SHOWN_MS = 1500;
constexpr const char* KEYS_LINE_1 = "H Hint  S Skip";
constexpr const char* KEYS_LINE_2 = "G Give up  Quit";
constexpr const char* WRONG_KEY = "  Must be H, S, G or Q  ";

struct ScreenPoint {
  int x = 0, y = 0;
};

// Grid point (10, 20) lands on pixel (182, 96): 152 + 30 across and 36 + 60 down.
ScreenPoint onScreen(const GridPoint& p) {
  return {BOX_X + common::roundHalfAway(p.x * BOX_SCALE),
          BOX_Y + common::roundHalfAway(p.y * BOX_SCALE)};
}

// The inverse of onScreen, but without rounding: pixel 153 across gives 1/3 of a grid unit.
// Nothing is clamped, so a pointer left of or above the grid gives negative coordinates.
GridPoint onGrid(int x, int y) {
  return {(x - BOX_X) / BOX_SCALE, (y - BOX_Y) / BOX_SCALE};
}

void drawPath(const StrokePath& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    const ScreenPoint a = onScreen(path[i - 1]), b = onScreen(path[i]);
    platform::drawLine(a.x, a.y, b.x, b.y);
  }
}

// A hint: the stroke in dashes, 3 pixels drawn of every 6.
void drawDashed(const StrokePath& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    const ScreenPoint a = onScreen(path[i - 1]), b = onScreen(path[i]);
    // Two points on the same pixel give length 0; the loop below then does not run, so nothing is
    // divided by zero.
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    for (double at = 0; at < length; at += 6) {
      // The last dash is cut at the segment's end: with a length of 20 the dashes run 0-3, 6-9,
      // 12-15 and 18-20. The pattern starts anew at each segment.
      const double t1 = at / length, t2 = std::min(at + 3, length) / length;
      platform::drawLine(a.x + common::roundHalfAway(t1 * (b.x - a.x)),
                         a.y + common::roundHalfAway(t1 * (b.y - a.y)),
                         a.x + common::roundHalfAway(t2 * (b.x - a.x)),
                         a.y + common::roundHalfAway(t2 * (b.y - a.y)));
    }
  }
}

void drawBox() {
  const int x1 = BOX_X - 2, y1 = BOX_Y - 2, x2 = BOX_X + BOX_SIDE, y2 = BOX_Y + BOX_SIDE;
  platform::drawLine(x1, y1, x2, y1);
  platform::drawLine(x2, y1, x2, y2);
  platform::drawLine(x2, y2, x1, y2);
  platform::drawLine(x1, y2, x1, y1);
  // The middle lines as dots, as on squared writing paper.
  const int midX = BOX_X + BOX_SIDE / 2 - 1, midY = BOX_Y + BOX_SIDE / 2 - 1;
  for (int at = 4; at < BOX_SIDE - 4; at += 8) {
    platform::drawLine(BOX_X + at, midY, BOX_X + at + 1, midY);
    platform::drawLine(midX, BOX_Y + at, midX, BOX_Y + at + 1);
  }
}

// The character being written and what the screen says of it.
struct Writing {
  const common::LessonScreen* screen = nullptr;
  std::vector<int> numbers;                  // the word's characters that can be written
  // Runs parallel to numbers: entry i holds the strokes of numbers[i], and is never empty.
  std::vector<std::vector<StrokePath>> all;  // their strokes
  size_t character = 0;                      // the one being written
  // Counts the strokes already matched, so it equals the number of strokes once the character is
  // finished.
  size_t stroke = 0;                         // its next stroke
  // Misses of the current stroke alone, set back by a match; word.misses keeps the total.
  int strokeMisses = 0;
  bool hint = false;
  WrittenWord word;
};

// Clears the screen and draws everything again from `w`, which is how missed ink and an old hint
// disappear. Needs w.character to be a valid index.
void redraw(const TibrenState& state, const Writing& w, const std::string& message) {
  platform::clearDevice();
  const common::LessonScreen& screen = *w.screen;
  platform::outTextXY(LEFT_X, 4, screen.meaning[0].str());
  common::drawToneMarkRow(LEFT_X, 14, screen, 1);
  platform::outTextXY(LEFT_X, 24, screen.sound[0].str());
  const std::vector<StrokePath>& strokes = w.all[w.character];
  platform::outTextXY(
      LEFT_X, 44,
      "Character " + std::to_string(w.character + 1) + " of " + std::to_string(w.numbers.size()));
  // finishCharacter sets w.stroke past the last stroke; the minimum then shows "Stroke 5 of 5"
  // rather than 6 of 5.
  platform::outTextXY(LEFT_X, 58,
                      "Stroke " + std::to_string(std::min(w.stroke + 1, strokes.size())) + " of " +
                          std::to_string(strokes.size()));
  platform::outTextXY(LEFT_X, 72, "Misses " + std::to_string(w.word.misses));
  if (!message.empty())
    platform::outTextXY(LEFT_X, MESSAGE_Y, message);
  common::CharacterSource quick = characterSource(state);
  // The characters already written appear at once, without pause or stroke delay, since they are
  // drawn again at every redraw.
  quick.pauseBefore = false;
  quick.strokeDelay = 0;
  for (size_t c = 0; c < w.character; ++c)
    common::drawCharacter(quick, LEFT_X + 30 * static_cast<int>(c), WORD_Y, w.numbers[c],
                          WORD_SCALE);
  platform::outTextXY(LEFT_X, 160, KEYS_LINE_1);
  platform::outTextXY(LEFT_X, 172, KEYS_LINE_2);
  drawBox();
  for (size_t s = 0; s < w.stroke && s < strokes.size(); ++s) drawPath(strokes[s]);
  if (w.hint && w.stroke < strokes.size())
    drawDashed(strokes[w.stroke]);
}

common::TapAreas keyTaps() {
  // Position and text must be the same as where redraw writes the two key lines, or the taps miss
  // the words.
  common::TapAreas taps;
  common::addWordTaps(taps, LEFT_X, 160, KEYS_LINE_1, "HS", 2);
  common::addWordTaps(taps, LEFT_X, 172, KEYS_LINE_2, "GQ", 2);
  return taps;
}

std::string missText(StrokeVerdict verdict) {
  switch (verdict) {
    case StrokeVerdict::backwards:
      return "Other way round";
    case StrokeVerdict::laterStroke:
      return "Not yet: order";
    case StrokeVerdict::tooShort:
      return "Draw the stroke";
    default:
      return "Missed";
  }
}

// A skip ends one character and a give-up the whole word, and both count as skipped in the grade;
// quit leaves the word ungraded.
enum class Outcome { written, skipped, gaveUp, quit };

// Draws the rest of the character whole, stroke by stroke, in the grid.
void finishCharacter(TibrenState& state, Writing& w) {
  // Marking all strokes as done makes redraw show them all and no hint, before the character is
  // drawn over them from its record.
  w.stroke = w.all[w.character].size();
  w.hint = false;
  redraw(state, w, "");
  common::drawCharacter(characterSource(state), BOX_X, BOX_Y, w.numbers[w.character], BOX_SCALE);
}

// One character, until it is written, skipped or given up, or the test quit.
Outcome writeCharacter(TibrenState& state, Writing& w) {
  const std::vector<StrokePath>& strokes = w.all[w.character];
  w.stroke = 0;
  w.strokeMisses = 0;
  w.hint = false;
  std::string message;
  redraw(state, w, message);
  const common::TapAreas taps = keyTaps();
  StrokePath ink;
  ScreenPoint last;
  bool drawing = false;
  // A key, typed or tapped: the outcome it ends the character with, if any.
  auto takeKey = [&](char key) -> std::optional<Outcome> {
    switch (common::upperCaseKey(key)) {
      case 'Q':
        return Outcome::quit;
      case 'S':
        return Outcome::skipped;
      case 'G':
        return Outcome::gaveUp;
      case 'H':
        // Asking again while the hint is showing costs no second miss. A hint that came from
        // repeated misses is free as well.
        if (!w.hint)
          ++w.word.misses;
        w.hint = true;
        redraw(state, w, "Hint");
        return std::nullopt;
      default:
        common::showMessage(state.session, WRONG_KEY);
        return std::nullopt;
    }
  };
  const platform::TapArea* pressedOn = nullptr;
  while (w.stroke < strokes.size()) {
    const platform::Input input = platform::readInput();
    if (!input.isPointer) {
      if (const std::optional<Outcome> outcome = takeKey(static_cast<char>(input.key)))
        return *outcome;
      continue;
    }
    const platform::PointerEvent& p = input.pointer;
    // A press either starts on a key's word or starts a stroke, and stays that until the release.
    // Ink from an earlier press is dropped here.
    if (p.action == platform::PointerAction::down) {
      // The keys' words answer a tap, not a stroke.
      pressedOn = nullptr;
      for (const platform::TapArea& area : taps)
        if (platform::inArea(area, p.x, p.y))
          pressedOn = &area;
      drawing = pressedOn == nullptr;
      ink = {onGrid(p.x, p.y)};
      last = {p.x, p.y};
      continue;
    }
    if (pressedOn != nullptr) {
      // The key counts only if the release is in the same area as the press, so sliding off the
      // word cancels it.
      if (p.action == platform::PointerAction::up) {
        const platform::TapArea* tapped =
            platform::inArea(*pressedOn, p.x, p.y) ? pressedOn : nullptr;
        pressedOn = nullptr;
        if (tapped != nullptr) {
          if (const std::optional<Outcome> outcome = takeKey(static_cast<char>(tapped->key)))
            return *outcome;
        }
      }
      continue;
    }
    // Moves and releases without a press in this character, such as a mouse moving with no button
    // down, leave no ink.
    if (!drawing)
      continue;
    // The line under the pointer follows it at once.
    platform::drawLine(last.x, last.y, p.x, p.y);
    last = {p.x, p.y};
    ink.push_back(onGrid(p.x, p.y));
    if (p.action != platform::PointerAction::up)
      continue;
    // The release point is already in the ink, so the stroke is judged with its end included.
    drawing = false;
    const StrokeMatch match = matchStroke(ink, strokes, w.stroke);
    if (match.matched()) {
      ++w.stroke;
      ++w.word.strokes;
      w.strokeMisses = 0;
      w.hint = false;
      message.clear();
    } else if (match.verdict == StrokeVerdict::tooShort) {
      message = missText(match.verdict);  // a slip of the finger is no miss
    } else {
      ++w.word.misses;
      ++w.strokeMisses;
      platform::outTextXY(LEFT_X, MESSAGE_Y, "                 ");
      message = missText(match.verdict);
      platform::outTextXY(LEFT_X, MESSAGE_Y, message);
      // The missed line stays visible beside its message for this time; the redraw below removes
      // it.
      platform::delay_ms(MISS_SHOWN_MS);
      // The hint then stays until the stroke is matched, as only a match clears it here.
      if (w.strokeMisses >= MISSES_FOR_HINT)
        w.hint = true;
    }
    redraw(state, w, message);
  }
  return Outcome::written;
}

// The first loaded record of this number.
const common::CharacterRecord* loaded(const TibrenState& state, int number) {
  // Slots count from 1. The pointer leads into the state's own table, so it holds only while that
  // table is unchanged.
  for (int slot = 1; slot <= CHARACTER_SLOTS; ++slot)
    if (state.characterTable[slot].dictionaryNumber == number)
      return &state.characterTable[slot];
  return nullptr;
}

const char* gradeText(common::Grade grade) {
  switch (grade) {
    case common::Grade::easy:
      return "Easy";
    case common::Grade::good:
      return "Good";
    case common::Grade::hard:
      return "Hard";
    default:
      return "Again";
  }
}

}  // namespace

// With no writable character the result comes back with asked false. After a quit the grade is
// still the default, good, so quit must be looked at before the grade.
WrittenWord writeWord(TibrenState& state, int k) {
  Writing w;
  w.screen = &state.lessonTable[k];
  for (int16_t number : w.screen->characterNumber[0]) {
    // 0 marks an unused place in the word and is not looked up. Characters not loaded or without
    // strokes are passed over, so "Character 1 of 2" counts only those that can be written.
    const common::CharacterRecord* record = number != 0 ? loaded(state, number) : nullptr;
    if (record == nullptr)
      continue;
    std::vector<StrokePath> strokes = recordStrokes(*record);
    if (strokes.empty())
      continue;
    w.numbers.push_back(number);
    w.all.push_back(std::move(strokes));
  }
  if (w.numbers.empty())
    return w.word;
  w.word.asked = true;
  const uint64_t start_ms = platform::now_ms();
  bool skipped = false;
  for (w.character = 0; w.character < w.numbers.size(); ++w.character) {
    const Outcome outcome = writeCharacter(state, w);
    if (outcome == Outcome::quit) {
      w.word.quit = true;
      return w.word;
    }
    if (outcome == Outcome::gaveUp) {
      skipped = true;
      // Shows the current character and all those after it. The loop leaves the index one past the
      // end, so it is set back to the last character.
      for (; w.character < w.numbers.size(); ++w.character) finishCharacter(state, w);
      w.character = w.numbers.size() - 1;
      break;
    }
    skipped = skipped || outcome == Outcome::skipped;
    finishCharacter(state, w);
  }
  // The time includes the pauses after misses and the drawing of finished characters, but not the
  // showing of the grade.
  w.word.writing_ms = static_cast<int64_t>(platform::now_ms() - start_ms);
  w.word.grade = writingGrade(w.word.misses, w.word.strokes, w.word.writing_ms, skipped);
  platform::outTextXY(LEFT_X, MESSAGE_Y, gradeText(w.word.grade));
  platform::delay_ms(GRADE_SHOWN_MS);
  return w.word;
}

bool logWrittenWord(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds,
                    const WrittenWord& word) {
  // Any grade but again gives 1 to 3: no miss is 1, one miss 2, two or more 3. The word must have
  // been graded first, because asked and quit are not looked at here.
  const int choice = word.grade == common::Grade::again ? 4 : 1 + std::min(word.misses, 2);
  return logGradedAnswer(state, answers, k, kinds, word.grade, choice, word.writing_ms);
}

}  // namespace trainer
