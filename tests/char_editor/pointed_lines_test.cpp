// FENDU with the mouse: lines pointed at on the grid, as clicks at their ends
// or drags, into the same record as typed lines.
#include "char_editor/pointed_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "char_editor/entry_form.h"
#include "char_editor/fendu_options.h"
#include "tests/char_editor/fendu_fixture.h"

using platform::PointerAction;

namespace {

struct Step {
  PointerAction action;
  // Handed to takePointer as they stand, so a step may lie off the grid, as (90,120) does in one
  // case.
  int x, y;
};

// Writes each line as strokePart:x1,y1-x2,y2 and a blank, so an expected text ends in a blank and
// no lines give an empty text.
std::string linesOf(const std::vector<common::StrokeLine>& lines) {
  std::string out;
  for (const common::StrokeLine& l : lines)
    out += std::to_string(l.strokePart) + ":" + std::to_string(l.x1) + "," + std::to_string(l.y1) +
           "-" + std::to_string(l.x2) + "," + std::to_string(l.y2) + " ";
  return out;
}

// Each case plays its steps in order and compares the lines that came out. A click counts where
// the button is released: pressed at (10,10) and released at (11,11), it starts the line at
// (11,11). In a bent drag the first line has strokePart 1 and the last 0, and the corner (10,40)
// is the end of one and the start of the next.
TEST(PointedLines, ClicksAndDragsGiveLinesSnappedToTheGrid) {
  const PointerAction D = PointerAction::down, M = PointerAction::move, U = PointerAction::up;
  const struct {
    const char* what;
    std::vector<Step> steps;
    std::string lines;
  } cases[] = {
      {"a click at each end",
       {{D, 10, 10}, {U, 10, 10}, {D, 40, 12}, {U, 40, 12}},
       "0:10,10-40,12 "},
      {"a first click alone", {{D, 10, 10}, {U, 10, 10}}, ""},
      {"a click that wobbles a pixel",
       {{D, 10, 10}, {M, 11, 10}, {U, 11, 11}, {D, 5, 5}, {U, 5, 5}},
       "0:11,11-5,5 "},
      {"the same point twice", {{D, 10, 10}, {U, 10, 10}, {D, 10, 10}, {U, 10, 10}}, ""},
      {"a straight drag", {{D, 5, 25}, {M, 15, 25}, {M, 30, 26}, {U, 45, 25}}, "0:5,25-45,25 "},
      {"a bent drag: two joined lines",
       {{D, 10, 10}, {M, 10, 25}, {M, 10, 40}, {M, 25, 40}, {U, 40, 40}},
       "1:10,10-10,40 0:10,40-40,40 "},
      {"from the edge 0 and off the grid: 1..49",
       {{D, 0, 0}, {M, 30, 30}, {U, 90, 120}},
       "0:1,1-49,49 "},
      {"a press beside the grid does nothing", {{D, 60, 10}, {M, 10, 10}, {U, 10, 40}}, ""},
      {"a drag after a first click forgets the click",
       {{D, 5, 5}, {U, 5, 5}, {D, 20, 20}, {U, 30, 20}, {D, 40, 40}, {U, 40, 40}},
       "0:20,20-30,20 "},
  };
  for (const auto& c : cases) {
    // A new pointer for each case, since a first click is remembered between calls and would
    // otherwise become the start of a line in the next case.
    char_editor::LinePointer pointer;
    std::vector<common::StrokeLine> got;
    for (const Step& s : c.steps) {
      // One event may give no line or several, so the results are gathered over all steps; the
      // test does not fix which event hands a line over.
      const auto lines = char_editor::takePointer(pointer, {s.action, s.x, s.y});
      got.insert(got.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(linesOf(got), c.lines) << c.what;
  }
}

TEST(PointedLines, LinesGoIntoTheFirstUnusedLinesOrNotAtAll) {
  common::CharacterRecord record = common::newCharacter();
  record.lines[0] = common::StrokeLine{0, 1, 1, 2, 2};
  record.lines[2] = common::StrokeLine{0, 3, 3, 4, 4};
  const std::vector<common::StrokeLine> two = {{1, 5, 5, 6, 6}, {0, 6, 6, 7, 7}};
  ASSERT_TRUE(char_editor::addLines(record, two));
  EXPECT_EQ(record.lines[1].x1, 5);
  EXPECT_EQ(record.lines[3].x1, 6);
  // Fills what is still free; x1 of 0 marks an unused line, which no pointed line can have because
  // its coordinates start at 1.
  for (auto& line : record.lines)
    if (line.x1 == 0)
      line = common::StrokeLine{0, 9, 9, 9, 10};
  const common::CharacterRecord full = record;
  // With no line free the call must fail and leave the record as it was, which the copy taken
  // before shows.
  EXPECT_FALSE(char_editor::addLines(record, two));
  EXPECT_EQ(record.lines, full.lines);
}

// The edit menu with --mouse against the same line typed into the form.
struct MouseSession : fendutest::FenduSession {
  static platform::HeadlessOptions mouse() {
    platform::HeadlessOptions options;
    char_editor::FenduOptions own;
    own.mouse = true;
    options.own = own;
    return options;
  }
};

TEST(PointedLines, TheEditMenuTakesClickedLinesIntoTheSameRecordAsTypedOnes) {
  // Typed: line 1, strokePart 0, from (10,10) to (40,12).
  fendutest::FenduSession typed;
  char key = 'E';
  // After the line number and return come strokePart 0 and the coordinates 10, 10, 40 and 12, two
  // digits each with nothing between them.
  ASSERT_TRUE(
      typed.call("I1\r0101040"
                 "12N",
                 [&] { char_editor::editMenu(typed.fendu, key); }));

  platform::HeadlessOptions options = MouseSession::mouse();
  // The two taps make one line; the drag turns at (20,40) and makes two more.
  options.pointer = "tap:10,10 tap:40,12 drag:20,20/20,40/45,40@16";
  options.keys = "";
  // FenduSession's constructor takes no machine options, so the machine and the start-up state are
  // set up by hand here.
  platform::HeadlessMachine machine(options);
  char_editor::FenduState fendu;
  common::openGraphicsScreen();
  fendu.session.program = common::ProgramId::fendu;
  fendu.session.settings = fendutest::fenduSettings();
  common::applyDisplaySettings(fendu.session.settings);
  std::vector<char> keys;
  try {
    // Two calls use up the pointer script. The third finds no input and leaves by ProgramEnd
    // before its key is stored, so two keys are expected from three rounds.
    for (int i = 0; i < 3; ++i) {
      char_editor::editMenu(fendu, key);
      keys.push_back(key);
    }
  } catch (const platform::ProgramEnd&) {
  }
  // The clicks' line and the drag's two, each answered as the blank (redrawn).
  EXPECT_EQ(keys, (std::vector<char>{' ', ' '}));
  EXPECT_EQ(fendu.currentCharacter.lines[0], typed.fendu.currentCharacter.lines[0]);
  EXPECT_EQ(linesOf({fendu.currentCharacter.lines[1], fendu.currentCharacter.lines[2]}),
            "1:20,20-20,40 0:20,40-45,40 ");
}

TEST(PointedLines, WithoutTheOptionTheGridTakesNoPointer) {
  fendutest::FenduSession plain;
  plain.machine.addPointer("tap:10,10 tap:40,12 keys:Q");
  char key = 'E';
  ASSERT_TRUE(plain.call("", [&] { char_editor::editMenu(plain.fendu, key); }));
  EXPECT_EQ(key, 'Q');
  EXPECT_EQ(plain.fendu.currentCharacter.lines[0].x1, 0);
}

}  // namespace
