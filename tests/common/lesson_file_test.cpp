/*
 * Checks the byte layout of a lesson screen, the extension for a method letter and the dialog that
 * asks for a lesson file name. A screen holds its number in bytes 0 and 1, four meanings of 26
 * bytes from 2, four sounds of 16 bytes from 106, sixteen tone numbers from 170, sixteen tone
 * places from 186, sixteen two-byte character numbers from 202 and the status flag at 234. The
 * dialog fills an eight-place stem and then takes a ninth letter that picks the extension; backing
 * out keeps the old name.
 */
#include "common/lesson_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <ostream>
#include <string>

#include "common/lesson_name_entry.h"
#include "common/session.h"
#include "tests/common/session_fixture.h"

using platform::TraceKind;

namespace {

using common::LESSON_SCREEN_SIZE;
using common::LessonScreen;
using common::ProgramId;
using testsupport::SessionFixture;

void putString(std::array<uint8_t, LESSON_SCREEN_SIZE>& bytes, int offset, int length,
               const char* text, int capacity) {
  // The length is given apart from the text because it may count trailing blanks: 22 for a first
  // text of 19 characters. The text must fit the capacity, or the copy runs into the next field.
  bytes[offset] = static_cast<uint8_t>(length);
  std::memset(&bytes[offset + 1], ' ', capacity);
  std::memcpy(&bytes[offset + 1], text, std::strlen(text));
}

TEST(LessonFile, HeaderRecordBytes) {
  std::array<uint8_t, LESSON_SCREEN_SIZE> expected{};
  putString(expected, 2, 22, "This lesson file is", 25);
  putString(expected, 28, 22, "TIBREN compatible", 25);
  putString(expected, 54, 22, "", 25);
  putString(expected, 80, 25, "", 25);
  for (int c = 0; c < 4; ++c) putString(expected, 106 + 16 * c, 15, "", 15);
  for (int i = 170; i < 186; ++i) expected[i] = 5;
  expected[234] = ' ';
  EXPECT_EQ(common::encodeLessonScreen(common::headerLessonScreen()), expected);

  const LessonScreen header = common::headerLessonScreen();
  EXPECT_EQ(header.meaning[0].str(), "This lesson file is   ");
  EXPECT_EQ(header.meaning[1].str(), "TIBREN compatible     ");
  EXPECT_EQ(header.meaning[2].str(), std::string(22, ' '));
  EXPECT_EQ(header.meaning[3].str(), std::string(25, ' '));
}

TEST(LessonFile, ClearedScreen) {
  LessonScreen screen =
      common::decodeLessonScreen(common::encodeLessonScreen(common::headerLessonScreen()).data());
  screen.screenNumber = 12;
  screen.characterNumber[3][3] = 77;
  screen.statusFlag = 'D';
  common::clearLessonScreen(screen);
  const auto bytes = common::encodeLessonScreen(screen);
  EXPECT_EQ(bytes[0] | bytes[1], 0);
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(screen.meaning[c].str(), std::string(25, ' '));
    EXPECT_EQ(screen.sound[c].str(), std::string(15, ' '));
  }
  for (int i = 170; i < 186; ++i) EXPECT_EQ(bytes[i], 5) << i;
  for (int i = 186; i < 234; ++i) EXPECT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[234], ' ');
}

TEST(LessonFile, ChoiceMajorOffsets) {
  struct Case {
    int c, s;
    int toneNumberAt, tonePlaceAt, characterNumberAt;
  };
  // The syllables of one choice lie next to each other. For choice 3, syllable 2 the index is 4 *
  // 2 + 1 = 9, giving 170 + 9 = 179, 186 + 9 = 195 and 202 + 2 * 9 = 220.
  const Case table[] = {{1, 1, 170, 186, 202},
                        {1, 4, 173, 189, 208},
                        {2, 1, 174, 190, 210},
                        {3, 2, 179, 195, 220},
                        {4, 4, 185, 201, 232}};
  for (const Case& t : table) {
    SCOPED_TRACE("choice " + std::to_string(t.c) + " syllable " + std::to_string(t.s));
    LessonScreen screen;
    common::clearLessonScreen(screen);
    const auto cleared = common::encodeLessonScreen(screen);
    screen.toneNumber[t.c - 1][t.s - 1] = 7;
    screen.tonePlace[t.c - 1][t.s - 1] = 15;
    screen.characterNumber[t.c - 1][t.s - 1] = 0x2345;
    const auto bytes = common::encodeLessonScreen(screen);
    EXPECT_EQ(bytes[t.toneNumberAt], 7) << t.c << "," << t.s;
    EXPECT_EQ(bytes[t.tonePlaceAt], 15) << t.c << "," << t.s;
    EXPECT_EQ(bytes[t.characterNumberAt], 0x45) << t.c << "," << t.s;
    EXPECT_EQ(bytes[t.characterNumberAt + 1], 0x23) << t.c << "," << t.s;
    int changed = 0;
    for (int i = 0; i < LESSON_SCREEN_SIZE; ++i) changed += bytes[i] != cleared[i];
    // One byte each for tone and place and two for the number. The new values differ from the
    // cleared 5 and 0 in each byte, so a stray write elsewhere would raise the count.
    EXPECT_EQ(changed, 4);
  }
}

TEST(LessonFile, StringOffsetsRoundTripAndClamp) {
  std::array<uint8_t, LESSON_SCREEN_SIZE> bytes;
  for (int i = 0; i < LESSON_SCREEN_SIZE; ++i) bytes[i] = static_cast<uint8_t>(i * 11 + 1);
  for (int c = 0; c < 4; ++c) {
    // Lengths within 25 and 15 keep the clamp out of the round trip, which also covers the
    // characters beyond each length.
    bytes[2 + 26 * c] = static_cast<uint8_t>(20 + c);
    bytes[106 + 16 * c] = static_cast<uint8_t>(10 + c);
  }
  EXPECT_EQ(common::encodeLessonScreen(common::decodeLessonScreen(bytes.data())), bytes);

  const LessonScreen screen = common::decodeLessonScreen(bytes.data());
  EXPECT_EQ(screen.meaning[3].length, 23);
  EXPECT_EQ(screen.meaning[3].chars[0], static_cast<char>(bytes[81]));
  EXPECT_EQ(screen.sound[3].length, 13);
  // The fourth sound starts at 106 + 16 * 3 = 154, so character index 14 is byte 169; it lies past
  // the length of 13 and is kept all the same.
  EXPECT_EQ(screen.sound[3].chars[14], static_cast<char>(bytes[169]));
  EXPECT_EQ(screen.statusFlag, static_cast<char>(bytes[234]));

  bytes[2] = 26;
  bytes[154] = 200;
  const LessonScreen clamped = common::decodeLessonScreen(bytes.data());
  EXPECT_EQ(clamped.meaning[0].length, 25);
  EXPECT_EQ(clamped.sound[3].length, 15);
}

TEST(LessonFile, Extensions) {
  // Lower-case p gives an empty extension, so a caller has to raise the letter first; an unknown
  // letter gives the same empty text.
  const std::pair<char, const char*> table[] = {
      {'P', "PIN"}, {'W', "WAD"}, {'Y', "YAL"}, {'C', "CAT"}, {'p', ""}, {'X', ""}, {'\b', ""}};
  for (const auto& [method, extension] : table)
    EXPECT_EQ(common::lessonFileExtension(method), extension) << method;
}

struct NameCase {
  const char* name;
  const char* keys;
  const char* lessonFile;  // the result; nullptr: the old name kept
  int complaints;
};

void PrintTo(const NameCase& c, std::ostream* os) {
  *os << c.name;
}

class EnterLessonFileNameTest : public testing::TestWithParam<NameCase> {};

TEST_P(EnterLessonFileNameTest, Result) {
  const NameCase& c = GetParam();
  SessionFixture f(ProgramId::meldor, 0);
  const auto oldName = f.session.settings.lessonFile;
  f.machine.addKeys(c.keys);
  common::enterLessonFileName(f.session);
  if (c.lessonFile == nullptr) {
    EXPECT_EQ(f.session.settings.lessonFile, oldName);
  } else {
    EXPECT_EQ(f.session.settings.lessonFile.str(), c.lessonFile);
  }
  int complaints = 0;
  for (const auto& text : f.texts()) complaints += text == "  Must be P, Y, W, or C ";
  EXPECT_EQ(complaints, c.complaints);
  EXPECT_EQ(f.machine.keysLeft(), 0u);
}

// Eight letters end the stem without Enter, so the C of foreia02C is already the ninth letter. In
// WrongNinthKey the X, the 1, and the zero and H of a special key each bring a complaint before W
// is accepted. A backspace at the ninth letter throws the stem away and starts again, and a
// further one on the empty field leaves with the old name kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, EnterLessonFileNameTest,
    testing::Values(NameCase{"ShortNameEnter", "ABC\\rP", "ABC     .PIN", 0},
                    NameCase{"LowerCaseP", "abc\\rp", "ABC     .PIN", 0},
                    NameCase{"LowerCaseY", "x\\ry", "X       .YAL", 0},
                    NameCase{"LowerCaseW", "x\\rw", "X       .WAD", 0},
                    NameCase{"LowerCaseC", "x\\rc", "X       .CAT", 0},
                    NameCase{"EightCharactersEndTheField", "foreia02C", "FOREIA02.CAT", 0},
                    NameCase{"WrongNinthKey", "ABC\\rX1\\0HW", "ABC     .WAD", 4},
                    NameCase{"BackOut", "\\b", nullptr, 0},
                    NameCase{"BackOutAfterRestart", "ABCDEFGH\\b\\b", nullptr, 0},
                    NameCase{"NewNameAfterRestart", "ABC\\r\\bDEF\\rP", "DEF     .PIN", 0}),
    [](const testing::TestParamInfo<NameCase>& info) { return std::string(info.param.name); });

TEST(EnterLessonFileName, ScreenLayout) {
  SessionFixture f(ProgramId::meldor, 0);
  f.machine.addKeys("AB\\rP");
  common::enterLessonFileName(f.session);
  std::vector<std::string> placed;
  for (const auto& e : f.eventsOf(TraceKind::text))
    placed.push_back(std::to_string(e.x) + "," + std::to_string(e.y) + " " + e.s);
  // This is the whole text output in drawing order. Cells are 8 pixels wide, so the dot after
  // eight places is at 120 + 8 * 8 = 184, under the dot of the ruler, even though only two letters
  // were typed.
  const std::vector<std::string> expected{
      "0,95 1..5 First 5 letters of file = first 5",
      "0,105       letters of author's name",
      "0,115      FOREI = Foreign Languages Press.",
      "0,125 6    What textbook series A..Z",
      "0,135 7..8 What lesson number 01..99",
      "0,145 9    What romanization method; ",
      "0,155      P=PIN, W=WAD, Y=YAL, C=CAT ",
      "120,170 12345678.9",
      "120,180 A",
      "128,180 B",
      "184,180 .",
  };
  EXPECT_EQ(placed, expected);
  // The ninth letter is not echoed: the cursor block stays where it was.
  EXPECT_TRUE(f.allPixels(192, 180, 199, 189, 3));
}

TEST(EnterLessonFileName, RestartErasesTheNameAndTheDot) {
  SessionFixture f(ProgramId::meldor, 0);
  f.machine.addKeys("ABCDEFGH\\b\\b");
  common::enterLessonFileName(f.session);
  // The first letter is cleared by the back-out of the fresh field, the rest
  // by the restart.
  EXPECT_TRUE(f.allPixels(120, 180, 199, 189, 0));
}

}  // namespace
