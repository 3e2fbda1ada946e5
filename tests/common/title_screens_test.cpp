/*
 * Checks the title and information screens by their recorded drawing, sound and timing. The
 * fixture starts a program, sets its sound and clears the trace, so a test sees just the screen it
 * calls. Keys are queued beforehand because the screens wait for one, and an empty queue
 * afterwards shows that it was read. Timing relies on the machine's own clock, which makes the
 * exact millisecond checks possible.
 */
#include "common/title_screens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/screen.h"
#include "platform/backends/headless/headless.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace.h"

using platform::TraceKind;

namespace {

using common::ProgramId;
using platform::TraceEvent;

class TitleScreensTest : public ::testing::Test {
 protected:
  // The sound setting is changed after startUp has set up the session, so it replaces whatever
  // start-up put there. Calling this again on the same fixture drops the earlier events as well.
  void start(ProgramId program, bool soundOn) {
    common::startUp(session, program);
    session.settings.soundOn = soundOn ? 1 : 0;
    machine.clearEvents();
  }

  std::vector<TraceEvent> all(platform::TraceKind ev) const {
    return testsupport::traceOf(machine).eventsOf(ev);
  }
  // The time at which this text was drawn at (x, y); -1 when it was not.
  long long textTime(int x, int y, const std::string& s) const {
    // The first match counts, so a text drawn twice reports its earlier time.
    for (const TraceEvent& e : machine.events()) {
      if (e.ev == TraceKind::text && e.x == x && e.y == y && e.s == s)
        return static_cast<long long>(e.t);
    }
    return -1;
  }

  // Declared first, so the folder exists before the machine and the session are built and is
  // removed after they are gone.
  testsupport::TempDir dir;
  platform::HeadlessMachine machine;
  common::Session session;
};

// A segment with its end points in a fixed order, to compare lines however
// they were drawn.
std::array<int, 4> segment(int x1, int y1, int x2, int y2) {
  // The smaller x comes first, and the smaller y where both are equal: a line from (299, 11) to
  // (291, 11) becomes 291, 11, 299, 11.
  if (std::make_pair(x1, y1) > std::make_pair(x2, y2)) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  return {x1, y1, x2, y2};
}

// The expected times add up from the parts: the seven pauses make 4000 ms, after which the name
// appears, and the tune takes another 17236 ms before the prompt.
TEST_F(TitleScreensTest, TibrenTitleDrawsTheEmblemInEightStepsAndPlaysTheTune) {
  start(ProgramId::tibren, true);
  // Answers the "Press any key" prompt at the end.
  machine.addKeys("x");
  const uint64_t begin = machine.clockMs();
  common::showTitleScreen(session);
  EXPECT_EQ(machine.keysLeft(), 0u);

  // Border (67 lines), then the emblem's steps with the pauses between them.
  constexpr int BORDER_LINES = 3 + 6 * 4 + 5 * 8;
  std::vector<int> pauses;
  // Starts with one counter, and each pause opens the next, so seven pauses give eight steps.
  std::vector<int> linesPerStep = {0};
  // The first 67 lines are taken as the border: 3 for the frame, 6 rectangles of 4 and 5 squares
  // of 8, a square counting its inner diamond. Lines after that belong to the emblem.
  int borderLines = 0;
  for (const TraceEvent& e : machine.events()) {
    // The emblem is finished before the first text, so later pauses and lines do not count here.
    if (e.ev == TraceKind::text)
      break;
    if (e.ev == TraceKind::pause) {
      pauses.push_back(e.value);
      linesPerStep.push_back(0);
    } else if (e.ev == TraceKind::line && borderLines < BORDER_LINES) {
      ++borderLines;
    } else if (e.ev == TraceKind::line) {
      // Emblem lines must stay within x 106 to 182 and y 62 to 108.
      EXPECT_GE(std::min(e.x1, e.x2), 106);
      EXPECT_LE(std::max(e.x1, e.x2), 182);
      EXPECT_GE(std::min(e.y1, e.y2), 62);
      EXPECT_LE(std::max(e.y1, e.y2), 108);
      ++linesPerStep.back();
    }
  }
  EXPECT_EQ(borderLines, BORDER_LINES);
  EXPECT_EQ(pauses, (std::vector<int>{500, 500, 500, 1000, 500, 500, 500}));
  ASSERT_EQ(linesPerStep.size(), 8u);
  // A step without lines would be a pause with nothing new on the screen.
  for (int n : linesPerStep) EXPECT_GT(n, 0);

  // 32 notes, each tone on, its length, tone off.
  const std::vector<TraceEvent> tones = all(TraceKind::tone);
  ASSERT_EQ(tones.size(), 64u);
  const int frequencies[32] = {392, 330, 392, 330, 392, 523, 440, 392, 392, 440, 523,
                               330, 392, 330, 294, 220, 262, 392, 330, 392, 330, 392,
                               523, 440, 392, 392, 392, 440, 523, 330, 294, 262};
  for (int n = 0; n < 32; ++n) {
    // Even entries switch a note on and odd ones switch it off with frequency 0, so note 5 is
    // found at 10 and 11.
    EXPECT_EQ(tones[2 * n].value, frequencies[n]) << n;
    EXPECT_EQ(tones[2 * n + 1].value, 0) << n;
  }
  // Measured from the first tone on to the last tone off.
  EXPECT_EQ(tones.back().t - tones.front().t, 17236u);

  EXPECT_EQ(textTime(80, 130, "T I B R E N:"), static_cast<long long>(begin + 4000));
  // The exact time does not matter here; 0 or more just means that the text was drawn.
  EXPECT_GE(textTime(80, 140, "Chinese Flash Cards"), 0);
  EXPECT_GE(textTime(80, 150, "Version 1.1"), 0);
  EXPECT_EQ(textTime(80, 170, "Press any key"), static_cast<long long>(begin + 4000 + 17236));
}

TEST_F(TitleScreensTest, TibrenTitleWithoutSoundPromptsAfterTheEmblem) {
  start(ProgramId::tibren, false);
  machine.addKeys("x");
  const uint64_t begin = machine.clockMs();
  common::showTitleScreen(session);
  EXPECT_TRUE(all(TraceKind::tone).empty());
  // Without sound the emblem keeps its pauses of 4000 ms but the tune's time drops out, so the
  // prompt follows at once.
  EXPECT_EQ(textTime(80, 170, "Press any key"), static_cast<long long>(begin + 4000));
}

TEST_F(TitleScreensTest, EditorTitlesShowTheLetterSpacedNameAtOnce) {
  for (ProgramId program : {ProgramId::meldor, ProgramId::fendu}) {
    SCOPED_TRACE(program == ProgramId::meldor ? "MELDOR" : "FENDU");
    // Sound is on, so the missing tones checked below come from the screen itself and not from the
    // setting.
    start(program, true);
    machine.addKeys("x");
    common::showTitleScreen(session);
    EXPECT_EQ(machine.keysLeft(), 0u);
    EXPECT_GE(textTime(110, 90, program == ProgramId::meldor ? "M E L D O R" : "F E N   D U"), 0);
    EXPECT_GE(textTime(110, 100, "Version 1.1"), 0);
    EXPECT_GE(textTime(170, 170, "Press any key"), 0);
    EXPECT_TRUE(all(TraceKind::pause).empty());
    EXPECT_TRUE(all(TraceKind::tone).empty());
    // The 67 border lines and no more: these titles have no emblem.
    EXPECT_EQ(all(TraceKind::line).size(), 3u + 6 * 4 + 5 * 8);
  }
}

TEST_F(TitleScreensTest, BorderHasAnOpenFrameAndAlternatingMotifs) {
  start(ProgramId::meldor, false);
  common::drawTitleBorder();
  std::vector<std::array<int, 4>> lines;
  for (const TraceEvent& e : all(TraceKind::line)) lines.push_back(segment(e.x1, e.y1, e.x2, e.y2));
  // Both sides go through segment, so the direction in which a line was drawn makes no difference.
  auto has = [&](int x1, int y1, int x2, int y2) {
    return std::find(lines.begin(), lines.end(), segment(x1, y1, x2, y2)) != lines.end();
  };
  EXPECT_TRUE(has(3, 3, 3, 100));
  EXPECT_TRUE(has(3, 3, 307, 3));
  EXPECT_TRUE(has(307, 3, 307, 100));
  // The frame has no bottom edge.
  EXPECT_FALSE(has(3, 100, 307, 100));
  EXPECT_TRUE(has(291, 11, 299, 11));  // last rectangle
  EXPECT_TRUE(has(299, 11, 299, 43));
  EXPECT_TRUE(has(251, 43, 283, 43));  // last square
  // The diamond joins the middles of the square's sides. The square runs from 251 to 283 and from
  // 11 to 43, so the middles lie at x 267 and y 27.
  EXPECT_TRUE(has(267, 11, 283, 27));  // and its diamond
  EXPECT_TRUE(has(251, 27, 267, 43));
}

TEST_F(TitleScreensTest, RightOrnamentMirrorsTheLeftOne) {
  start(ProgramId::tibren, false);
  common::drawCornerOrnaments();
  const std::vector<TraceEvent> lines = all(TraceKind::line);
  ASSERT_EQ(lines.size(), 40u);
  std::vector<std::array<int, 4>> left, mirrored;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TraceEvent& e = lines[i];
    // The left ornament is drawn completely before the right one, 20 lines each. The split by
    // index relies on that order.
    if (i < 20) {
      EXPECT_LE(std::max(e.x1, e.x2), 36);
      left.push_back(segment(e.x1, e.y1, e.x2, e.y2));
    } else {
      EXPECT_GE(std::min(e.x1, e.x2), 283);
      // Mirroring on a screen 320 pixels wide maps x to 319 - x, so 283 becomes 36, the innermost
      // x allowed on the left.
      mirrored.push_back(segment(319 - e.x1, e.y1, 319 - e.x2, e.y2));
    }
  }
  // Sorting makes the comparison independent of the order of the lines within an ornament.
  std::sort(left.begin(), left.end());
  std::sort(mirrored.begin(), mirrored.end());
  EXPECT_EQ(left, mirrored);
  EXPECT_TRUE(std::find(left.begin(), left.end(), segment(0, 0, 12, 0)) != left.end());
  // The mirror image of the line from 0 to 12, looked for here as it was drawn: from 307 to 319,
  // left to right, and exactly once.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const TraceEvent& e) {
                            return e.x1 == 307 && e.y1 == 0 && e.x2 == 319 && e.y2 == 0;
                          }),
            1);
}

TEST_F(TitleScreensTest, InformationScreensShowTheirLinesAndWaitForAKey) {
  struct Case {
    ProgramId program;
    const char* title;
    const char* lastLine;
    int lastY;
    // The corner ornaments make 40 lines and appear on TIBREN's screen; the other two draw no
    // lines.
    size_t ornamentLines;
  };
  const Case cases[] = {
      {ProgramId::tibren, "            T I B R E N ", "lesson and character making programs", 130,
       40},
      {ProgramId::meldor, "            M E L D O R ", "how to use this program comes in the   ", 80,
       0},
      {ProgramId::fendu, "            F E N D U ", "program comes in the TIBREN.DOC file. ", 80, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    start(c.program, false);
    machine.addKeys("x");
    common::showInformationScreen(session);
    EXPECT_EQ(machine.keysLeft(), 0u);
    EXPECT_EQ(all(TraceKind::line).size(), c.ornamentLines);
    EXPECT_GE(textTime(0, 0, c.title), 0);
    EXPECT_GE(textTime(0, c.lastY, c.lastLine), 0);
    EXPECT_GE(textTime(0, 190, "                         Press any key"), 0);
    for (const TraceEvent& e : all(TraceKind::text)) {
      // Texts start at x 0, and 40 characters of 8 pixels fill the width of 320, so a longer one
      // would run off the screen.
      EXPECT_LE(e.s.size(), 40u) << e.s;
      EXPECT_EQ(e.x, 0);
    }
  }
}

}  // namespace
