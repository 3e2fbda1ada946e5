// MELDOR's start, main menu and end, and a lesson made in it as the trainer
// reads it back.
#include <gtest/gtest.h>

#include <string>

#include "tests/lesson_editor/meldor_fixture.h"

using platform::TraceKind;

namespace {

using meldortest::LESSON;
using meldortest::MeldorRun;
using meldortest::padded;
using meldortest::readLesson;

const std::string TITLE = "t";

TEST(MainMenu, DrawsItsSevenLinesAndQuitsWithCodeZero) {
  for (const std::string quit : {"Q", "q"}) {
    SCOPED_TRACE(quit);
    MeldorRun meldor;
    EXPECT_EQ(meldor.run(TITLE + quit), 0);
    const auto& trace = meldor.trace;
    EXPECT_TRUE(trace.hasText(110, 90, "M E L D O R"));
    EXPECT_TRUE(trace.hasText(30, 20, "P     Program information"));
    EXPECT_TRUE(trace.hasText(30, 40, "C     Change defaults"));
    EXPECT_TRUE(trace.hasText(30, 60, "A     Add a screen"));
    EXPECT_TRUE(trace.hasText(30, 80, "S     Save current screen"));
    EXPECT_TRUE(trace.hasText(30, 100, "R     Retrieve a screen"));
    EXPECT_TRUE(trace.hasText(30, 120, "M     Modify current screen"));
    EXPECT_TRUE(trace.hasText(30, 140, "Q     Quit"));
    EXPECT_EQ(trace.events.back().ev, TraceKind::exit);
    EXPECT_EQ(meldor.machine->keysLeft(), 0u);
  }
}

TEST(MainMenu, WrongKeyIsAnsweredAndTheMenuShownAgain) {
  MeldorRun meldor;
  EXPECT_EQ(meldor.run(TITLE + "x\\0HQ"), 0);
  const auto& trace = meldor.trace;
  EXPECT_EQ(trace.countText(20, 100, "must be A, R, M, P, C, S or Q "), 3);
  EXPECT_EQ(trace.countText(30, 140, "Q     Quit"), 4);
}

TEST(MainMenu, RepeatedCommandsRunAtLeastOnceEachTime) {
  // C twice, the information screen, A and M each left with Q, then Q.
  MeldorRun meldor;
  EXPECT_EQ(meldor.run(TITLE + "CQ" + "cQ" + "Pk" + "AQ" + "MQ" + "Q"), 0);
  EXPECT_EQ(meldor.trace.countText(30, 140, "Q     Quit"), 6);
  EXPECT_EQ(meldor.trace.countText(0, 190, "   Quit     Screen-number    Data-entry  "), 2);
  EXPECT_EQ(meldor.machine->keysLeft(), 0u);
}

TEST(MainMenu, AddClearsTheScreenModifyKeepsIt) {
  MeldorRun meldor;
  // A screen numbered 12 is kept by M and gone after A.
  EXPECT_EQ(meldor.run(TITLE + "AS12xQ" + "MQ" + "AQ" + "Q"), 0);
  std::vector<std::string> footers;
  for (const auto& e : meldor.trace.events) {
    if (e.ev == TraceKind::text && e.x == 282 && e.y == 174)
      footers.push_back(e.s);
  }
  // A's first pass, after S, under M, after the second A.
  EXPECT_EQ(footers, (std::vector<std::string>{"   0", "  12", "  12", "   0"}));
}

// The road of a lesson: typed in MELDOR with a character from SHORT.FRM, saved,
// and read back record by record as the trainer reads the file.
TEST(LessonRoad, ScreenMadeInMeldorDecodesAsTyped) {
  MeldorRun meldor;
  meldortest::writeCharacters({meldortest::character(12, {{0, 10, 10, 40, 40}})});
  const std::string choice1 =
      "D1mother\rma ma\r"
      "11\r\r"
      "2\r5\r\r\r"
      "12\r12\r\r\r"
      "Y";
  const std::string choice2 =
      "D2horse\rma\r"
      "3\r\r\r"
      "2\r\r\r\r"
      "12\r\r\r\r"
      "y";
  ASSERT_EQ(meldor.run(TITLE + "AS7\rx" + choice1 + choice2 + "Q" + "S" + "Q"), 0);

  const std::vector<uint8_t> bytes = testsupport::readFileBytes(LESSON);
  ASSERT_EQ(bytes.size(), 470u);
  EXPECT_EQ(common::decodeLessonScreen(&bytes[0]), common::headerLessonScreen());
  const common::LessonScreen screen = common::decodeLessonScreen(&bytes[235]);
  EXPECT_EQ(screen.screenNumber, 7);
  EXPECT_EQ(screen.meaning[0].str(), padded("mother", 25));
  EXPECT_EQ(screen.sound[0].str(), padded("ma ma", 15));
  EXPECT_EQ(screen.toneNumber[0], (std::array<uint8_t, 4>{1, 1, 5, 5}));
  EXPECT_EQ(screen.tonePlace[0], (std::array<uint8_t, 4>{2, 5, 0, 0}));
  EXPECT_EQ(screen.characterNumber[0], (std::array<int16_t, 4>{12, 12, 0, 0}));
  EXPECT_EQ(screen.meaning[1].str(), padded("horse", 25));
  EXPECT_EQ(screen.sound[1].str(), padded("ma", 15));
  EXPECT_EQ(screen.toneNumber[1], (std::array<uint8_t, 4>{3, 5, 5, 5}));
  EXPECT_EQ(screen.characterNumber[1], (std::array<int16_t, 4>{12, 0, 0, 0}));
  for (int c = 2; c < 4; ++c) {
    EXPECT_EQ(screen.meaning[c].str(), std::string(25, ' '));
    EXPECT_EQ(screen.toneNumber[c], (std::array<uint8_t, 4>{5, 5, 5, 5}));
  }
  EXPECT_EQ(screen.statusFlag, ' ');
  // The fields at their offsets: number, lengths, the first choice's first
  // character number, the status byte.
  EXPECT_EQ(bytes[235 + 0], 7);
  EXPECT_EQ(bytes[235 + 2], 25);
  EXPECT_EQ(bytes[235 + 106], 15);
  EXPECT_EQ(bytes[235 + 170], 1);
  EXPECT_EQ(bytes[235 + 202], 12);
  EXPECT_EQ(bytes[235 + 234], ' ');

  // While it was made, the sub-menu drew the character, half size, in its
  // columns of the first two bands.
  EXPECT_TRUE(meldor.trace.hasLine(155, 5, 170, 20));
  EXPECT_TRUE(meldor.trace.hasLine(198, 5, 213, 20));
  EXPECT_TRUE(meldor.trace.hasLine(155, 45, 170, 60));
}

}  // namespace
