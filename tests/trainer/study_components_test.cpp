// Study mode with --components: each character's parts drawn small under it,
// the radical underlined, the radicals' meanings under the word's meaning,
// from the two tables beside the character file; without the option nothing
// of it, tables or not.
#include "trainer/study_components.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/backend/trace.h"
#include "tests/tools/cardtool_run.h"
#include "tests/trainer/trainer_fixture.h"
#include "trainer/study.h"

using platform::TraceKind;
using trainertest::Numbers;

namespace {

// 们 (們 in the long form) and 好: 尔's and 子's lines are not in the table
// (a part without lines is left out), 女's are; 们 has two, 亻 and 门.
const char* const TABLE =
    "# number\tcharacter\tcomponents\tradical\tradical's meaning\n"
    "100\t们\t亻 门\t亻\tperson\n"
    "100\t們\t亻 門\t亻\thuman\n"
    "101\t好\t女 子\t女\twoman\n";
const char* const LINES =
    "# character\tstrokes\n"
    "亻\t10,5 5,20 / 8,15 8,45\n"
    "门\t10,5 12,10 / 10,12 10,45 / 20,8 40,8 40,45\n"
    "門\t10,5 10,45\n"
    "女\t25,5 10,40 / 5,20 45,20\n";

struct Studied {
  std::vector<std::string> events;  // as the trace writes them
  std::vector<platform::TraceEvent> lines;
  std::vector<std::string> radicalLine;  // the texts at (60,160)
  bool underlinesShown = false;          // on the screen itself, as the learner sees it
  bool bandBlankElsewhere = false;
};

Studied study(bool shown, const char* table, const char* lines, char form = 'S') {
  trainertest::TrainerFixture f;
  f.state->components.shown = shown;
  const std::string characters = form == 'L' ? "LONG.FRM" : "SHORT.FRM";
  trainertest::writeLesson("FOREIA01.PIN", {trainertest::lessonScreen(1, {Numbers{100, 101}})});
  trainertest::writeCharacters(characters, {100, 101});
  if (table)
    testsupport::writeText("COMPONENTS.TXT", table);
  if (lines)
    testsupport::writeText("COMPONENT-LINES.TXT", lines);
  f.useFiles("FOREIA01.PIN", characters);
  f.settings().characterForm = form;
  EXPECT_EQ(f.load(), 1);
  f.machine->clearEvents();
  common::DialogState done = common::DialogState::open;
  f.run("Q", [&] { trainer::studyScreens(*f.state, done); });
  const testsupport::Trace trace = testsupport::traceOf(*f.machine);
  std::vector<std::string> events;
  for (const platform::TraceEvent& e : f.machine->events())
    events.push_back(platform::traceJson(e, false));
  return {events, trace.eventsOf(TraceKind::line), trace.textsAt(60, 160),
          f.allPixels(96, 116, 113, 116, 3) && f.allPixels(166, 116, 183, 116, 3),
          f.allPixels(16 + 1, 92, 90 - 1, 118, 0) && f.allPixels(210 + 1, 92, 294 - 1, 118, 0)};
}

bool hasLine(const std::vector<platform::TraceEvent>& lines, int x1, int y1, int x2, int y2) {
  return std::any_of(lines.begin(), lines.end(), [&](const platform::TraceEvent& e) {
    return e.x1 == x1 && e.y1 == y1 && e.x2 == x2 && e.y2 == y2;
  });
}

// Lines below the characters (y 40..89) and above the tone marks (y 120).
int linesInTheBand(const std::vector<platform::TraceEvent>& lines) {
  return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const auto& e) {
    return std::min(e.y1, e.y2) >= trainer::PARTS_TOP_Y && std::max(e.y1, e.y2) < 120;
  }));
}

TEST(StudyComponents, ThePartsStandUnderEachCharacterWithTheRadicalUnderlined) {
  const Studied run = study(true, TABLE, LINES);
  // Two characters: the word starts at x 90, the second 60 to the right.
  // 们: 亻 and 门, 20 wide each, centred under the character: from x 95.
  EXPECT_TRUE(hasLine(run.lines, 95 + 4, 94 + 2, 95 + 2, 94 + 8));     // 亻 (10,5)-(5,20) at 0.4
  EXPECT_TRUE(hasLine(run.lines, 115 + 8, 94 + 3, 115 + 16, 94 + 3));  // 门 (20,8)-(40,8)
  EXPECT_TRUE(hasLine(run.lines, 96, 116, 113, 116));                  // 亻 underlined
  EXPECT_FALSE(hasLine(run.lines, 116, 116, 133, 116));                // 门 is no radical
  // 好: 女 alone (子 has no lines), from x 150 + 15.
  EXPECT_TRUE(hasLine(run.lines, 165 + 10, 94 + 2, 165 + 4, 94 + 16));
  EXPECT_TRUE(hasLine(run.lines, 166, 116, 183, 116));
  EXPECT_EQ(linesInTheBand(run.lines), 2 + 4 + 1 + 2 + 1);  // 亻 门 underline 女 underline
  EXPECT_EQ(run.radicalLine, std::vector<std::string>{"Radicals: person, woman"});
  EXPECT_TRUE(run.underlinesShown);
  EXPECT_TRUE(run.bandBlankElsewhere);  // nothing beside the two characters' parts
  // The word itself is drawn as before: its characters, its sound, its meaning.
  EXPECT_TRUE(hasLine(run.lines, 90 + 20, 45, 90 + 20, 80));
  EXPECT_TRUE(hasLine(run.lines, 150 + 20, 45, 150 + 20, 80));

  // The long form's row where the settings draw long forms.
  const Studied longForm = study(true, TABLE, LINES, 'L');
  EXPECT_EQ(longForm.radicalLine, std::vector<std::string>{"Radicals: human, woman"});
  EXPECT_TRUE(hasLine(longForm.lines, 115 + 4, 94 + 2, 115 + 4, 94 + 18));  // 門
}

TEST(StudyComponents, WithoutTheOptionTheTablesChangeNothing) {
  const Studied without = study(false, nullptr, nullptr);
  const Studied tables = study(false, TABLE, LINES);
  EXPECT_EQ(tables.events, without.events);
  EXPECT_TRUE(tables.radicalLine.empty());
  EXPECT_EQ(linesInTheBand(tables.lines), 0);
}

TEST(StudyComponents, ATableMissingOrDamagedIsSaidAndNothingIsDrawn) {
  struct Case {
    const char* name;
    const char* table;
    const char* lines;
    std::vector<std::string> said;
    int partLines;
  };
  const Case cases[] = {
      {"no table", nullptr, LINES, {"COMPONENTS.TXT is missing"}, 0},
      {"a damaged table", "100\t们\t亻 门\n", LINES, {"COMPONENTS.TXT is damaged"}, 0},
      {"damaged lines", TABLE, "亻\t10,5 60,20\n", {"COMPONENT-LINES.TXT unusable"}, 0},
      // Without the lines the radicals are still named; no part is drawn.
      {"no lines", TABLE, nullptr, {"Radicals: person, woman"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Studied run = study(true, c.table, c.lines);
    EXPECT_EQ(run.radicalLine, c.said);
    EXPECT_LE(c.said[0].size(),
              static_cast<size_t>(trainer::RADICALS_LINE_LETTERS));  // in the frame
    EXPECT_EQ(linesInTheBand(run.lines), c.partLines);
  }
}

TEST(StudyComponents, TheRadicalsLineHoldsWholeMeaningsOnly) {
  struct Case {
    std::vector<std::string> meanings;
    std::string line;
  };
  const Case cases[] = {
      {{}, ""},
      {{"metal/gold"}, "Radical: metal/gold"},
      {{"human", "woman"}, "Radicals: human, woman"},
      // Too long whole: each cut to its first sense.
      {{"eight/divide", "power/force", "dot"}, "Radicals: eight, power, dot"},
      // Still too long: the meanings that fit, none cut in a word.
      {{"line", "ten", "oneself", "enclosure"}, "Radicals: line, ten, oneself"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(trainer::radicalsLine(c.meanings), c.line);
    EXPECT_LE(trainer::radicalsLine(c.meanings).size(),
              static_cast<size_t>(trainer::RADICALS_LINE_LETTERS));
  }
}

}  // namespace
