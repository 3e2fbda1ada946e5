// Drawing the current screen and loading its characters.
#include "lesson_editor/screen_display.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/lesson_editor/meldor_fixture.h"

using platform::TraceKind;

namespace {

using lesson_editor::displaySlot;
using lesson_editor::loadDisplayCharacters;
using lesson_editor::showCurrentScreen;
using meldortest::character;
using meldortest::MeldorParts;
using meldortest::writeCharacters;

// The fixture has already cleared the current screen and emptied the event list, so the trace
// holds only what showCurrentScreen draws.
TEST(ScreenDisplay, ClearedScreenShowsFourEmptyBandsAndTheFooter) {
  MeldorParts meldor;
  showCurrentScreen(meldor.state);
  const auto trace = meldor.trace();
  EXPECT_EQ(trace.events.front().ev, TraceKind::clear);
  for (int c = 1; c <= 4; ++c) {
    // Bands are 40 apart: choice 1 starts at y 0 and choice 4 at y 120.
    const int top = 40 * (c - 1);
    EXPECT_TRUE(trace.hasText(0, top, std::to_string(c) + ")"));
    EXPECT_TRUE(trace.hasText(16, top, std::string(15, ' ')));
    // The 25-character meaning takes two rows, 15 and then 10 characters. With cells 8 wide the
    // second row starts at 56, so both end at 136.
    EXPECT_TRUE(trace.hasText(56, top + 8, std::string(10, ' ')));
    EXPECT_TRUE(trace.hasText(16, top + 24, std::string(15, ' ')));
    for (int x : {146, 189, 232, 275}) EXPECT_TRUE(trace.hasText(x, top + 28, "   0"));
  }
  EXPECT_TRUE(trace.hasText(48, 174, "FOREIA01.PIN   "));
  EXPECT_TRUE(trace.hasText(170, 174, "Screen-number"));
  EXPECT_TRUE(trace.hasText(282, 174, "   0"));
  // No tone marks and no characters: the three rules are the only lines.
  int lines = 0;
  // The comparison adds 1 for a line event and 0 for any other, so a stray tone mark or cross
  // would raise the total above three.
  for (const auto& e : trace.events) lines += e.ev == TraceKind::line;
  EXPECT_EQ(lines, 3);
  EXPECT_TRUE(trace.hasLine(0, 38, 310, 38));
  EXPECT_TRUE(trace.hasLine(0, 170, 310, 170));
  EXPECT_TRUE(trace.hasLine(0, 184, 310, 184));
}

TEST(ScreenDisplay, ChoiceWithTextsMarksNumbersAndCharacters) {
  MeldorParts meldor;
  // Character 12: one stroke of two lines, then an unused line, then one more.
  common::CharacterRecord twelve = character(12, {{1, 10, 10, 40, 10}, {0, 40, 10, 40, 30}});
  // Index 2 is skipped on purpose: drawing must pass over the gap and still reach index 3. A
  // leading 1 carries the stroke on to the next line and 0 ends it, so these three lines make two
  // strokes.
  twelve.lines[3] = {0, 20, 30, 22, 48};
  writeCharacters({twelve});
  // The fixture sets this delay to 0; a nonzero value is needed for the clock check below to
  // measure anything.
  meldor.state.session.settings.strokeDelay = 100;

  common::LessonScreen& screen = meldor.state.currentScreen;
  screen.screenNumber = 17;
  screen.meaning[1].assign("abcdefghijklmnopqrstuvwxy");
  screen.sound[1].assign("zhongguo       ");
  screen.toneNumber[1] = {1, 2, 5, 4};
  // A place p puts the mark at x = 16 + 8 * (p - 1): place 3 gives 32, place 7 gives 64 and place
  // 0 gives 8. The third entry has tone 5, which draws no mark.
  screen.tonePlace[1] = {3, 7, 1, 0};
  // One number that is in the file, one empty position, and two numbers the file lacks.
  screen.characterNumber[1] = {12, 0, 777, 9999};
  loadDisplayCharacters(meldor.state);
  // Loading leaves events of its own, so they are dropped and the clock is read only afterwards;
  // otherwise both would count towards the drawing.
  meldor.machine->clearEvents();
  const uint64_t start = meldor.machine->clockMs();
  showCurrentScreen(meldor.state);

  const auto trace = meldor.trace();
  EXPECT_TRUE(trace.hasText(0, 40, "2)"));
  // The meaning is split after its fifteenth character.
  EXPECT_TRUE(trace.hasText(16, 40, "abcdefghijklmno"));
  EXPECT_TRUE(trace.hasText(56, 48, "pqrstuvwxy"));
  EXPECT_TRUE(trace.hasText(16, 64, "zhongguo       "));
  // Tone marks over letters 3 and 7, and one cell left of the sound for place 0.
  EXPECT_TRUE(trace.hasLine(32, 58, 36, 58));  // tone 1, the level bar
  EXPECT_TRUE(trace.hasLine(64, 60, 68, 58));  // tone 2 rising
  EXPECT_TRUE(trace.hasLine(8, 56, 12, 58));   // tone 4 falling
  EXPECT_TRUE(trace.hasText(146, 68, "  12"));
  EXPECT_TRUE(trace.hasText(189, 68, "   0"));
  EXPECT_TRUE(trace.hasText(232, 68, " 777"));
  EXPECT_TRUE(trace.hasText(275, 68, "9999"));
  EXPECT_TRUE(trace.hasText(282, 174, "  17"));
  // Character 12 at half size from (150,40); the absent ones as crosses, the
  // fourth column at 275.
  EXPECT_TRUE(trace.hasLine(155, 45, 170, 45));
  // Each coordinate is halved and added to the origin: (40, 10) becomes (150 + 20, 40 + 5) = (170,
  // 45).
  EXPECT_TRUE(trace.hasLine(170, 45, 170, 55));
  EXPECT_TRUE(trace.hasLine(160, 55, 161, 64));
  // A cross runs from origin + 1 to origin + 24. The third column's origin is 236, 4 right of its
  // number, while the fourth column's origin equals its number's x.
  EXPECT_TRUE(trace.hasLine(237, 41, 260, 64));
  EXPECT_TRUE(trace.hasLine(237, 64, 260, 41));
  EXPECT_TRUE(trace.hasLine(276, 41, 299, 64));
  EXPECT_TRUE(trace.hasLine(276, 64, 299, 41));
  // Two strokes of 100 ms, no pause before the character.
  EXPECT_EQ(meldor.machine->clockMs() - start, 200u);
  // The character is on the screen.
  EXPECT_EQ(meldor.machine->pixel(160, 45), 3);
  // This point is on the third column's falling diagonal, 11 right of and 11 below (237, 41).
  EXPECT_EQ(meldor.machine->pixel(248, 52), 3);
}

TEST(ScreenDisplay, LoadingFillsEverySlotOfTheNumberLaterRecordWins) {
  MeldorParts meldor;
  const common::CharacterRecord first = character(12, {{0, 1, 1, 9, 9}});
  const common::CharacterRecord later = character(12, {{0, 2, 2, 8, 8}});
  const common::CharacterRecord thirty = character(30, {{0, 3, 3, 7, 7}});
  // The two records numbered 12 are kept apart by another one, so the later must win even when
  // they are not neighbours.
  writeCharacters({first, thirty, later});
  const common::CharacterRecord stale = character(55, {{0, 5, 5, 6, 6}});

  common::LessonScreen& screen = meldor.state.currentScreen;
  screen.characterNumber[0][0] = 12;
  screen.characterNumber[2][1] = 12;
  screen.characterNumber[3][3] = 30;
  screen.characterNumber[1][0] = 77;  // not in the file
  // displaySlot counts choice and position from 1, while characterNumber is indexed from 0, so
  // this is the slot of characterNumber[1][0]. As 77 is not found, the old content must survive
  // the load.
  displaySlot(meldor.state, 2, 1) = stale;
  loadDisplayCharacters(meldor.state);

  EXPECT_EQ(displaySlot(meldor.state, 1, 1), later);
  EXPECT_EQ(displaySlot(meldor.state, 3, 2), later);
  EXPECT_EQ(displaySlot(meldor.state, 4, 4), thirty);
  EXPECT_EQ(displaySlot(meldor.state, 2, 1), stale);
  EXPECT_EQ(displaySlot(meldor.state, 1, 2), common::CharacterRecord{});
  EXPECT_EQ(meldor.trace().events.front().ev, TraceKind::clear);
}

TEST(ScreenDisplay, MissingCharacterFileIsNamedAndSlotsKept) {
  MeldorParts meldor;
  meldor.state.session.settings.characterFile.assign("LONG.FRM       ");
  // With SHORT.FRM present and holding 12, the load can fail only if it goes by the name in the
  // settings.
  writeCharacters({character(12, {{0, 1, 1, 9, 9}})});  // SHORT.FRM only
  meldor.state.currentScreen.characterNumber[0][0] = 12;
  const auto before = meldor.state.displaySlots;
  loadDisplayCharacters(meldor.state);
  EXPECT_EQ(meldor.state.displaySlots, before);
  const auto trace = meldor.trace();
  EXPECT_TRUE(trace.hasText(0, 60, "LONG.FRM       "));
  EXPECT_TRUE(trace.hasText(20, 100, "file not found"));

  // Then the screen shows the number and the cross.
  meldor.machine->clearEvents();
  showCurrentScreen(meldor.state);
  EXPECT_TRUE(meldor.trace().hasText(146, 28, "  12"));
  // The slot was never filled, so number 12 gets a cross from the first column's origin (150, 0).
  EXPECT_TRUE(meldor.trace().hasLine(151, 1, 174, 24));
}

TEST(ScreenDisplay, CharacterFileThatCannotBeOpenedIsADiskProblem) {
  MeldorParts meldor;
  // A directory of that name exists but cannot be opened as a file, which separates this case from
  // a missing file.
  std::filesystem::create_directory("SHORT.FRM");
  meldor.state.currentScreen.characterNumber[0][0] = 12;
  const auto before = meldor.state.displaySlots;
  loadDisplayCharacters(meldor.state);
  EXPECT_EQ(meldor.state.displaySlots, before);
  const auto trace = meldor.trace();
  EXPECT_TRUE(trace.hasText(20, 100, "  Disk Problems !"));
  EXPECT_FALSE(trace.hasText(0, 60, "SHORT.FRM      "));
}

TEST(ScreenDisplay, ClearingTheCurrentScreenDropsTheStrokesOnly) {
  MeldorParts meldor;
  writeCharacters({character(12, {{0, 1, 1, 9, 9}})});
  meldor.state.currentScreen.characterNumber[0][0] = 12;
  meldor.state.currentScreen.meaning[0].assign("tea");
  loadDisplayCharacters(meldor.state);
  lesson_editor::clearCurrentScreen(meldor.state);

  EXPECT_EQ(meldor.state.currentScreen, meldortest::clearedScreen());
  // The slot keeps dictionary number 12 while its lines return to those of a new character,
  // although the screen's own numbers and texts are all reset.
  common::CharacterRecord expected = character(12, {});
  EXPECT_EQ(displaySlot(meldor.state, 1, 1), expected);
}

}  // namespace
