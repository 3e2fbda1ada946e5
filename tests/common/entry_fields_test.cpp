/*
 * Feeds scripted keys to the text, number and menu-key entry routines and checks what they return,
 * what they draw and how many keys they leave unread. A session on the headless machine supplies
 * the keys and records events and pixels. The unread keys matter as much as the value, because
 * they show at which key a field ended. Tables of cases cover the ways out of a field; the
 * separate tests cover echo, cursor and wording.
 */
#include "common/entry_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "platform/graphics.h"
#include "platform/program_end.h"
#include "tests/common/session_fixture.h"

using platform::TraceKind;

namespace {

using common::ProgramId;
using testsupport::SessionFixture;

constexpr const char* MELDOR_BAD_CHARACTER = "  Not a valid Character  ";

int countText(const SessionFixture& f, const std::string& text) {
  const auto texts = f.texts();
  return static_cast<int>(std::count(texts.begin(), texts.end(), text));
}

struct TextCase {
  const char* name;
  const char* keys;
  int maxLength;
  bool upperCase;
  const char* text;  // the characters taken; the result is padded to 25
  int position;
  int advance;  // cells x moved on
  bool backedOut;
  int complaints;
  size_t keysLeft;
};

// Found by the test library through the argument's type; without it a failing case would be
// printed as raw bytes instead of its name.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class TextFieldTest : public testing::TestWithParam<TextCase> {};

TEST_P(TextFieldTest, Ends) {
  const TextCase& c = GetParam();
  SessionFixture f(ProgramId::meldor, 0);
  f.machine.addKeys(c.keys);
  int x = 40;
  int position = -1;
  std::string text;
  // The flag starts as the opposite of what is expected, so a field that does not set it is
  // caught.
  bool backedOut = !c.backedOut;
  common::textField(f.session, x, 50, position, text, backedOut, c.maxLength, c.upperCase);
  std::string expected = c.text;
  expected.resize(25, ' ');
  EXPECT_EQ(text, expected);
  EXPECT_EQ(position, c.position);
  EXPECT_EQ(x, 40 + 8 * c.advance);
  EXPECT_EQ(backedOut, c.backedOut);
  EXPECT_EQ(countText(f, MELDOR_BAD_CHARACTER), c.complaints);
  EXPECT_EQ(f.machine.keysLeft(), c.keysLeft);
  // Every way out removes the cursor.
  EXPECT_TRUE(f.allPixels(x, 50, x + 7, 59, 0));
}

// Position is the 1-based cell the field stopped at, one more than the cells advanced.
// LetterBlankBlank takes A and two blanks, so it ends at cell 4 with Z unread, while
// SingleBlankGoesOn keeps its blank as part of the text. A backspace backs out only on the first
// cell; after A it deletes, and the field goes on. The special key in the last case arrives as two
// keys: the zero is refused with one complaint and the H is taken as a letter.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldTest,
    testing::Values(
        TextCase{"BackOutOnFirstCell", "\\bZ", 25, false, "", 1, 0, true, 0, 1},
        TextCase{"LetterBlankBlank", "A  Z", 25, false, "A", 4, 3, false, 0, 1},
        TextCase{"SingleBlankGoesOn", "A B\\r", 25, false, "A B", 4, 3, false, 0, 0},
        TextCase{"TwoLeadingBlanks", "  Z", 25, false, "", 3, 2, false, 0, 1},
        TextCase{"Enter", "AB\\rZ", 25, false, "AB", 3, 2, false, 0, 1},
        TextCase{"BackspaceDeletes", "AB\\bC\\r", 25, false, "AC", 3, 2, false, 0, 0},
        TextCase{"BackspaceToFirstCellGoesOn", "A\\bB\\r", 25, false, "B", 2, 1, false, 0, 0},
        TextCase{"EndsAtMaxLength", "abcdefghZ", 8, true, "ABCDEFGH", 9, 8, false, 0, 1},
        TextCase{"LengthOneCharacter", "yZ", 1, true, "Y", 2, 1, false, 0, 1},
        TextCase{"LengthOneEnter", "\\rZ", 1, true, "", 1, 0, false, 0, 1},
        TextCase{"LengthOneBackspace", "\\bZ", 1, true, "", 1, 0, true, 0, 1},
        TextCase{"LowerCaseKept", "ma\\r", 15, false, "ma", 3, 2, false, 0, 0},
        TextCase{"AllowedSigns", "(x').,-09\\r", 25, false, "(x').,-09", 10, 9, false, 0, 0},
        TextCase{"RefusedKeys", "A!*\\t\\r", 25, false, "A", 2, 1, false, 3, 0},
        TextCase{"SpecialKeyScanCodeTaken", "\\0H\\r", 25, false, "H", 2, 1, false, 1, 0}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(TextField, UpperCaseFieldEchoesCapitals) {
  SessionFixture f(ProgramId::fendu, 0);
  f.machine.addKeys("ma\\r");
  int x = 0, position = 0;
  std::string text;
  bool backedOut = false;
  common::textField(f.session, x, 90, position, text, backedOut, 8, true);
  EXPECT_EQ(text.substr(0, 3), "MA ");
  // Two events for two letters: neither the cursor nor the Enter leaves a text event.
  const auto drawn = f.eventsOf(TraceKind::text);
  ASSERT_EQ(drawn.size(), 2u);
  EXPECT_EQ(drawn[0].s, "M");
  EXPECT_EQ(drawn[0].x, 0);
  EXPECT_EQ(drawn[1].s, "A");
  EXPECT_EQ(drawn[1].x, 8);
}

TEST(TextField, CursorIsTenRowsAndBackspaceClearsTheCell) {
  SessionFixture f(ProgramId::meldor, 0);
  // A line under the field's row: the 10-row cursor covers it, and clearing
  // the cell takes it away.
  platform::drawLine(0, 59, 100, 59);
  f.machine.addKeys("AB\\b");
  int x = 40, position = 0;
  std::string text;
  bool backedOut = false;
  try {
    // The keys run out while the field still waits, which ends the program by an exception with
    // code 99. Catching it keeps the screen in the waiting state, which a normal return would not
    // show because the cursor is removed on the way out.
    common::textField(f.session, x, 50, position, text, backedOut, 25, false);
    FAIL() << "the field should wait for another key";
  } catch (const platform::ProgramEnd& end) {
    EXPECT_EQ(end.code, 99);
  }
  // Waiting: the cursor stands over the deleted B, a solid 8 x 10 block.
  EXPECT_TRUE(f.allPixels(48, 50, 55, 59, 3));
  EXPECT_EQ(f.machine.pixel(44, 59), 0);        // under A: cleared with its cell
  EXPECT_TRUE(f.allPixels(56, 50, 63, 59, 0));  // the cell after it was cleared
  EXPECT_EQ(f.machine.pixel(30, 59), 3);        // the line outside the field stays
  EXPECT_EQ(f.machine.pixel(70, 59), 3);
  bool glyph = false;
  for (int y = 50; y < 58; ++y)
    for (int px = 40; px < 48; ++px) glyph = glyph || f.machine.pixel(px, y) == 3;
  EXPECT_TRUE(glyph) << "the A stays on the screen";
}

struct NumberCase {
  const char* name;
  const char* keys;
  int maxValue;
  int maxDigits;
  int value;
  bool backedOut;
  int complaints;  // either kind
  size_t keysLeft;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
  *os << c.name;
}

class NumberFieldTest : public testing::TestWithParam<NumberCase> {};

TEST_P(NumberFieldTest, Value) {
  const NumberCase& c = GetParam();
  SessionFixture f(ProgramId::meldor, 0);
  f.machine.addKeys(c.keys);
  // No case expects -1, so a value left untouched shows up.
  int value = -1;
  bool backedOut = !c.backedOut;
  common::numberField(f.session, 40, 50, value, backedOut, c.maxValue, c.maxDigits);
  EXPECT_EQ(value, c.value);
  EXPECT_EQ(backedOut, c.backedOut);
  EXPECT_EQ(countText(f, "   Not a valid number  ") + countText(f, "   That nuber was to large   "),
            c.complaints);
  EXPECT_EQ(f.machine.keysLeft(), c.keysLeft);
}

// In TooLargeRestarts the second digit makes 45, above 40, so the field complains and begins
// again; the next 4 and the blank then give 4. A field that reaches its digit count ends without
// Enter, which is why 1234 leaves Z unread. Enter or a blank on an empty field gives 0, as backing
// out does, so only the flag tells them apart. Unlike in the text field, the H of a special key is
// refused here, hence three complaints.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFieldTest,
    testing::Values(NumberCase{"BackOutOnFirstCell", "\\bZ", 99, 2, 0, true, 0, 1},
                    NumberCase{"BackOutAfterDeleting", "1\\b\\b", 99, 2, 0, true, 0, 0},
                    NumberCase{"EnterOnEmpty", "\\r", 99, 2, 0, false, 0, 0},
                    NumberCase{"BlankOnEmpty", " ", 99, 2, 0, false, 0, 0},
                    NumberCase{"DigitThenBlank", "4 Z", 40, 2, 4, false, 0, 1},
                    NumberCase{"TooLargeRestarts", "454 ", 40, 2, 4, false, 1, 0},
                    NumberCase{"AtMaxValue", "40Z", 40, 2, 40, false, 0, 1},
                    NumberCase{"FourDigitsEndByThemselves", "1234Z", 9999, 4, 1234, false, 0, 1},
                    NumberCase{"OneDigitTooLarge", "87", 7, 1, 7, false, 1, 0},
                    NumberCase{"BackspaceDeletes", "12\\b3\\r", 9999, 4, 13, false, 0, 0},
                    NumberCase{"RefusedKeys", "x\\0H5", 9, 1, 5, false, 3, 0}),
    [](const testing::TestParamInfo<NumberCase>& info) { return std::string(info.param.name); });

TEST(NumberField, TooLargeErasesBackToTheFirstCell) {
  SessionFixture f(ProgramId::meldor, 0);
  f.machine.addKeys("454 ");
  int value = 0;
  bool backedOut = false;
  common::numberField(f.session, 40, 50, value, backedOut, 40, 2);
  std::vector<std::pair<std::string, int>> drawn;
  for (const auto& event : f.eventsOf(TraceKind::text))
    if (event.s.size() == 1)
      drawn.emplace_back(event.s, event.x);
  // The restarted 4 is drawn at 40 again, and the blank that ends the field is echoed at 48, where
  // the 5 had been. The complaint is longer than one character and so is not in the list.
  const std::vector<std::pair<std::string, int>> expected{
      {"4", 40}, {"5", 48}, {"4", 40}, {" ", 48}};
  EXPECT_EQ(drawn, expected);
  EXPECT_TRUE(f.allPixels(48, 50, 63, 59, 0));  // "5" and the cursors are gone
}

TEST(EntryFields, ComplaintTextsPerProgram) {
  struct Texts {
    ProgramId program;
    const char* character;
    const char* number;
    const char* tooLarge;
  };
  const Texts table[] = {
      {ProgramId::meldor, "  Not a valid Character  ", "   Not a valid number  ",
       "   That nuber was to large   "},
      {ProgramId::fendu, "     Not a valid character    ", "       Not a valid number     ",
       "   That number was too large  "},
  };
  for (const Texts& t : table) {
    SCOPED_TRACE(t.number);
    SessionFixture f(t.program, 0);
    // The text field refuses the ! and ends at Enter; the number field then refuses x, finds 9
    // above 8 and takes 5. That gives one complaint of each kind, in the order of the table's
    // columns.
    f.machine.addKeys("!\\rx95");
    int x = 0, position = 0, value = 0;
    std::string text;
    bool backedOut = false;
    common::textField(f.session, x, 0, position, text, backedOut, 25, false);
    common::numberField(f.session, 0, 20, value, backedOut, 8, 1);
    const std::vector<std::string> complaints{t.character, t.number, t.tooLarge};
    std::vector<std::string> shown;
    for (const auto& event : f.eventsOf(TraceKind::text))
      if (event.s.size() > 1)
        shown.push_back(event.s);
    EXPECT_EQ(shown, complaints) << static_cast<int>(t.program);
    EXPECT_EQ(value, 5);
  }
}

TEST(EntryFields, ReadMenuKey) {
  SessionFixture f(ProgramId::tibren, 0);
  f.machine.addKeys("xq");
  EXPECT_EQ(common::readMenuKey(f.session, "CLSTQ", "  Must be C L S T or Q "), 'Q');
  EXPECT_EQ(countText(f, "  Must be C L S T or Q "), 1);

  // Digit menus take the key as typed: a letter is never turned into a digit.
  f.machine.clearEvents();
  // The zero and the q are read as two separate keys, hence two complaints before 3 is taken.
  f.machine.addKeys("\\0q3");
  EXPECT_EQ(common::readMenuKey(f.session, "12345", "not 1..5", false), '3');
  EXPECT_EQ(countText(f, "not 1..5"), 2);
  EXPECT_EQ(f.machine.keysLeft(), 0u);
}

TEST(EntryFields, PressAnyKeyTakesOneKey) {
  SessionFixture f(ProgramId::meldor, 0);
  f.machine.addKeys("\\0H");
  common::pressAnyKey();
  // A special key counts as two codes and only the first is taken, so the second waits for the
  // next read.
  EXPECT_EQ(f.machine.keysLeft(), 1u);
}

TEST(EntryFields, UpperCaseKey) {
  // The backquote and the brace stand just before a and just after z in ASCII, so they catch a
  // range that is one too wide; 0 and 8 show that control codes pass through.
  const std::pair<int, char> table[] = {{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'1', '1'},
                                        {0, '\0'},  {'`', '`'}, {'{', '{'}, {8, '\b'}};
  for (const auto& [key, expected] : table) EXPECT_EQ(common::upperCaseKey(key), expected) << key;
}

}  // namespace
