/*
 * Draws characters, rows and tone marks on a headless machine and compares the full list of
 * recorded events with lists written by hand. Both sides become short strings in the same format,
 * so order, coordinates and pauses are compared at once. A CharacterSource carries the record
 * table, its count, whether to pause before drawing and the delay after a stroke; a row is four
 * such characters side by side. The form and listing drawings at the end take a record directly
 * and follow their own rules for unused lines.
 */
#include "common/renderer.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/backends/headless/headless.h"

using platform::TraceKind;

namespace {

using common::CharacterRecord;
using common::CharacterSource;
using common::StrokeLine;

// Every event since the last clear, as short strings, so that an unexpected
// event of any kind (a colour or thickness change, a stray pause) shows up.
std::vector<std::string> drawn(const platform::HeadlessMachine& machine) {
  std::vector<std::string> out;
  for (const platform::TraceEvent& e : machine.events()) {
    if (e.ev == TraceKind::line) {
      out.push_back("line " + std::to_string(e.x1) + " " + std::to_string(e.y1) + " " +
                    std::to_string(e.x2) + " " + std::to_string(e.y2));
    } else {
      out.push_back(std::string(platform::traceKindName(e.ev)) + " " + std::to_string(e.value));
    }
  }
  return out;
}

std::string line(int x1, int y1, int x2, int y2) {
  return "line " + std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
         std::to_string(y2);
}
std::string pause(int ms) {
  return "pause " + std::to_string(ms);
}

// A character whose lines j = 1.. are given in order (an all-zero line is unused).
CharacterRecord character(int number, std::initializer_list<StrokeLine> lines) {
  CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  int j = 0;
  for (const StrokeLine& l : lines) record.lines[j++] = l;
  return record;
}

class RendererTest : public ::testing::Test {
 protected:
  RendererTest() { machine.clearEvents(); }
  platform::HeadlessMachine machine;
};

TEST(RoundHalfAway, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(common::roundHalfAway(2.5), 3);
  EXPECT_EQ(common::roundHalfAway(-2.5), -3);
  EXPECT_EQ(common::roundHalfAway(2.4999), 2);
  EXPECT_EQ(common::roundHalfAway(-0.4), 0);
  EXPECT_EQ(common::roundHalfAway(55.2), 55);
}

TEST_F(RendererTest, StrokesPauseOnceAfterTheirLastLineAndTibrenPausesTwiceBefore) {
  // Lines 1 and 2 are one stroke; line 3 is unused; line 4 is a stroke of its own.
  const CharacterRecord records[] = {character(
      12, {{1, 10, 10, 20, 10}, {0, 20, 10, 20, 30}, {0, 0, 0, 0, 0}, {0, 5, 5, 40, 40}})};
  const std::vector<std::string> strokes = {line(110, 60, 120, 60), line(120, 60, 120, 80),
                                            pause(500), line(105, 55, 140, 90), pause(500)};

  common::drawCharacter(CharacterSource{records, 1, true, 500}, 100, 50, 12, 1.0);
  std::vector<std::string> tibren = {pause(500), pause(500)};
  tibren.insert(tibren.end(), strokes.begin(), strokes.end());
  EXPECT_EQ(drawn(machine), tibren);

  machine.clearEvents();
  common::drawCharacter(CharacterSource{records, 1, false, 500}, 100, 50, 12, 1.0);
  EXPECT_EQ(drawn(machine), strokes);
}

TEST_F(RendererTest, NumberZeroDrawsNothingAndMakesNoPause) {
  // Even a table slot that holds number 0 with a used line is not drawn.
  const CharacterRecord records[] = {character(0, {{0, 10, 10, 20, 20}})};
  // Zero stands for an empty slot, so even the pauses before drawing are left out.
  for (bool pauseBefore : {true, false}) {
    SCOPED_TRACE(pauseBefore ? "pause before" : "no pause before");
    common::drawCharacter(CharacterSource{records, 1, pauseBefore, 1000}, 0, 0, 0, 1.0);
  }
  EXPECT_TRUE(drawn(machine).empty());
}

TEST_F(RendererTest, MissingCharacterIsACrossAtTheScaleWithoutPausesOfItsOwn) {
  const CharacterRecord records[] = {character(5, {{0, 10, 10, 20, 20}})};
  struct Case {
    double scale;
    int near, far;
  };
  // The corners are 2 and 48 times the scale, rounded: 0.45 gives 0.9 and 21.6, so 1 and 22; 1.15
  // gives 2.3 and 55.2, so 2 and 55.
  for (const Case& c : {Case{1.0, 2, 48}, Case{0.45, 1, 22}, Case{1.15, 2, 55}, Case{0.5, 1, 24}}) {
    SCOPED_TRACE(c.scale);
    machine.clearEvents();
    common::drawCharacter(CharacterSource{records, 1, true, 100}, 30, 40, 6, c.scale);
    EXPECT_EQ(drawn(machine),
              (std::vector<std::string>{pause(100), pause(100),
                                        line(30 + c.near, 40 + c.near, 30 + c.far, 40 + c.far),
                                        line(30 + c.near, 40 + c.far, 30 + c.far, 40 + c.near)}));
  }
}

TEST_F(RendererTest, EveryRecordWithTheNumberIsDrawnAndAFoundCharacterNeedsNoUsedLines) {
  const CharacterRecord records[] = {character(12, {{0, 1, 1, 2, 2}}), character(7, {}),
                                     character(12, {{0, 3, 3, 4, 4}})};
  const CharacterSource source{records, 3, false, 100};
  common::drawCharacter(source, 0, 0, 12, 1.0);
  // The search goes on past the first match: both records with number 12 are drawn in table order,
  // each with its own pause.
  EXPECT_EQ(drawn(machine),
            (std::vector<std::string>{line(1, 1, 2, 2), pause(100), line(3, 3, 4, 4), pause(100)}));

  // Number 7 is loaded but has no used line: nothing at all, and no cross.
  machine.clearEvents();
  common::drawCharacter(source, 0, 0, 7, 1.0);
  EXPECT_TRUE(drawn(machine).empty());
}

TEST_F(RendererTest, ScaledPointsAreRoundedHalvesAwayFromZero) {
  const CharacterRecord records[] = {character(3, {{1, 5, 9, 49, 48}})};
  common::drawCharacter(CharacterSource{records, 1, false, 500}, 10, 20, 3, 0.5);
  // Halving 5, 9, 49 and 48 gives 2.5, 4.5, 24.5 and 24, rounded to 3, 5, 25 and 24; with the
  // origin 10, 20 that is 13, 25, 35 and 44. The only line has flag 1, so the stroke is not
  // finished and the delay of 500 brings no pause.
  EXPECT_EQ(drawn(machine), (std::vector<std::string>{line(13, 25, 35, 44)}));
}

TEST_F(RendererTest, NoDelayMakesNoPauseEvents) {
  const CharacterRecord records[] = {character(3, {{0, 5, 5, 9, 9}, {0, 9, 9, 20, 9}})};
  // A delay of 0 leaves out the two pauses before drawing as well, rather than recording them with
  // length 0. Number 4 is not in the table and so draws the cross.
  common::drawCharacter(CharacterSource{records, 1, true, 0}, 0, 0, 3, 1.0);
  common::drawCharacter(CharacterSource{records, 1, true, 0}, 0, 0, 4, 1.0);
  EXPECT_EQ(drawn(machine), (std::vector<std::string>{line(5, 5, 9, 9), line(9, 9, 20, 9),
                                                      line(2, 2, 48, 48), line(2, 48, 48, 2)}));
}

TEST_F(RendererTest, CharacterRowKeepsTheColumnsOfEmptySlots) {
  const CharacterRecord records[] = {character(12, {{0, 1, 1, 10, 10}}),
                                     character(7, {{0, 1, 1, 10, 10}})};
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  // Choice 2 of the call is index 1 here. The two zeros draw nothing but keep their columns, so 7
  // starts at 30 + 3 * 60 = 210.
  screen.characterNumber[1] = {12, 0, 0, 7};
  common::drawCharacterRow(CharacterSource{records, 2, false, 0}, 30, 40, 1.0, screen, 2);
  EXPECT_EQ(drawn(machine),
            (std::vector<std::string>{line(31, 41, 40, 50), line(211, 41, 220, 50)}));
}

TEST_F(RendererTest, CharacterRowColumnsFollowTheScale) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  screen.characterNumber[3] = {9, 9, 9, 9};  // not loaded: four crosses
  struct Case {
    double scale;
    int step, near, far;
  };
  for (const Case& c : {Case{1.0, 60, 2, 48}, Case{1.15, 69, 2, 55}, Case{0.45, 27, 1, 22}}) {
    SCOPED_TRACE(c.scale);
    machine.clearEvents();
    // An empty table may be a null pointer with count 0; each number is then missing. The column
    // step is 60 times the scale: 69 at 1.15 and 27 at 0.45.
    common::drawCharacterRow(CharacterSource{nullptr, 0, false, 0}, 0, 0, c.scale, screen, 4);
    std::vector<std::string> expected;
    for (int s = 0; s < 4; ++s) {
      const int x = s * c.step;
      expected.push_back(line(x + c.near, c.near, x + c.far, c.far));
      expected.push_back(line(x + c.near, c.far, x + c.far, c.near));
    }
    EXPECT_EQ(drawn(machine), expected);
  }
}

TEST_F(RendererTest, ToneMarksDrawDotsBeforeSegments) {
  struct Case {
    int tone;
    std::vector<std::string> lines;
  };
  // Tone 6 is the dots of tone 7 followed by the bowl of tone 3 set two rows higher, which keeps
  // it above the dots on row 26. Tone 5 draws nothing, and neither do 0 and 8 on either side of
  // the range.
  const Case cases[] = {
      {1, {line(50, 22, 54, 22), line(54, 22, 58, 22)}},
      {2, {line(50, 24, 54, 22), line(54, 22, 58, 20)}},
      {3, {line(50, 24, 54, 26), line(54, 26, 58, 24)}},
      {4, {line(50, 20, 54, 22), line(54, 22, 58, 24)}},
      {5, {}},
      {6, {line(50, 26, 51, 26), line(57, 26, 58, 26), line(50, 22, 54, 24), line(54, 24, 58, 22)}},
      {7, {line(50, 26, 51, 26), line(57, 26, 58, 26)}},
      {0, {}},
      {8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    machine.clearEvents();
    common::drawToneMark(50, 20, c.tone);
    EXPECT_EQ(drawn(machine), c.lines);
  }
}

TEST_F(RendererTest, ToneMarkRowStandsOverTheLetterAtEachPlace) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  // A mark starts at 40 + 8 * (place - 1): place 3 gives 56, place 2 gives 48, and place 0 gives
  // 32, one cell left of the text. The tone 5 at place 1 leaves no event.
  screen.tonePlace[2] = {3, 1, 0, 2};
  screen.toneNumber[2] = {1, 5, 4, 7};
  common::drawToneMarkRow(40, 100, screen, 3);
  EXPECT_EQ(drawn(machine),
            (std::vector<std::string>{line(56, 102, 60, 102), line(60, 102, 64, 102),  // place 3
                                      line(32, 100, 36, 102), line(36, 102, 40, 104),  // place 0
                                      line(48, 106, 49, 106), line(55, 106, 56, 106)}));
}

TEST_F(RendererTest, FormToneMarkHasADeeperSixAndLongerDots) {
  struct Case {
    int tone;
    std::vector<std::string> lines;
  };
  // With place 3 the marks start at x 8 * (3 - 1) = 16, and their top row is 82. Compared with
  // drawToneMark, the low point of tone 6 lies 6 rows down instead of 4, and each dot runs 2
  // pixels instead of 1.
  const Case cases[] = {
      {1, {line(16, 84, 20, 84), line(20, 84, 24, 84)}},
      {2, {line(16, 86, 20, 84), line(20, 84, 24, 82)}},
      {6, {line(16, 88, 18, 88), line(22, 88, 24, 88), line(16, 84, 20, 88), line(20, 88, 24, 84)}},
      {7, {line(16, 88, 18, 88), line(22, 88, 24, 88)}},
      {5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tone);
    machine.clearEvents();
    CharacterRecord record = common::newCharacter();
    record.toneNumber = static_cast<uint8_t>(c.tone);
    record.tonePlace = 3;
    common::drawFormToneMark(record);
    EXPECT_EQ(drawn(machine), c.lines);
  }
}

TEST_F(RendererTest, FormLinesSkipUnusedLinesAndTheMarker99) {
  const CharacterRecord record = character(1, {{1, 10, 10, 20, 20},
                                               {0, 99, 1, 2, 3},
                                               {0, 20, 20, 30, 30},
                                               {0, 0, 0, 0, 0},
                                               {0, 1, 1, 2, 2}});
  common::drawFormLines(record, 100);
  EXPECT_EQ(drawn(machine), (std::vector<std::string>{line(10, 10, 20, 20), line(20, 20, 30, 30),
                                                      pause(100), line(1, 1, 2, 2), pause(100)}));
}

TEST_F(RendererTest, ListingDrawsLineOneAlwaysAndStopsAtTheFirstUnusedLine) {
  // Line 1 unused, line 2 used, line 3 unused, line 4 used behind the gap.
  CharacterRecord record =
      character(1, {{0, 0, 0, 0, 0}, {1, 5, 6, 7, 8}, {0, 0, 0, 0, 0}, {0, 9, 9, 9, 9}});
  common::drawListingLines(record, 500);
  EXPECT_EQ(drawn(machine),
            (std::vector<std::string>{line(100, 0, 100, 0), pause(500), line(105, 6, 107, 8)}));

  // All forty lines used: all drawn, and nothing past the last.
  machine.clearEvents();
  // No unused line stops the loop here, so the end of the array has to. Flag 1 throughout means
  // that no stroke is finished and no pause appears.
  for (StrokeLine& l : record.lines) l = {1, 1, 2, 3, 4};
  common::drawListingLines(record, 500);
  const std::vector<std::string> forty(40, line(101, 2, 103, 4));
  EXPECT_EQ(drawn(machine), forty);
}

}  // namespace
