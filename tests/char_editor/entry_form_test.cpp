/*
 * Feeds scripted keys to the entry steps and the edit menu of FENDU's character form, then checks
 * the answer letter, the current character and what the machine's trace recorded.
 * FenduSession::call is true only when the step returned by itself with every key used, so a
 * script one key too long or too short fails the test. The back-out tests want the opposite: their
 * scripts end inside a field, and the trace up to that point is compared. Most expectations stand
 * in tables whose rows start from the same preset values, so that a row shows both what a step
 * sets and what it leaves alone.
 */
#include "char_editor/entry_form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/char_editor/fendu_fixture.h"

using platform::TraceKind;

namespace {

using common::CharacterRecord;
using common::StrokeLine;
using fendutest::FenduSession;
using fendutest::Trace;
using platform::TraceEvent;

// The puts that follow the last Backspace of the script: the field's own clean-up,
// the cells the step erases, and the cursor of the field it goes back to.
std::vector<std::string> putsAfterLastBackspace(const Trace& trace, size_t count) {
  // With no Backspace in the trace this stays -1, and the puts are then taken from event 0 on.
  int from = -1;
  for (int i = 0; i < static_cast<int>(trace.events.size()); ++i)
    if (trace.events[i].ev == TraceKind::key && trace.events[i].value == 8)
      from = i;
  std::vector<std::string> puts;
  for (const TraceEvent& e : trace.only({TraceKind::put}, from + 1)) {
    // Stops at the number of puts the caller expects, so later drawing does not matter; a shorter
    // trace gives a shorter list, which then fails the comparison.
    if (puts.size() == count)
      break;
    puts.push_back(e.op + " " + std::to_string(e.x) + "," + std::to_string(e.y));
  }
  return puts;
}

// The two complaint counts are exact: 0 says that the message must not appear at all.
struct NumberCase {
  const char* name;
  const char* keys;
  char answer;
  int number;
  int zeroComplaints;
  int letterComplaints;
};

class EnterDictionaryNumberTest : public testing::TestWithParam<NumberCase> {};

TEST_P(EnterDictionaryNumberTest, SetsNumberAndAnswer) {
  const NumberCase& c = GetParam();
  FenduSession s;
  // 77 is in none of the scripts, so a row that expects 77 proves that the old number was kept.
  s.fendu.currentCharacter.dictionaryNumber = 77;
  // No row expects '*', so the step must set the answer itself on every way out.
  char answer = '*';
  ASSERT_TRUE(s.call(c.keys, [&] { char_editor::enterDictionaryNumber(s.fendu, answer); }));
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(s.fendu.currentCharacter.dictionaryNumber, c.number);
  const Trace trace = s.trace();
  EXPECT_EQ(trace.countText("  Number must not be 0 "), c.zeroComplaints);
  EXPECT_EQ(trace.countText("Must be Y or N"), c.letterComplaints);
  EXPECT_TRUE(trace.hasText(0, 20, "The number of this character "));
  EXPECT_TRUE(trace.hasText(0, 30, "as numbered by A NEW PRACTICAL"));
  EXPECT_TRUE(trace.hasText(0, 40, "CHINESE-DICTIONARY, by the "));
  EXPECT_TRUE(trace.hasText(0, 50, "Far East Book Co, Ltd"));
  EXPECT_TRUE(trace.hasText(0, 150, "Is this okay (Y/N) ?"));
}

// In "0\r\b" the 0 is refused with one complaint, the field is asked again, and Backspace leaves
// with Y and the old 77. "9999Y" has no Enter: the fourth digit ends the field, and Y already
// answers the question. Backspace at the question counts as N, yet the 55 entered before it stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterDictionaryNumberTest,
    testing::Values(NumberCase{"BackOutKeepsNumber", "\b", 'Y', 77, 0, 0},
                    NumberCase{"ZeroRefused", "0\r\b", 'Y', 77, 1, 0},
                    NumberCase{"EnterAloneIsZero", "\r\b", 'Y', 77, 1, 0},
                    NumberCase{"NoKeepsTheNumber", "123\rN", 'N', 123, 0, 0},
                    NumberCase{"LowerCaseYes", "55\ry", 'Y', 55, 0, 0},
                    NumberCase{"FourDigitsEndTheField", "9999Y", 'Y', 9999, 0, 0},
                    NumberCase{"OtherLetterAskedAgain", "55\rxY", 'Y', 55, 0, 1},
                    NumberCase{"BackOutOfQuestionIsNo", "55\r\b", 'N', 55, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The pinyin is expected with its blanks, always eight characters; tone and place are the values
// left in the record, whether typed, reset or preset.
struct PinyinCase {
  const char* name;
  const char* keys;
  char answer;
  const char* pinyin;
  int tone;
  int place;
  int complaints;
};

class EnterPinyinAndToneTest : public testing::TestWithParam<PinyinCase> {};

TEST_P(EnterPinyinAndToneTest, SetsRomanizationToneAndPlace) {
  const PinyinCase& c = GetParam();
  FenduSession s;
  CharacterRecord& character = s.fendu.currentCharacter;
  // Presets that the rows can tell from the step's own values: backing out of the letters blanks
  // XX but keeps tone 4 and place 2, while an N leaves tone 5 and place 0.
  character.pinyin.assign("XX      ");
  character.toneNumber = 4;
  character.tonePlace = 2;
  char answer = '*';
  ASSERT_TRUE(s.call(c.keys, [&] { char_editor::enterPinyinAndTone(s.fendu, answer); }));
  EXPECT_EQ(answer, c.answer);
  // The length stays 8 even for a blank romanization, since the field is padded and not shortened.
  EXPECT_EQ(character.pinyin.length, 8);
  EXPECT_EQ(character.pinyin.str(), c.pinyin);
  EXPECT_EQ(character.toneNumber, c.tone);
  EXPECT_EQ(character.tonePlace, c.place);
  EXPECT_EQ(s.trace().countText("    Only Y or N are valid   "), c.complaints);
}

// In "hao\r32Y" Enter ends the letters, then tone 3 and place 2 take one digit each without Enter.
// Backspace goes back one field at a time: in "ma\r12\b3Y" it returns from the question to the
// place, which becomes 3 while tone 1 stays. In "ma\r\b\b" the tone field has been reached and
// left, so the tone is 5 and no longer the preset 4; the place was not reached and keeps its 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterPinyinAndToneTest,
    testing::Values(
        PinyinCase{"LowerCaseStoredAsCapitals", "hao\r32Y", 'Y', "HAO     ", 3, 2, 0},
        PinyinCase{"EightLettersEndTheField", "abcdefgh12Y", 'Y', "ABCDEFGH", 1, 2, 0},
        PinyinCase{"BackOutOfLettersKeepsToneAndPlace", "\b", 'Y', "        ", 4, 2, 0},
        PinyinCase{"BackOutOfToneGoesBackToLetters", "ma\r\bni\r11Y", 'Y', "NI      ", 1, 1, 0},
        PinyinCase{"BackOutOfToneBlanksAndResetsTone", "ma\r\b\b", 'Y', "        ", 5, 2, 0},
        PinyinCase{"BackOutOfPlaceGoesBackToTone", "ma\r1\b34Y", 'Y', "MA      ", 3, 4, 0},
        PinyinCase{"BackOutOfQuestionGoesBackToPlace", "ma\r12\b3Y", 'Y', "MA      ", 1, 3, 0},
        PinyinCase{"ZeroToneAndPlaceAccepted", "ma\r00Y", 'Y', "MA      ", 0, 0, 0},
        PinyinCase{"NoClearsEverything", "ma\r12n", 'N', "        ", 5, 0, 0},
        PinyinCase{"OtherLetterAskedAgain", "ma\r12xY", 'Y', "MA      ", 1, 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// The step is left at its first key, and still the legend and the final question are in the trace:
// the screen does not wait for the fields to be filled.
TEST(EnterPinyinAndTone, ScreenAndLegend) {
  FenduSession s;
  char answer = '*';
  ASSERT_TRUE(s.call("\b", [&] { char_editor::enterPinyinAndTone(s.fendu, answer); }));
  const Trace trace = s.trace();
  EXPECT_TRUE(trace.hasText(0, 20, "Enter next letter or end with space"));
  EXPECT_TRUE(trace.hasText(0, 60, "TONE OF THIS CHAR IS 1= -     2= /"));
  EXPECT_TRUE(trace.hasText(168, 70, "3= V     4= \\"));
  EXPECT_TRUE(trace.hasText(168, 80, "5=       6=.V."));
  EXPECT_TRUE(trace.hasText(168, 90, "7=.."));
  EXPECT_TRUE(trace.hasText(0, 120, "This tone is above character # "));
  EXPECT_TRUE(trace.hasText(0, 160, "Is this correct (Y/N)  ? "));
}

// index is the one-based number of the line that the keys fill; 0 says that no line may change.
struct LineCase {
  const char* name;
  const char* keys;
  char answer;
  int index;
  StrokeLine line;
  const char* complaint;  // nullptr: none expected
};

class EnterLineTest : public testing::TestWithParam<LineCase> {};

TEST_P(EnterLineTest, SetsTheLine) {
  const LineCase& c = GetParam();
  FenduSession s;
  char answer = '*';
  ASSERT_TRUE(s.call(c.keys, [&] { char_editor::enterLine(s.fendu, answer); }));
  EXPECT_EQ(answer, c.answer);
  // All forty lines are compared, not just the one entered, so a value written to a wrong index is
  // caught. With index 0 no j matches, and each line must still be empty.
  for (int j = 1; j <= common::STROKE_LINE_COUNT; ++j) {
    const StrokeLine expected = j == c.index ? c.line : StrokeLine{};
    EXPECT_EQ(s.fendu.currentCharacter.lines[j - 1], expected) << "line " << j;
  }
  if (c.complaint) {
    EXPECT_EQ(s.trace().countText(c.complaint), 1);
  }
  const Trace trace = s.trace();
  EXPECT_TRUE(trace.hasText(0, 0, "Index"));
  EXPECT_TRUE(trace.hasText(0, 50, "Strock Part"));
  EXPECT_TRUE(trace.hasText(0, 90, "x1 y1 x2 y2"));
  EXPECT_TRUE(trace.hasText(0, 140, "Do another line? (Y/N)"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EnterLineTest,
    testing::Values(
        LineCase{"WholeLine", "5\r110104010Y", 'Y', 5, {1, 10, 10, 40, 10}, nullptr},
        LineCase{"TwoDigitIndexAndSingleDigitCoordinates",
                 "40"
                 "0"
                 "1 2 3 4 n",
                 'N',
                 40,
                 {0, 1, 2, 3, 4},
                 nullptr},
        LineCase{"IndexZeroRefused",
                 "0\r3\r020203030N",
                 'N',
                 3,
                 {0, 20, 20, 30, 30},
                 "    can not be 0    "},
        LineCase{"Index41Refused", "41\b", 'N', 0, {}, "   That number was too large  "},
        LineCase{
            "StrokePartAboveOneRefused", "2\r2\b", 'N', 0, {}, "   That number was too large  "},
        LineCase{"BackOutOfIndex", "\b", 'N', 0, {}, nullptr},
        LineCase{"BackOutOfStrokePart", "7\r\b", 'N', 0, {}, nullptr},
        LineCase{"BackOutOfX1LeavesTheLineUnused", "7\r1\b\b", 'N', 7, {1, 0, 0, 0, 0}, nullptr},
        LineCase{"BackOutsStepBackAndClear",
                 "8\r01020\b\b15253545N",
                 'N',
                 8,
                 {0, 15, 25, 35, 45},
                 nullptr},
        LineCase{"BackOutOfQuestionGoesBackToY2",
                 "9\r011223344\b40N",
                 'N',
                 9,
                 {0, 11, 22, 33, 40},
                 nullptr},
        LineCase{"OtherLetterAskedAgain",
                 "9\r011223344xN",
                 'N',
                 9,
                 {0, 11, 22, 33, 44},
                 "     Only  Y or N are valid   "}),
    [](const auto& info) { return std::string(info.param.name); });

// The puts are listed in drawing order, each as operation and position; their number also limits
// how many are compared.
struct EraseCase {
  const char* name;
  const char* keys;  // ends with the Backspace that backs out of a field
  std::vector<std::string> puts;
};

class BackOutErasesTest : public testing::TestWithParam<EraseCase> {};

// Going back clears the second cell of the field before, so that it starts clean.
TEST_P(BackOutErasesTest, ClearsTheCellsOfTheFieldBefore) {
  const EraseCase& c = GetParam();
  FenduSession s;
  char answer = '*';
  // Only the row named "Tone" goes through the pinyin step; a new row for that step needs this
  // test widened.
  const bool isPinyin = std::string(c.name) == "Tone";
  // False is right here: after the last Backspace the step waits in the field before, and the
  // script has no key left for it.
  EXPECT_FALSE(s.call(c.keys, [&] {
    if (isPinyin) {
      char_editor::enterPinyinAndTone(s.fendu, answer);
    } else {
      char_editor::enterLine(s.fendu, answer);
    }
  }));
  EXPECT_EQ(putsAfterLastBackspace(s.trace(), c.puts.size()), c.puts);
}

// In each row the first put belongs to the field being left and the last, a "not", is the cursor
// of the field returned to. From y1 this gives 24,100, then 8,100 for the second cell of x1, then
// 0,100. The coordinate fields start 24 pixels apart, at 0, 24, 48 and 72. Going back to the
// letters clears eight cells instead, from x 64 down to 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, BackOutErasesTest,
    testing::Values(EraseCase{"Tone",
                              "ma\r\b",
                              {"and 0,100", "and 64,40", "and 56,40", "and 48,40", "and 40,40",
                               "and 32,40", "and 24,40", "and 16,40", "and 8,40", "not 0,40"}},
                    EraseCase{"X1", "1\r1\b", {"and 0,100", "and 8,60", "not 0,60"}},
                    EraseCase{"Y1", "1\r110\b", {"and 24,100", "and 8,100", "not 0,100"}},
                    EraseCase{"X2", "1\r11010\b", {"and 48,100", "and 32,100", "not 24,100"}},
                    EraseCase{"Y2", "1\r1101010\b", {"and 72,100", "and 56,100", "not 48,100"}},
                    EraseCase{
                        "Another", "1\r110101010\b", {"and 180,140", "and 80,100", "not 72,100"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DrawCharacterForm, GridTableAndValues) {
  FenduSession s;
  CharacterRecord& character = s.fendu.currentCharacter;
  character = fendutest::character(1234, "HAO");
  character.toneNumber = 3;
  character.tonePlace = 2;
  character.lines[0] = {0, 10, 11, 12, 13};
  character.lines[2] = {0, 0, 5, 6, 7};  // x1 0: listed, not drawn
  character.lines[20] = {1, 2, 3, 4, 5};
  character.lines[39] = {0, 49, 48, 47, 46};
  char_editor::drawCharacterForm(s.fendu);
  const Trace trace = s.trace();

  EXPECT_TRUE(trace.hasText(0, 60, "0   50"));
  EXPECT_TRUE(trace.hasText(55, 0, "InSt x1 y1 x2 y2"));
  EXPECT_TRUE(trace.hasText(192, 0, "InSt x1 y1 x2 y2"));
  // Line 1 on the first row, line 3 two rows down, lines 21 and 40 on the right.
  const struct {
    int indexX;
    int y;
    const char* index;
    std::vector<int> byteX;
    std::vector<std::string> bytes;
  } rows[] = {
      {52, 16, " 1", {65, 88, 111, 134, 157}, {" 0", "10", "11", "12", "13"}},
      {52, 32, " 3", {65, 88, 111, 134, 157}, {" 0", " 0", " 5", " 6", " 7"}},
      {52, 168, "20", {65, 88, 111, 134, 157}, {" 0", " 0", " 0", " 0", " 0"}},
      {185, 16, "21", {200, 223, 246, 269, 292}, {" 1", " 2", " 3", " 4", " 5"}},
      {185, 168, "40", {200, 223, 246, 269, 292}, {" 0", "49", "48", "47", "46"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.index);
    EXPECT_TRUE(trace.hasText(row.indexX, row.y, row.index)) << row.index;
    for (int b = 0; b < 5; ++b)
      EXPECT_TRUE(trace.hasText(row.byteX[b], row.y, row.bytes[b])) << row.index << " byte " << b;
  }
  const std::vector<TraceEvent> lines = trace.only({TraceKind::line});
  // Stops the test before at() could index past the end of a short list.
  ASSERT_GE(lines.size(), 5u);
  auto at = [&](size_t i) {
    return std::vector<int>{lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2};
  };
  // The first two lines are the edges of the 50 by 50 grid, drawn before the character's own.
  EXPECT_EQ(at(0), (std::vector<int>{0, 50, 50, 50}));
  EXPECT_EQ(at(1), (std::vector<int>{50, 0, 50, 50}));
  EXPECT_EQ(at(2), (std::vector<int>{10, 11, 12, 13}));
  EXPECT_EQ(at(3), (std::vector<int>{2, 3, 4, 5}));
  EXPECT_EQ(at(4), (std::vector<int>{49, 48, 47, 46}));
  // Then the tone mark (tone 3 over the second letter: 86, 88, 86 from x 8).
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(at(5), (std::vector<int>{8, 86, 12, 88}));
  EXPECT_EQ(at(6), (std::vector<int>{12, 88, 16, 86}));

  // The whole list is compared, so H must be the only text ever written at this place.
  EXPECT_EQ(trace.textsAt(0, 90), std::vector<std::string>{"H"});
  EXPECT_TRUE(trace.hasText(8, 90, "A"));
  EXPECT_TRUE(trace.hasText(16, 90, "O"));
  EXPECT_TRUE(trace.hasText(56, 90, " "));
  EXPECT_TRUE(trace.hasText(0, 110, "Number"));
  EXPECT_TRUE(trace.hasText(0, 120, "1234"));
  EXPECT_TRUE(trace.hasText(0, 140, "Tone "));
  EXPECT_TRUE(trace.hasText(0, 150, "3"));
  EXPECT_TRUE(trace.hasText(0, 170, "Place"));
  EXPECT_TRUE(trace.hasText(0, 180, "2"));
}

// Lines 5 and 6 entered as one stroke are drawn with one pause, after line 6.
TEST(EditMenu, TwoLinesOfOneStrokePauseOnce) {
  FenduSession s;
  // A delay of its own value makes the pause easy to know in the trace below.
  s.fendu.session.settings.strokeDelay = 500;
  char key = 'E';
  ASSERT_TRUE(s.call("I5\r110104010Y6\r040104040N", [&] { char_editor::editMenu(s.fendu, key); }));
  EXPECT_EQ(key, 'I');
  EXPECT_EQ(s.fendu.currentCharacter.lines[4], (StrokeLine{1, 10, 10, 40, 10}));
  EXPECT_EQ(s.fendu.currentCharacter.lines[5], (StrokeLine{0, 40, 10, 40, 40}));

  // Drops the drawing made during entry, so that the list below holds just what the second call
  // draws.
  s.machine.clearEvents();
  ASSERT_TRUE(s.call("q", [&] { char_editor::editMenu(s.fendu, key); }));
  EXPECT_EQ(key, 'Q');
  const Trace trace = s.trace();
  std::vector<std::string> drawing;
  for (const TraceEvent& e : trace.only({TraceKind::line, TraceKind::pause})) {
    drawing.push_back(e.ev == TraceKind::pause
                          ? "pause " + std::to_string(e.value)
                          : std::to_string(e.x1) + "," + std::to_string(e.y1) + "-" +
                                std::to_string(e.x2) + "," + std::to_string(e.y2));
  }
  EXPECT_EQ(drawing, (std::vector<std::string>{"0,50-50,50", "50,0-50,50", "10,10-40,10",
                                               "40,10-40,40", "pause 500"}));
  EXPECT_TRUE(trace.hasText(0, 190, "          Quit  Number  PinYin  Index"));
}

TEST(EditMenu, WrongKeyComplainsAndBlankOnlyRedraws) {
  FenduSession s;
  const CharacterRecord before = s.fendu.currentCharacter;
  char key = 'E';
  // The x is refused and the menu asks again within the same call; the blank is what makes it
  // return.
  ASSERT_TRUE(s.call("x ", [&] { char_editor::editMenu(s.fendu, key); }));
  EXPECT_EQ(key, ' ');
  EXPECT_EQ(s.fendu.currentCharacter, before);
  EXPECT_EQ(s.trace().countText("  Response must be Q N P or I "), 1);
}

}  // namespace
