// The pointer: the scripted notation, taps that stand for keys, pointer input
// for the programs that ask for it, its trace, and where a window's point
// falls on the screen.
#include "platform/pointer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/pointer_queue.h"
#include "platform/backend/pointer_script.h"
#include "platform/backend/screen_geometry.h"
#include "platform/backends/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/timer.h"
#include "tests/support/temp_dir.h"

using platform::PointerAction;
using platform::PointerStep;
using platform::TraceKind;

namespace {

// Writes parsed steps back in a form close to the script notation, so that a whole expansion can
// be compared as one string. A tap or drag has no form of its own here; it shows as the presses,
// waits, moves and releases it became.
std::string describe(const std::vector<PointerStep>& steps) {
  std::string out;
  for (const PointerStep& step : steps) {
    if (!out.empty())
      out += ' ';
    switch (step.kind) {
      case PointerStep::Kind::pointer:
        out += std::string(platform::pointerActionName(step.event.action)) + ":" +
               std::to_string(step.event.x) + "," + std::to_string(step.event.y);
        break;
      case PointerStep::Kind::wait:
        out += "wait:" + std::to_string(step.wait_ms);
        break;
      case PointerStep::Kind::keys:
        // The bytes go in as parsed, so the two characters backslash and r in the notation must
        // show up here as one carriage return.
        out += "keys:" + std::string(step.keys.begin(), step.keys.end());
        break;
    }
  }
  return out;
}

// A drag waits before each move, 16 ms unless @ gives another time, and releases at its last point
// with no further wait. With @0 the wait steps are left out altogether rather than kept as wait:0.
// Blanks and line ends both separate items, and an empty script is valid.
TEST(PointerNotation, ItemsExpandToPressesMovesReleasesWaitsAndKeys) {
  const struct {
    std::string notation, steps;
  } cases[] = {
      {"tap:10,20", "down:10,20 up:10,20"},
      {" down:0,0\nmove:319,199  up:5,5 ", "down:0,0 move:319,199 up:5,5"},
      {"drag:1,2/3,4/5,6", "down:1,2 wait:16 move:3,4 wait:16 move:5,6 up:5,6"},
      {"drag:1,2/3,4@0", "down:1,2 move:3,4 up:3,4"},
      {"wait:250 keys:ab\\r", "wait:250 keys:ab\r"},
      {"", ""},
  };
  for (const auto& c : cases) {
    std::vector<PointerStep> steps;
    std::string error;
    ASSERT_TRUE(platform::parsePointerScript(c.notation, steps, error)) << c.notation << error;
    EXPECT_EQ(describe(steps), c.steps) << c.notation;
  }
}

// Coordinates run to 319 and 199, so 320 and 200 are the first values refused.
TEST(PointerNotation, BadItemsAreRefusedByName) {
  for (const char* bad : {"tap:320,0", "tap:0,200", "tap:1", "tap:-1,5", "down:1,2,3", "hop:1,1",
                          "drag:1,1/", "drag:1,1/2,2@x", "wait:-5", "wait:", "keys:\\q"}) {
    std::vector<PointerStep> steps;
    std::string error;
    // The good tap in front shows that parsing is all or nothing: once a later item fails, the
    // steps of the earlier one must not be left in the result.
    EXPECT_FALSE(platform::parsePointerScript(std::string("tap:1,1 ") + bad, steps, error)) << bad;
    EXPECT_TRUE(steps.empty()) << bad;
    EXPECT_NE(error.find(bad), std::string::npos) << error;
  }
}

// A menu of two lines: A over y 10..19, B over y 30..39, both x 0..99.
constexpr platform::TapArea MENU[] = {{0, 10, 99, 19, 'A'}, {0, 30, 99, 39, 'B'}};

// Kept outside the function because readMenuKeys never returns: the run is ended from within
// readKey when the input is used up, and the keys read so far must outlive it. Each test case has
// to clear it first.
std::string menuKeys;
int readMenuKeys() {
  for (;;) menuKeys += static_cast<char>(platform::readKey(MENU));
}

TEST(Taps, ATapInsideOneAreaIsItsKeyAndEverythingElseIsPassedOver) {
  const struct {
    std::string pointer, keys;
  } cases[] = {
      {"tap:50,15", "A"},
      {"tap:0,30 tap:99,39", "BB"},
      {"tap:50,25 tap:150,15", ""},         // between the lines, beside them
      {"down:50,15 up:50,35", ""},          // pressed on A, released on B
      {"drag:50,12/200,100/50,18", "A"},    // wandered off and came back
      {"keys:x tap:50,15 keys:y", "xAy"},   // in order among keys
      {"down:50,15 keys:z up:50,15", "z"},  // a key came first: the release is a new wait's
  };
  for (const auto& c : cases) {
    menuKeys.clear();
    platform::HeadlessOptions options;
    options.pointer = c.pointer;
    platform::HeadlessMachine machine(options);
    // 99 is the exit code of a run whose program still waits for a key when the script has run
    // out, so it is the normal end here.
    EXPECT_EQ(machine.run(readMenuKeys), 99) << c.pointer;
    EXPECT_EQ(menuKeys, c.keys) << c.pointer;
  }
}

std::string plainKeys;
int readPlainKeys() {
  for (;;) plainKeys += static_cast<char>(platform::readKey());
}

// Without areas the tap yields no key and does not end the wait either: the read goes on to the b
// behind it. The keys option is used up before the pointer script starts, hence a before b.
TEST(Taps, AProgramThatOffersNoAreasTakesKeysOnly) {
  plainKeys.clear();
  platform::HeadlessOptions options;
  options.keys = "a";
  options.pointer = "tap:50,15 keys:b";
  platform::HeadlessMachine machine(options);
  EXPECT_EQ(machine.run(readPlainKeys), 99);
  EXPECT_EQ(plainKeys, "ab");
}

TEST(Taps, ATapIsTracedAsThePointerAndThenExactlyAsItsKey) {
  testsupport::TempDir dir;
  // Runs the same menu program on either source of input, so the two traces can differ only by
  // what the source adds.
  auto traceOf = [](const std::string& keys, const std::string& pointer) {
    platform::HeadlessOptions options;
    options.keys = keys;
    options.pointer = pointer;
    platform::HeadlessMachine machine(options);
    machine.run(readMenuKeys);
    std::vector<std::string> kinds;
    // The meaning of value depends on the kind of event: a key's code for key, a PointerAction for
    // pointer.
    for (const platform::TraceEvent& e : machine.events()) {
      std::string kind(platform::traceKindName(e.ev));
      if (e.ev == TraceKind::key)
        kind += "=" + std::to_string(e.value);
      if (e.ev == TraceKind::pointer)
        kind += std::string(":") + platform::pointerActionName(static_cast<PointerAction>(e.value));
      kinds.push_back(kind);
    }
    return kinds;
  };
  EXPECT_EQ(traceOf("A", ""), (std::vector<std::string>{"wait-key", "key=65", "wait-key", "exit"}));
  // The press and release fall inside one wait, so no second wait-key comes between them. With the
  // two pointer entries taken out, this is the trace of the typed A, whose code is 65.
  EXPECT_EQ(traceOf("", "tap:5,15"),
            (std::vector<std::string>{"wait-key", "pointer:down", "pointer:up", "key=65",
                                      "wait-key", "exit"}));
}

std::vector<platform::Input> inputs;
int readInputs() {
  for (;;) inputs.push_back(platform::readInput());
}

TEST(Input, PointerAndKeysComeInOrderWithTheirTimesAndOneWaitPerStroke) {
  testsupport::TempDir dir;
  inputs.clear();
  platform::HeadlessOptions options;
  options.keys = "k";
  options.pointer = "drag:10,10/20,20/30,30@40 wait:1000 keys:q";
  options.traceFile = "trace.jsonl";
  platform::HeadlessMachine machine(options);
  EXPECT_EQ(machine.run(readInputs), 99);
  // Six inputs: k, the press, two moves, the release and q. This must be an ASSERT, since the
  // lines below index into the vector.
  ASSERT_EQ(inputs.size(), 6u);
  EXPECT_FALSE(inputs[0].isPointer);
  EXPECT_EQ(inputs[0].key, 'k');
  EXPECT_EQ(inputs[1].pointer.action, PointerAction::down);
  EXPECT_EQ(inputs[3].pointer.action, PointerAction::move);
  EXPECT_EQ(inputs[3].pointer.x, 30);
  EXPECT_EQ(inputs[4].pointer.action, PointerAction::up);
  EXPECT_EQ(inputs[5].key, 'q');
  std::vector<std::string> lines;
  // The machine still exists at this point, so the trace must be complete in the file by the time
  // run returns, not only once the machine is destroyed.
  std::ifstream in("trace.jsonl");
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The clock advances only by the script's waits: 40 ms before each move gives 40 and 80, and
  // wait:1000 brings q to 1080. The moves and the release have no wait-key of their own, as they
  // belong to the stroke that the wait at 0 began.
  const std::vector<std::string> expected = {
      R"({"t":0,"ev":"wait-key"})",
      R"({"t":0,"ev":"key","code":107})",
      R"({"t":0,"ev":"wait-key"})",
      R"({"t":0,"ev":"pointer","action":"down","x":10,"y":10})",
      R"({"t":40,"ev":"pointer","action":"move","x":20,"y":20})",
      R"({"t":80,"ev":"pointer","action":"move","x":30,"y":30})",
      R"({"t":80,"ev":"pointer","action":"up","x":30,"y":30})",
      R"({"t":80,"ev":"wait-key"})",
      R"({"t":1080,"ev":"key","code":113})",
      R"({"t":1080,"ev":"wait-key"})",
      R"({"t":1080,"ev":"exit","code":99})",
  };
  EXPECT_EQ(lines, expected);
}

// On this picture a screen pixel is 800/320 = 2.5 wide and 600/200 = 3 high. So x 102.4 gives
// 2.4/2.5, still column 0, while 102.5 gives exactly column 1. A point on the bars is moved to the
// nearest edge pixel and marked as not inside; x 900 is already outside, since the right edge does
// not belong to the picture.
TEST(ScreenPoint, AWindowPointFallsOnTheScreenPixelUnderItWhateverTheBars) {
  // 1000 x 600: a picture of 800 x 600 with bars of 100 on either side.
  const platform::ScreenRect fit = platform::aspectRect(1000, 600);
  const struct {
    double x, y;
    int sx, sy;
    bool inside;
  } cases[] = {
      {100, 0, 0, 0, true},        {899.9, 599.9, 319, 199, true}, {500, 300, 160, 100, true},
      {102.4, 2.9, 0, 0, true},    {102.5, 3, 1, 1, true},         {50, 300, 0, 100, false},
      {950, 650, 319, 199, false}, {900, 300, 319, 100, false},
  };
  for (const auto& c : cases) {
    const platform::ScreenPoint p = platform::screenPointAt(fit, c.x, c.y);
    EXPECT_EQ(p.x, c.sx) << c.x << "," << c.y;
    EXPECT_EQ(p.y, c.sy) << c.x << "," << c.y;
    EXPECT_EQ(p.inside, c.inside) << c.x << "," << c.y;
  }
}

TEST(PointerQueue, APressCountsOnThePictureOnlyAndOnePointerAtATime) {
  using A = PointerAction;
  // The point off the picture still has coordinates on the screen, as screenPointAt gives them, so
  // a stroke that leaves the picture can be queued as a move along its edge.
  const platform::ScreenPoint on{10, 20, true}, off{0, 20, false}, other{30, 40, true};
  const struct {
    const char* what;
    std::vector<std::pair<A, platform::ScreenPoint>> taken;
    std::string queued;
  } cases[] = {
      {"a tap", {{A::down, on}, {A::up, on}}, "down:10,20 up:10,20"},
      {"a press on the bars", {{A::down, off}, {A::move, on}, {A::up, on}}, ""},
      {"a stroke off the picture and back",
       {{A::down, on}, {A::move, off}, {A::up, other}},
       "down:10,20 move:0,20 up:30,40"},
      {"the same pixel again",
       {{A::down, on}, {A::move, other}, {A::move, other}, {A::up, other}},
       "down:10,20 move:30,40 up:30,40"},
      {"a second press while down",
       {{A::down, on}, {A::down, other}, {A::up, on}},
       "down:10,20 up:10,20"},
      {"a hover", {{A::move, on}, {A::up, on}}, ""},
  };
  for (const auto& c : cases) {
    platform::PointerQueue queue;
    // The whole stroke is taken before anything is popped, so a repeated move is dropped by
    // comparison with the last point taken, not because the program has already read it.
    for (const auto& [action, at] : c.taken) queue.take(action, at);
    std::string queued;
    while (!queue.empty()) {
      const platform::PointerEvent e = queue.pop();
      queued += std::string(queued.empty() ? "" : " ") + platform::pointerActionName(e.action) +
                ":" + std::to_string(e.x) + "," + std::to_string(e.y);
    }
    EXPECT_EQ(queued, c.queued) << c.what;
    // Each case ends with a release, so no press may remain, whether the stroke was queued or
    // ignored from its start.
    EXPECT_FALSE(queue.pressed()) << c.what;
  }
}

}  // namespace
