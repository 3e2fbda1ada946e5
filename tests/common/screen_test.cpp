/*
 * Checks the screen helpers on a machine without a display, by its pixels, its clock and its
 * recorded events. Most tests open a SessionFixture, call one helper and then compare the picture
 * or the order of tones, pauses, lines and image copies. The message tests run one body over a
 * table of programs and sound settings. Start-up is tested on a bare machine with a settings file
 * written beforehand, and the failure to open graphics on a backend that refuses. Events pile up
 * during a test, so a check that counts them has to clear or filter what earlier drawing left.
 */
#include "common/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "common/settings.h"
#include "platform/backend/machine.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "tests/common/session_fixture.h"
#include "tests/support/temp_dir.h"

using platform::TraceKind;

namespace {

using common::ProgramId;
using testsupport::SessionFixture;

// The speaker and the pauses, in order: "tone 440", "pause 500", ...
std::vector<std::string> soundAndPauses(const SessionFixture& f) {
  std::vector<std::string> found;
  for (const auto& event : f.machine.events()) {
    if (event.ev == TraceKind::tone || event.ev == TraceKind::pause)
      found.push_back(std::string(platform::traceKindName(event.ev)) + " " +
                      std::to_string(event.value));
  }
  return found;
}

// Gives the message something to restore. The diagonal passes the row at y 100, where the message
// is written, at about x 159, so a poor restore there would show.
void drawSomething(const common::Session& session) {
  platform::outTextXY(8, 8, "Some text on the screen");
  platform::drawLine(0, 199, 319, 0);
  common::showCursor(session, 200, 150);
}

// The expected pauses in sound add up to shownMs, and frameLines is 20 where the message draws the
// corner frame and 0 where it doesn't.
struct MessageCase {
  const char* name;
  ProgramId program;
  bool wrongAnswer;
  uint8_t soundOn;
  std::vector<std::string> sound;
  uint64_t shownMs;
  int frameLines;
};

// GoogleTest finds this by the argument's type and prints the case's name in place of its raw
// bytes.
void PrintTo(const MessageCase& c, std::ostream* os) {
  *os << c.name;
}

class MessageTest : public testing::TestWithParam<MessageCase> {};

TEST_P(MessageTest, SoundTimingAndRestoredScreen) {
  const MessageCase& c = GetParam();
  SessionFixture f(c.program, c.soundOn);
  drawSomething(f.session);
  // A copy is needed, since the message draws over the live framebuffer.
  const std::vector<uint8_t> before = platform::framebuffer();
  // The sample drawing left a line and a text of its own among the events, which would spoil the
  // counts of lines and texts below.
  f.machine.clearEvents();
  const uint64_t start = f.machine.clockMs();
  // The message is cut to 30 characters, so the closing "xyz" must not be drawn.
  const std::string text = "0123456789abcdefghijABCDEFGHIJxyz";  // 33 characters
  if (c.wrongAnswer)
    common::showWrongAnswer(f.session, text);
  else
    common::showMessage(f.session, text);

  EXPECT_EQ(soundAndPauses(f), c.sound);
  // The machine's clock moves by the pauses alone, so the time shown can be checked exactly: 500 +
  // 1500 = 2000 ms for tibren with sound.
  EXPECT_EQ(f.machine.clockMs() - start, c.shownMs);
  EXPECT_TRUE(platform::framebuffer() == before) << "the screen is restored pixel for pixel";
  EXPECT_EQ(static_cast<int>(f.eventsOf(TraceKind::line).size()), c.frameLines);

  const auto texts = f.eventsOf(TraceKind::text);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].s, "0123456789abcdefghijABCDEFGHIJ");
  EXPECT_EQ(texts[0].x, 20);
  EXPECT_EQ(texts[0].y, 100);
  EXPECT_EQ(f.machine.keysLeft(), 0u);
}

// With sound off, each variant is one pause of 2000 ms. With sound on, meldor and fendu take 500 +
// 500 = 1000 ms and a wrong answer 500 + 1000 = 1500 ms. Only tibren's plain message draws the
// frame; its wrong answer draws none.
INSTANTIATE_TEST_SUITE_P(
    Variants, MessageTest,
    testing::Values(
        MessageCase{"TibrenSound",
                    ProgramId::tibren,
                    false,
                    1,
                    {"tone 440", "pause 500", "tone 0", "pause 1500"},
                    2000,
                    20},
        MessageCase{"TibrenSilent", ProgramId::tibren, false, 0, {"pause 2000"}, 2000, 20},
        MessageCase{"MeldorSound",
                    ProgramId::meldor,
                    false,
                    1,
                    {"tone 440", "pause 500", "tone 0", "pause 500"},
                    1000,
                    0},
        MessageCase{"MeldorSilent", ProgramId::meldor, false, 0, {"pause 2000"}, 2000, 0},
        MessageCase{"FenduSound",
                    ProgramId::fendu,
                    false,
                    1,
                    {"tone 440", "pause 500", "tone 0", "pause 500"},
                    1000,
                    0},
        MessageCase{"FenduSilent", ProgramId::fendu, false, 0, {"pause 2000"}, 2000, 0},
        MessageCase{"WrongAnswerSound",
                    ProgramId::tibren,
                    true,
                    1,
                    {"tone 300", "pause 500", "tone 277", "pause 1000", "tone 0"},
                    1500,
                    0},
        MessageCase{"WrongAnswerSilent", ProgramId::tibren, true, 0, {"pause 2000"}, 2000, 0}),
    [](const testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.name); });

TEST(Message, EditorsBeepBeforeTheScreenChanges) {
  SessionFixture f(ProgramId::meldor, 1);
  common::showMessage(f.session, "x");
  std::vector<std::string> order;
  for (const auto& event : f.machine.events())
    if (event.ev == TraceKind::tone || event.ev == TraceKind::get || event.ev == TraceKind::clear ||
        event.ev == TraceKind::put)
      order.emplace_back(platform::traceKindName(event.ev));
  // The first tone starts the beep before the picture is saved and cleared. The second is the
  // "tone 0" that ends it, and the last clear and put bring the old picture back.
  const std::vector<std::string> expected{"tone", "get", "clear", "tone", "clear", "put"};
  EXPECT_EQ(order, expected);
}

TEST(Screen, CornerFrameHasTwentyLines) {
  SessionFixture f(ProgramId::tibren);
  common::drawCornerFrame();
  using Segment = std::tuple<int, int, int, int>;
  std::set<Segment> drawn;
  for (const auto& e : f.eventsOf(TraceKind::line)) {
    // Direction does not matter.
    Segment a{e.x1, e.y1, e.x2, e.y2}, b{e.x2, e.y2, e.x1, e.y1};
    // Each line is stored as the smaller of its two directions, so drawing it from either end
    // gives the same entry.
    drawn.insert(std::min(a, b));
  }
  // The set would swallow a line drawn twice, so the events are counted as well: five boxes of
  // four sides make 20.
  ASSERT_EQ(f.eventsOf(TraceKind::line).size(), 20u);
  std::set<Segment> expected;
  const std::array<std::array<int, 4>, 5> boxes{{{16, 16, 294, 176},
                                                 {0, 0, 24, 24},
                                                 {286, 0, 310, 24},
                                                 {0, 168, 24, 190},
                                                 {286, 168, 310, 190}}};
  for (const auto& [x1, y1, x2, y2] : boxes) {
    SCOPED_TRACE("box " + std::to_string(x1) + "," + std::to_string(y1) + "-" + std::to_string(x2) +
                 "," + std::to_string(y2));
    // These segments run left to right or top to bottom and so are already the smaller direction,
    // as in the drawn set.
    for (Segment s : {Segment{x1, y1, x2, y1}, Segment{x1, y2, x2, y2}, Segment{x1, y1, x1, y2},
                      Segment{x2, y1, x2, y2}})
      expected.insert(s);
  }
  EXPECT_EQ(drawn, expected);
}

TEST(Screen, ApplyDisplaySettings) {
  struct Case {
    int16_t letterColour;
    int16_t backgroundColour;
    char lineWidth;
    int mode, background, thickness;
  };
  // Only letter colour 1 selects mode 1; 0, 7 and -1 all give mode 0. The background keeps its low
  // four bits: 20 gives 4 and -1 gives 15.
  const Case table[] = {
      {1, 4, 'N', 1, 4, 1},   // white on red, narrow
      {0, 0, 'W', 0, 0, 3},   // gold on black, wide
      {0, 1, 'x', 0, 1, 3},   // anything but N is wide
      {7, 20, 'N', 0, 4, 1},  // foreign values: gold letters, CGA number kept to 0..15
      {-1, -1, 'N', 0, 15, 1},
  };
  // One machine serves all rows, so each starts in the mode the row before it left. The last four
  // all use mode 0, which shows that the screen is cleared even when the mode stays the same.
  SessionFixture f(ProgramId::meldor);
  for (const Case& c : table) {
    SCOPED_TRACE("letters " + std::to_string(c.letterColour) + " background " +
                 std::to_string(c.backgroundColour) + " width " + c.lineWidth);
    common::SettingsRecord settings = common::defaultSettings(ProgramId::meldor);
    settings.letterColour = c.letterColour;
    settings.backgroundColour = c.backgroundColour;
    settings.lineWidth = c.lineWidth;
    // Without something drawn first, the check for an empty screen would prove nothing.
    platform::outTextXY(0, 0, "X");
    common::applyDisplaySettings(settings);
    EXPECT_EQ(platform::graphicsMode(), c.mode) << c.letterColour;
    EXPECT_EQ(platform::backgroundColour(), c.background) << c.backgroundColour;
    EXPECT_EQ(platform::lineThickness(), c.thickness) << c.lineWidth;
    EXPECT_TRUE(f.allPixels(0, 0, 319, 199, 0)) << "the mode switch clears the screen";
  }
}

TEST(Screen, CursorAndEraseCell) {
  SessionFixture f(ProgramId::fendu);
  platform::outTextXY(100, 100, "W");
  common::showCursor(f.session, 100, 100);
  // The cursor writes the inverse of the blank cell, so its 8 by 10 block is solid colour 3 and
  // the W beneath it is gone. The next two checks look just past its right and lower edges.
  EXPECT_TRUE(f.allPixels(100, 100, 107, 109, 3));
  EXPECT_EQ(f.machine.pixel(108, 100), 0);
  EXPECT_EQ(f.machine.pixel(100, 110), 0);
  common::eraseCell(f.session, 100, 100);
  // The area is one pixel wider on every side than the cell, so traces left around it would show
  // as well.
  EXPECT_TRUE(f.allPixels(99, 99, 108, 110, 0));
  const auto puts = f.eventsOf(TraceKind::put);
  ASSERT_EQ(puts.size(), 2u);
  EXPECT_EQ(puts[0].op, "not");
  EXPECT_EQ(puts[1].op, "and");
}

TEST(Screen, StartUpOrderAndImages) {
  testsupport::TempDir dir;
  // The values are chosen so that each shows on the screen: colour 1 gives mode 1, background 4
  // stays 4 and W gives thickness 3. The file must be there before startUp reads it.
  common::SettingsRecord stored = common::defaultSettings(ProgramId::tibren);
  stored.letterColour = 1;
  stored.backgroundColour = 4;
  stored.lineWidth = 'W';
  const auto bytes = common::encodeSettings(stored);
  testsupport::writeFileBytes("ZUZO.SHU", std::vector<uint8_t>(bytes.begin(), bytes.end()));

  platform::HeadlessMachine machine;
  common::Session session;
  common::startUp(session, ProgramId::meldor);
  EXPECT_EQ(session.program, ProgramId::meldor);
  EXPECT_EQ(session.settings, stored);
  EXPECT_EQ(platform::graphicsMode(), 1);
  EXPECT_EQ(platform::backgroundColour(), 4);
  EXPECT_EQ(platform::lineThickness(), 3);
  // The cell is grabbed from (1,1) to (8,10) with both ends included, hence 8 by 10. It has to be
  // taken from a cleared screen, since the cursor and the eraser are made from it.
  EXPECT_EQ(session.blankCell.width, 8);
  EXPECT_EQ(session.blankCell.height, 10);
  EXPECT_TRUE(std::all_of(session.blankCell.pixels.begin(), session.blankCell.pixels.end(),
                          [](uint8_t p) { return p == 0; }));

  std::vector<std::string> order;
  for (const auto& event : machine.events()) {
    if (event.ev == TraceKind::mode || event.ev == TraceKind::background ||
        event.ev == TraceKind::thickness || event.ev == TraceKind::get)
      order.emplace_back(platform::traceKindName(event.ev));
  }
  // The last mode switch is the one that applies the settings.
  ASSERT_GE(order.size(), 4u);
  // Only the last four events are compared, as start-up may switch modes before the settings
  // apply. The size check above must stop the test first, or end() - 4 could point before the
  // start.
  const std::vector<std::string> tail(order.end() - 4, order.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"mode", "background", "thickness", "get"}));
  const auto& get = machine.events();
  const auto last = std::find_if(get.rbegin(), get.rend(), [](const platform::TraceEvent& e) {
    return e.ev == TraceKind::get;
  });
  EXPECT_EQ(std::tie(last->x1, last->y1, last->x2, last->y2), std::make_tuple(1, 1, 8, 10));
}

// A machine whose display cannot be opened.
class NoDisplayBackend : public platform::Backend {
 public:
  // A negative result with a message stands for a display that can't be opened; the message must
  // reach the console unchanged.
  int openDisplay(const std::string&, std::string& message) override {
    message = "no display found";
    return -2;
  }
  void closeDisplay() override {}
  void screenChanged() override {}
  bool waitKey(uint8_t&, int& exitCode) override {
    // 99 differs from the 1 the test expects, so an ending that took its code from here would be
    // noticed.
    exitCode = 99;
    return false;
  }
  bool waitUntil(uint64_t deadline_ms, int&) override {
    // Jumps the clock straight to the deadline, so no real time passes.
    now_ = deadline_ms;
    return true;
  }
  uint64_t now_ms() override { return now_; }
  void tone(int) override {}

 private:
  uint64_t now_ = 0;
};

TEST(Screen, GraphicsFailureEndsWithConsoleLines) {
  platform::installMachine(std::make_unique<NoDisplayBackend>(), platform::MachineOptions{});
  testing::internal::CaptureStdout();
  // If openGraphicsScreen returned without throwing, the code would stay -1 and the check for 1
  // would fail.
  int code = -1;
  try {
    common::openGraphicsScreen();
  } catch (const platform::ProgramEnd& end) {
    code = end.code;
  }
  // The output is collected and the machine removed before any check runs, so a failed check
  // leaves neither behind for the next test.
  const std::string out = testing::internal::GetCapturedStdout();
  platform::uninstallMachine();
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out,
            "Graphics error: no display found\n"
            "(you probably don't have a graphics card!)\n"
            "Program aborted...\n");
}

TEST(Screen, RightAligned) {
  // The width is a minimum: 12345 in width 3 keeps all its digits, and a minus sign takes up one
  // place, so -7 gets a single blank in front.
  const std::tuple<long, int, std::string> table[] = {
      {5, 3, "  5"}, {12345, 3, "12345"}, {-7, 3, " -7"}, {0, 1, "0"}, {42, 0, "42"}};
  for (const auto& [value, width, expected] : table)
    EXPECT_EQ(common::rightAligned(value, width), expected);
}

}  // namespace
