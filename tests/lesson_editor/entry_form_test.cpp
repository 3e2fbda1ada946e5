// The screen sub-menu and the data-entry form, called directly on MELDOR's state.
#include "lesson_editor/entry_form.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "tests/lesson_editor/meldor_fixture.h"

using platform::TraceKind;

namespace {

using lesson_editor::editScreenMenu;
using lesson_editor::enterChoice;
using meldortest::clearedScreen;
using meldortest::MeldorParts;
using meldortest::padded;

// One field's keys per step 1..15, each filling its field completely.
const std::array<std::string, 16> STEP_KEYS = {"",     "1",    "water\r", "shui\r", "3",  "4",
                                               "1",    "2",    "12",      "13",     "14", "15",
                                               "1234", "2345", "3456",    "4567"};

// Gives the keys that leave the form waiting in the given step, from 1 to 16: step 1 is the
// choice, 2 the meaning, 3 the sound, 4 to 7 the tones, 8 to 11 the places, 12 to 15 the character
// numbers and 16 the answer. keysToStep(3) is "1water\r".
std::string keysToStep(int step) {
  std::string keys;
  for (int k = 1; k < step; ++k) keys += STEP_KEYS[k];
  return keys;
}

// Sound, the four tones, places and character numbers left empty, then the answer.
std::string emptyRest(const std::string& answer) {
  // One Enter for the sound and four each for tones, places and character numbers make 13. The
  // choice number and the meaning must have been typed before.
  return std::string(13, '\r') + answer;
}

// Choice 3: water / shui, tones 3, 0, Enter, 7; places 3, 12, Enter, Enter;
// characters 45, 9999, Enter, Enter.
const std::string FULL_CHOICE = "3water\rshui\r30\r73\r12\r\r45\r9999\r\r";

// A field that is full moves on by itself and a shorter entry needs Enter: place 12 and number
// 9999 are typed without it, place 3 and number 45 with it.
TEST(EntryForm, StoresTheFieldsOfTheChoice) {
  MeldorParts meldor;
  char result = ' ';
  // withKeys is true when the call returned with the keys given, and false when it was still
  // waiting for another.
  ASSERT_TRUE(meldor.withKeys(FULL_CHOICE + "Y", [&] { enterChoice(meldor.state, result); }));
  EXPECT_EQ(result, 'Y');

  // The whole screen is compared, so a change to a choice other than 3 fails the test too.
  common::LessonScreen expected = clearedScreen();
  expected.meaning[2].assign(padded("water", 25));
  expected.sound[2].assign(padded("shui", 15));
  expected.toneNumber[2] = {3, 5, 5, 7};  // 0 and Enter alone store 5
  expected.tonePlace[2] = {3, 12, 0, 0};
  expected.characterNumber[2] = {45, 9999, 0, 0};
  EXPECT_EQ(meldor.state.currentScreen, expected);
  // The stored length is the width of the field, not the five letters typed.
  EXPECT_EQ(meldor.state.currentScreen.meaning[2].length, 25);
  EXPECT_EQ(meldor.state.currentScreen.sound[2].length, 15);

  const auto trace = meldor.trace();
  EXPECT_TRUE(trace.hasText(0, 0, "Enter Choice Number  "));
  EXPECT_TRUE(trace.hasText(0, 30, "English Meaning"));
  EXPECT_TRUE(trace.hasText(0, 60, "Chinese Sound"));
  EXPECT_TRUE(trace.hasText(0, 90, "Tone numbers "));
  EXPECT_TRUE(trace.hasText(0, 120, "Place for tones"));
  EXPECT_TRUE(trace.hasText(0, 150, "Character Numbers "));
  EXPECT_TRUE(trace.hasText(0, 190, "  Are you done? # (Y/N)"));
  EXPECT_TRUE(trace.hasLine(150, 80, 150, 180));
  EXPECT_TRUE(trace.hasLine(150, 80, 320, 80));
}

// The empty fields must end up as on a cleared screen, so the meaning is the single difference
// expected. Choice 4 is there as the ordinary case beside the two that fall back to 1.
TEST(EntryForm, ChoiceNumberZeroOrNothingIsChoiceOne) {
  struct Case {
    std::string keys;
    int choice;
  };
  for (const Case& c : {Case{"0", 1}, Case{"\r", 1}, Case{"4", 4}}) {
    SCOPED_TRACE(c.keys);
    MeldorParts meldor;
    char result = ' ';
    ASSERT_TRUE(meldor.withKeys(c.keys + "tea\r" + emptyRest("Y"),
                                [&] { enterChoice(meldor.state, result); }));
    common::LessonScreen expected = clearedScreen();
    expected.meaning[c.choice - 1].assign(padded("tea", 25));
    EXPECT_EQ(meldor.state.currentScreen, expected);
  }
}

TEST(EntryForm, BackingOutOfTheFirstTwoFieldsEndsDataEntry) {
  for (const std::string keys : {"\b", "2\b"}) {
    SCOPED_TRACE(keys);
    MeldorParts meldor;
    // The text sits in choice 2, the one that "2\b" selects, so that leaving its meaning field
    // would show any overwriting.
    meldor.state.currentScreen.meaning[1].assign(padded("kept", 25));
    const common::LessonScreen before = meldor.state.currentScreen;
    char result = ' ';
    ASSERT_TRUE(meldor.withKeys(keys, [&] { enterChoice(meldor.state, result); }));
    // Backing out gives the same result as a finished entry, which is what ends the data entry in
    // the sub-menu.
    EXPECT_EQ(result, 'Y');
    EXPECT_EQ(meldor.state.currentScreen, before);
  }
}

TEST(EntryForm, BackingOutResetsTheFieldsLeft) {
  MeldorParts meldor;
  char result = ' ';
  // Tones 3 and 4, then back from step 6 to 5, 4, 3, 2 and out.
  ASSERT_TRUE(
      meldor.withKeys("2water\rshui\r34\b\b\b\b\b", [&] { enterChoice(meldor.state, result); }));
  EXPECT_EQ(result, 'Y');
  common::LessonScreen expected = clearedScreen();
  expected.meaning[1].assign(padded("water", 25));
  // The three tone fields that were left hold 0, while the fourth was not reached and keeps the
  // cleared value 5. The sound is blank again, but the meaning stays.
  expected.toneNumber[1] = {0, 0, 0, 5};  // 0 draws no mark
  EXPECT_EQ(meldor.state.currentScreen, expected);

  // Completing the fields again stores their new values.
  MeldorParts again;
  // Two backspaces lead from step 6 to step 4, where 6 and 7 replace the old tones. The ten Enters
  // cover two tones, four places and four character numbers.
  ASSERT_TRUE(again.withKeys("2water\rshui\r34\b\b67" + std::string(10, '\r') + "Y",
                             [&] { enterChoice(again.state, result); }));
  EXPECT_EQ(again.state.currentScreen.toneNumber[1], (std::array<uint8_t, 4>{6, 7, 5, 5}));
}

// Comparison and output are there for the checks below: gtest needs the first to compare lists and
// uses the second to print a failure.
struct Cell {
  int x, y;
  bool operator==(const Cell&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Cell& cell) {
  return out << "(" << cell.x << "," << cell.y << ")";
}

// Presses backspace in one step and reads from the trace which cells were erased and which field
// came next. The order of erasing counts as well: most fields go from right to left, but step 13
// expects 168, 176, 184.
TEST(EntryForm, BackingOutErasesThePreviousFieldButItsFirstCell) {
  struct Case {
    int step;
    Cell field;                // the field backed out of
    std::vector<Cell> erased;  // in this order
    Cell next;                 // the field asked next
  };
  // Lists a text field from its last cell to its first, 8 pixels apart: 25 cells from 192 end at
  // 0. So the two text fields are listed in full, while the number fields leave out their first
  // cell.
  auto line = [](int fromX, int y, int cells) {
    std::vector<Cell> erased;
    for (int k = 0; k < cells; ++k) erased.push_back({fromX - 8 * k, y});
    return erased;
  };
  // Tones are one cell wide, so going back to one leaves nothing more to erase and its list is
  // empty.
  const std::vector<Case> cases = {
      {3, {0, 70}, line(192, 40, 25), {0, 40}},
      {4, {160, 90}, line(112, 70, 15), {0, 70}},
      {5, {200, 90}, {}, {160, 90}},
      {7, {280, 90}, {}, {240, 90}},
      {8, {160, 120}, {}, {280, 90}},
      {9, {200, 120}, {{168, 120}}, {160, 120}},
      {10, {240, 120}, {{208, 120}}, {200, 120}},
      {11, {280, 120}, {{248, 120}}, {240, 120}},
      {12, {160, 150}, {{288, 120}}, {280, 120}},
      {13, {200, 150}, {{168, 150}, {176, 150}, {184, 150}}, {160, 150}},
      {14, {240, 150}, {{224, 150}, {216, 150}, {208, 150}}, {200, 150}},
      {15, {280, 150}, {{264, 150}, {256, 150}, {248, 150}}, {240, 150}},
      {16, {190, 190}, {{304, 150}, {296, 150}, {288, 150}}, {280, 150}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("step " + std::to_string(c.step));
    MeldorParts meldor;
    char result = ' ';
    // The form then waits in the previous field for a key that does not come.
    EXPECT_FALSE(
        meldor.withKeys(keysToStep(c.step) + "\b", [&] { enterChoice(meldor.state, result); }));

    const auto trace = meldor.trace();
    // Keeps the last backspace in the trace, so drawing from the steps before it is left out.
    int backspace = -1;
    for (int i = 0; i < static_cast<int>(trace.events.size()); ++i) {
      if (trace.events[i].ev == TraceKind::key && trace.events[i].value == 8)
        backspace = i;
    }
    ASSERT_GE(backspace, 0);
    std::vector<Cell> erased;
    // Lies outside the screen, so the comparison fails if no next field is found.
    Cell next{-1, -1};
    for (int i = backspace + 1; i < static_cast<int>(trace.events.size()); ++i) {
      const auto& e = trace.events[i];
      // Once the form waits for a key, the reaction to the backspace is over.
      if (e.ev == TraceKind::waitKey)
        break;
      if (e.ev != TraceKind::put)
        continue;
      const Cell cell{e.x, e.y};
      // Erasing at the field being left is ignored, as the lists hold just the cells of the
      // previous field.
      if (e.op == "and" && cell != c.field)
        erased.push_back(cell);
      // The first "not" drawn after the backspace marks the cell where the form now asks.
      if (e.op == "not") {
        next = cell;
        break;
      }
    }
    EXPECT_EQ(erased, c.erased);
    EXPECT_EQ(next, c.next);
  }
}

// The keys fill choice 3 while "kept" stands in choice 1. After N, choice 3 must be blank again
// and choice 1 unchanged. A small n is reported as 'N'.
TEST(EntryForm, AnswerNClearsTheChoice) {
  MeldorParts meldor;
  meldor.state.currentScreen.meaning[0].assign(padded("kept", 25));
  const common::LessonScreen before = meldor.state.currentScreen;
  char result = ' ';
  ASSERT_TRUE(meldor.withKeys(FULL_CHOICE + "n", [&] { enterChoice(meldor.state, result); }));
  EXPECT_EQ(result, 'N');
  EXPECT_EQ(meldor.state.currentScreen, before);
}

// Enter does not count as an answer either. The complaint is shown, the question stays open and
// the fields typed before it are kept.
TEST(EntryForm, OtherAnswersAreRefused) {
  for (const std::string answer : {"x", "\r"}) {
    SCOPED_TRACE(answer);
    MeldorParts meldor;
    char result = ' ';
    ASSERT_TRUE(
        meldor.withKeys(FULL_CHOICE + answer + "y", [&] { enterChoice(meldor.state, result); }));
    EXPECT_EQ(result, 'Y');
    EXPECT_TRUE(meldor.trace().hasText(20, 100, "Must be Y or N"));
    EXPECT_EQ(meldor.state.currentScreen.meaning[2].str(), padded("water", 25));
  }
}

// A two-digit number completes the field, so "S42k" needs no Enter and its k answers "Press any
// key". After "7" the Enter is needed. Backing out skips that prompt.
TEST(ScreenMenu, ScreenNumberIsSetOrZeroOnBackingOut) {
  struct Case {
    std::string keys;
    int number;
    bool pressAnyKey;
  };
  for (const Case& c : {Case{"S42k", 42, true}, Case{"s7\rk", 7, true}, Case{"S\b", 0, false}}) {
    SCOPED_TRACE(c.keys);
    MeldorParts meldor;
    // A number other than 0, so that the 0 after backing out is seen to be stored.
    meldor.state.currentScreen.screenNumber = 9;
    char key = ' ';
    ASSERT_TRUE(meldor.withKeys(c.keys, [&] { editScreenMenu(meldor.state, key); }));
    EXPECT_EQ(key, 'S');
    EXPECT_EQ(meldor.state.currentScreen.screenNumber, c.number);
    const auto trace = meldor.trace();
    EXPECT_TRUE(trace.hasText(0, 190, "   Quit     Screen-number    Data-entry  "));
    EXPECT_TRUE(trace.hasText(0, 32, "  What is the number of this screen?"));
    EXPECT_EQ(trace.hasText(0, 190, "Press any key"), c.pressAnyKey);
    // A leftover key would mean that the menu returned too early, for example without waiting at
    // the prompt.
    EXPECT_EQ(meldor.machine->keysLeft(), 0u);
  }
}

// The refused key comes first in each row and the accepted one ends the menu, with the letter
// returned as a capital. Digits are refused here because the machine does not speak.
TEST(ScreenMenu, KeysOtherThanQDSBlankAreRefused) {
  struct Case {
    std::string keys;
    char key;
  };
  for (const Case& c : {Case{"xq", 'Q'}, Case{"1 ", ' '}}) {
    SCOPED_TRACE(c.keys);
    MeldorParts meldor;
    char key = '?';
    ASSERT_TRUE(meldor.withKeys(c.keys, [&] { editScreenMenu(meldor.state, key); }));
    EXPECT_EQ(key, c.key);
    EXPECT_TRUE(meldor.trace().hasText(20, 100, " must be Q, D, S"));
  }
}

TEST(ScreenMenu, DataEntryRunsAgainAfterNAndReloadsCharacters) {
  MeldorParts meldor;
  meldor.state.currentScreen.screenNumber = 5;
  char key = ' ';
  // A choice answered N, then backing out of the choice number.
  ASSERT_TRUE(
      meldor.withKeys("D" + FULL_CHOICE + "N" + "\b", [&] { editScreenMenu(meldor.state, key); }));
  EXPECT_EQ(key, 'D');
  const auto trace = meldor.trace();
  EXPECT_EQ(trace.countText(0, 0, "Enter Choice Number  "), 2);
  // No SHORT.FRM here: each load names it.
  EXPECT_EQ(trace.countText(0, 60, "SHORT.FRM      "), 2);
  EXPECT_EQ(trace.countText(20, 100, "file not found"), 2);
  // Clearing the choice leaves the screen number 5 as it was.
  EXPECT_EQ(meldor.state.currentScreen, clearedScreen(5));
}

}  // namespace

namespace {

// Changes the speech option alone; a fixture made without these options stays silent.
platform::HeadlessOptions speaking() {
  platform::HeadlessOptions options;
  options.speak = true;
  return options;
}

// Collects what was said in the order it was spoken, so repeats stay visible.
std::vector<std::string> spokenBy(const MeldorParts& meldor) {
  std::vector<std::string> said;
  for (const auto& event : meldor.trace().eventsOf(TraceKind::speak)) said.push_back(event.s);
  return said;
}

// Choice 2: "you" / "ni men", tones 3 and 5 over the i of ni.
const std::string NIMEN_CHOICE = "2you\rni men\r35\r\r2\r\r\r\r32\r13\r\r\r";

// The first speaking comes when the last field is complete, the second from R; Y then finishes
// without another. The second syllable has tone 5 and no place, and is still said as men5.
TEST(EntryFormSpeech, AChoiceIsSaidWhenEnteredAndRSaysItAgain) {
  MeldorParts meldor(speaking());
  char result = ' ';
  ASSERT_TRUE(meldor.withKeys(NIMEN_CHOICE + "RY", [&] { enterChoice(meldor.state, result); }));
  EXPECT_EQ(result, 'Y');
  EXPECT_EQ(spokenBy(meldor), (std::vector<std::string>{"ni3 men5", "ni3 men5"}));
  // R is no complaint: the question is simply asked again.
  EXPECT_EQ(meldor.trace().countText("Must be Y or N"), 0);
}

// The same keys on a silent machine: R draws one complaint and the Y after it is accepted.
TEST(EntryFormSpeech, WithoutSpeechRIsAWrongAnswerAndNothingIsSaid) {
  MeldorParts meldor;
  char result = ' ';
  ASSERT_TRUE(meldor.withKeys(NIMEN_CHOICE + "RY", [&] { enterChoice(meldor.state, result); }));
  EXPECT_TRUE(spokenBy(meldor).empty());
  EXPECT_EQ(meldor.trace().countText("Must be Y or N"), 1);
}

// Choice 1 is said as the menu opens, before a key is read. The keys 3 and 1 then say choices 3
// and 1, which makes three in all.
TEST(EntryFormSpeech, TheSubMenuSaysTheWordAndDigitsSayAChoice) {
  MeldorParts meldor(speaking());
  meldor.state.currentScreen.sound[0].assign(padded("NI HAO", 15));
  meldor.state.currentScreen.toneNumber[0] = {3, 3, 5, 5};
  meldor.state.currentScreen.tonePlace[0] = {2, 5, 0, 0};
  meldor.state.currentScreen.sound[2].assign(padded("WO", 15));
  meldor.state.currentScreen.toneNumber[2] = {3, 5, 5, 5};
  meldor.state.currentScreen.tonePlace[2] = {2, 0, 0, 0};
  char key = ' ';
  ASSERT_TRUE(meldor.withKeys("31Q", [&] { editScreenMenu(meldor.state, key); }));
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(spokenBy(meldor), (std::vector<std::string>{"ni3 hao3", "wo3", "ni3 hao3"}));
  // With speech on, digits are menu keys and must not bring up the complaint that "1" gets without
  // it.
  EXPECT_EQ(meldor.trace().countText(" must be Q, D, S"), 0);
}

}  // namespace
