/*
 * Checks the trainer program from the outside: a headless machine takes a string of keys, runs
 * tibrenMain to its end, and the tests then read the recorded events and the exit value. The
 * border tests skip the program and call the drawing functions directly, comparing the traced
 * lines with expected counts and extents. The whole-program tests work in a temporary folder,
 * because the settings, lesson and character files found there decide how a run goes. One starts
 * with an empty folder; the others share a fixture that has already been through a first start.
 */
#include "trainer/tibren.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/quiz_defaults.h"
#include "trainer/vocabulary_set.h"

using platform::TraceKind;

namespace {

using trainertest::drew;
using trainertest::drewAt;
using trainertest::eventsOf;
using trainertest::messagesOf;

TEST(Borders, LineCountsAndSpans) {
  struct Case {
    const char* name;
    void (*draw)();
    size_t lines;
    int minX, maxX, maxY;
  };
  // The counts stay as sums so that a wrong total can be traced to a part of the border: the main
  // menu's 1 + 5 * 17 + 16 is 102 lines, the vocabulary set's 4 + 9 * 7 is 67.
  const Case cases[] = {
      {"main menu", trainer::drawMenuBorder, 1 + 5 * 17 + 16, 10, 292, 24},
      {"test defaults", trainer::drawTestDefaultsBorder, 4 + 10 * 7 + 1, 0, 312, 24},
      {"vocabulary set", trainer::drawVocabularyBorder, 4 + 9 * 7, 0, 288, 24},
      {"given characters", trainer::drawCharacterQuestionBorder, 1 + 14 * 5, 0, 312, 24},
      {"given English", trainer::drawEnglishQuestionBorder, 4 * 14 + 3, 10, 288, 24},
      {"given romanization", trainer::drawSoundQuestionBorder, 1 + 7 * 18 + 1, 5, 290, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The drawing functions take no argument, so the machine must exist before the call; a new one
    // for each case keeps the earlier borders' lines out of the count.
    platform::HeadlessMachine machine;
    c.draw();
    const auto lines = eventsOf(machine, TraceKind::line);
    EXPECT_EQ(lines.size(), c.lines);
    // Starting from the opposite extremes lets the first line set all four bounds; a border that
    // drew nothing would leave INT_MAX and INT_MIN and fail.
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (const auto& line : lines) {
      minX = std::min({minX, line.x1, line.x2});
      maxX = std::max({maxX, line.x1, line.x2});
      minY = std::min({minY, line.y1, line.y2});
      maxY = std::max({maxY, line.y1, line.y2});
    }
    EXPECT_EQ(minX, c.minX);
    EXPECT_EQ(maxX, c.maxX);
    EXPECT_EQ(minY, 0);
    EXPECT_EQ(maxY, c.maxY);
  }
}

TEST(MenuBorder, LastUnitClosesTheBand) {
  platform::HeadlessMachine machine;
  trainer::drawMenuBorder();
  const auto lines = eventsOf(machine, TraceKind::line);
  ASSERT_EQ(lines.size(), 102u);
  // Index 94: past the first line, the 17 groups of five and eight lines of the closing 16. The
  // ASSERT on the size keeps this index in range.
  const auto& closingTop = lines[1 + 5 * 17 + 8];
  const auto& closingEdge = lines.back();
  EXPECT_EQ(std::vector<int>({closingTop.x1, closingTop.y1, closingTop.x2, closingTop.y2}),
            std::vector<int>({274, 0, 292, 0}));
  EXPECT_EQ(std::vector<int>({closingEdge.x1, closingEdge.y1, closingEdge.x2, closingEdge.y2}),
            std::vector<int>({292, 0, 292, 24}));
}

// The first start in an empty folder creates ZUZO.SHU; without a lesson file
// the program ends after the message, without its menu.
TEST(Tibren, FirstStartInAnEmptyFolder) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine;
  machine.addKeys("x");
  EXPECT_EQ(machine.run(tibrenMain), 0);

  const auto defaults = common::encodeSettings(common::defaultSettings(common::ProgramId::tibren));
  EXPECT_EQ(testsupport::readFileBytes(common::SETTINGS_FILE_NAME),
            std::vector<uint8_t>(defaults.begin(), defaults.end()));
  const auto& events = machine.events();
  // Stops the test here if fewer than two events came, since the next lines index the first two.
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0].ev, TraceKind::text);
  EXPECT_EQ(events[0].s, "Opening new param file");
  EXPECT_EQ(events[0].x, 0);
  EXPECT_EQ(events[0].y, 0);
  EXPECT_EQ(events[1].ev, TraceKind::pause);
  EXPECT_EQ(events[1].value, 5000);
  EXPECT_TRUE(drewAt(machine, 80, 170, "Press any key"));
  EXPECT_TRUE(drewAt(machine, 30, 60, "Loading Characters and Lessons"));
  EXPECT_EQ(messagesOf(machine), std::vector<std::string>{"   Lesson file not found"});
  EXPECT_FALSE(drewAt(machine, 50, 40, "P   Program Information"));
}

// The folder is a member, so it exists before the constructor's body runs and outlasts the test's
// own machine.
struct StartedTwice : ::testing::Test {
  testsupport::TempDir dir;
  StartedTwice() {
    {
      // The inner block ends this machine before a test makes its own. Its run leaves the settings
      // file behind, which is why later runs do not announce a new one; the lesson is written only
      // afterwards, so this run ends without a menu.
      platform::HeadlessMachine first;
      first.addKeys("x");
      first.run(tibrenMain);
    }
    trainertest::writeLesson("FOREIA01.PIN", trainertest::numberedScreens(2));
    trainertest::writeCharacters("SHORT.FRM", {10, 20});
  }
};

TEST_F(StartedTwice, MenuCommandsAndWrongKeys) {
  platform::HeadlessMachine machine;
  // Title; a wrong key; a cursor key (0, then the P of its scan code); the
  // information screen; study two screens; each dialog left at once; a test
  // quit at once; lower-case q.
  machine.addKeys(
      "xZ\\0Px"
      "sNN"
      "tQ"
      "dQ"
      "vN"
      "bQ"
      "q");
  EXPECT_EQ(machine.run(tibrenMain), 0);
  // No key left over shows that every screen took just the keys meant for it; one too many or too
  // few would shift all later commands.
  EXPECT_EQ(machine.keysLeft(), 0u);

  EXPECT_FALSE(drew(machine, "Opening new param file"));
  // Two complaints, for Z and for the 0; the P after the 0 is then taken as an ordinary command
  // and the x leaves its screen.
  const std::string complaint = "   Must  be  P T D V S B or Q ";
  EXPECT_EQ(messagesOf(machine), (std::vector<std::string>{complaint, complaint}));
  const struct {
    int y;
    const char* text;
  } lines[] = {{40, "P   Program Information"},
               {60, "T   Change Test Defaults "},
               {80, "D   Change Display Defaults"},
               {100, "V   Change Vocabulary Set"},
               {120, "S   Study  "},
               {140, "B   Begin Test  "},
               {160, "Q   Quit  "}};
  for (const auto& line : lines) EXPECT_TRUE(drewAt(machine, 50, line.y, line.text)) << line.text;
  // Seven commands, the menu drawn afresh before each.
  const auto texts = eventsOf(machine, TraceKind::text);
  // P, s, t, d, v, b and q make seven; the two wrong keys add no drawing of the menu.
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const platform::TraceEvent& event) {
                            return event.s == "P   Program Information";
                          }),
            7);
  EXPECT_TRUE(drew(machine, "            T I B R E N "));
  EXPECT_TRUE(drewAt(machine, 80, 190, "Next            Quit"));
  EXPECT_TRUE(drewAt(machine, 10, 30, "G   Given vs Select :"));
  EXPECT_TRUE(drewAt(machine, 10, 40, "C   Color"));
  EXPECT_TRUE(drewAt(machine, 0, 30, "The Vocabulary from file:"));
  EXPECT_TRUE(drewAt(machine, 10, 190, "select  correct answer  or  Quit"));
  EXPECT_EQ(eventsOf(machine, TraceKind::exit).back().value, 0);
}

TEST_F(StartedTwice, RunningOutOfKeysEndsWith99) {
  platform::HeadlessMachine machine;
  machine.addKeys("x");
  // The x gets past the title; the menu is drawn, then finds no key to read, and the run returns
  // 99 instead of waiting.
  EXPECT_EQ(machine.run(tibrenMain), 99);
  EXPECT_TRUE(drewAt(machine, 50, 160, "Q   Quit  "));
}

TEST_F(StartedTwice, TooManyCharactersEndWithCode1) {
  std::vector<common::LessonScreen> screens;
  // Screen 1 holds the numbers 16 to 31 and screen 12 holds 192 to 207, so the lesson names 192
  // different characters with no repeats.
  for (int k = 1; k <= 12; ++k) {
    common::LessonScreen screen = trainertest::lessonScreen(k);
    for (int c = 0; c < 4; ++c)
      for (int s = 0; s < 4; ++s)
        screen.characterNumber[c][s] = static_cast<int16_t>(16 * k + 4 * c + s);
    screens.push_back(screen);
  }
  trainertest::writeLesson("FOREIA01.PIN", screens);
  platform::HeadlessMachine machine;
  machine.addKeys("x");
  EXPECT_EQ(machine.run(tibrenMain), 1);
  EXPECT_EQ(messagesOf(machine), std::vector<std::string>{"   To Many Characters in this "});
}

}  // namespace
