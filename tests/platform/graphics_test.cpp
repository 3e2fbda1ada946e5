/*
 * Drives the platform drawing calls on a headless machine and checks what they leave behind. The
 * calls are free functions that act on the current machine, so a test constructs a HeadlessMachine
 * before drawing, and without one they throw std::logic_error. Results come back as pixel values,
 * often gathered into a set by lit(), or as trace events held by the machine. Mode, viewport,
 * thickness, background and text position are shared state that stays in force until changed, so
 * the order of calls within a test matters.
 */
#include "platform/graphics.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/backends/headless/headless.h"

using platform::TraceKind;

namespace {

using Pixels = std::set<std::pair<int, int>>;

// Gathers the positions of all pixels with a value other than 0, in screen coordinates whatever
// the viewport. The value itself is dropped, so tests that care about colour also check
// machine.pixel.
Pixels lit(const platform::HeadlessMachine& machine) {
  Pixels result;
  for (int y = 0; y < platform::SCREEN_HEIGHT; ++y) {
    for (int x = 0; x < platform::SCREEN_WIDTH; ++x) {
      if (machine.pixel(x, y) != 0)
        result.insert({x, y});
    }
  }
  return result;
}

// Both corners are included, so rectangle(10, 9, 20, 11) holds 11 x 3 = 33 positions. Corners
// given in the wrong order yield an empty set.
Pixels rectangle(int x1, int y1, int x2, int y2) {
  Pixels result;
  for (int y = y1; y <= y2; ++y) {
    for (int x = x1; x <= x2; ++x) result.insert({x, y});
  }
  return result;
}

TEST(Lines, ThinLinesIncludeBothEndPoints) {
  platform::HeadlessMachine machine;
  platform::setGraphicsMode(1);
  // The line is drawn from its higher end to its lower one, so stepping towards smaller
  // coordinates is covered too.
  platform::drawLine(3, 3, 0, 0);
  EXPECT_EQ(lit(machine), (Pixels{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  // A line whose ends coincide still sets one pixel, which makes the total 4 + 1 = 5.
  platform::drawLine(10, 20, 10, 20);
  EXPECT_EQ(machine.pixel(10, 20), 3);
  EXPECT_EQ(lit(machine).size(), 5u);
}

TEST(Lines, ThickLinesAreThreeParallelLinesAcrossTheMainDirection) {
  platform::HeadlessMachine machine;
  platform::setGraphicsMode(1);
  platform::setLineThickness(3);
  platform::drawLine(10, 10, 20, 10);  // more horizontal: rows 9..11
  EXPECT_EQ(lit(machine), rectangle(10, 9, 20, 11));

  platform::clearDevice();
  platform::drawLine(50, 20, 50, 30);  // vertical: columns 49..51
  EXPECT_EQ(lit(machine), rectangle(49, 20, 51, 30));

  platform::clearDevice();
  platform::drawLine(100, 100, 104, 104);  // diagonal counts as vertical: x offsets
  // Row 100 + i holds the columns 99 + i to 101 + i. Row 102, for example, has 101, 102 and 103.
  Pixels expected;
  for (int i = 0; i <= 4; ++i) {
    for (int dx = -1; dx <= 1; ++dx) expected.insert({100 + i + dx, 100 + i});
  }
  EXPECT_EQ(lit(machine), expected);

  // One trace event per line drawn, whatever its thickness.
  int lines = 0;
  // The comparison adds 1 for a line event and 0 otherwise. clearDevice empties the screen but not
  // the event list, so the lines drawn before each clear still count.
  for (const auto& event : machine.events()) lines += event.ev == TraceKind::line;
  EXPECT_EQ(lines, 3);
}

TEST(Clipping, DrawingStaysInsideTheViewportWhenClippingIsOn) {
  platform::HeadlessMachine machine;
  platform::setGraphicsMode(1);
  platform::setViewport(100, 50, 149, 99, true);
  // The viewport's corner is the origin: the line covers screen columns 90 to 200 in row 50 + 10 =
  // 60, and clipping leaves 100 to 149.
  platform::drawLine(-10, 10, 100, 10);  // viewport coordinates
  EXPECT_EQ(lit(machine), rectangle(100, 60, 149, 60));
  const auto& line = machine.events().back();
  EXPECT_EQ(line.ev, TraceKind::line);
  EXPECT_EQ(line.x1, -10);  // as asked, before clipping
  EXPECT_EQ(line.x2, 100);

  platform::clearDevice();
  // Column 45 of the viewport is screen column 145, which leaves 145 to 149 for the text.
  platform::outTextXY(45, 0, "MM");  // only the first 5 columns of the first M fit
  for (const auto& [x, y] : lit(machine)) {
    EXPECT_GE(x, 145);
    EXPECT_LE(x, 149);
    EXPECT_GE(y, 50);
  }
  // Without this check the loop above would also pass if nothing had been drawn.
  EXPECT_FALSE(lit(machine).empty());

  platform::clearDevice();
  platform::setViewport(100, 50, 149, 99, false);
  // With clipping off the viewport still shifts the origin, so the line runs from 100 - 10 = 90 to
  // 100 + 100 = 200.
  platform::drawLine(-10, 10, 100, 10);
  EXPECT_EQ(lit(machine), rectangle(90, 60, 200, 60));

  // Far off the screen: nothing drawn, nothing broken.
  platform::clearDevice();
  platform::drawLine(-5000, -5000, -4000, -4990);
  // The origin is still (100, 50), so this text would start at (500, 350), outside the 320 x 200
  // screen.
  platform::outTextXY(400, 300, "X");
  EXPECT_TRUE(lit(machine).empty());
}

TEST(Text, GlyphPixelsOnlyInLetterColour) {
  platform::HeadlessMachine machine;
  platform::setGraphicsMode(0);
  // A pixel of another value inside the cell must survive where the glyph is blank.
  platform::Image dot{1, 1, {1}};
  // The dot lands in column 0 of the cell's last row (24 - 17 = 7), where the glyph of 'A' has no
  // pixel.
  platform::putImage(16, 24, dot, platform::PutOp::copy);
  platform::outTextXY(16, 17, "A");
  const char* expected[8] = {"..###...", ".##.##..", "##...##.", "#######.",
                             "##...##.", "##...##.", "##...##.", "........"};
  for (int row = 0; row < 8; ++row) {
    std::string got;
    for (int column = 0; column < 8; ++column) {
      uint8_t value = machine.pixel(16 + column, 17 + row);
      // Only value 3 counts as part of the glyph, so the dot's value 1 reads as '.' here and is
      // checked on its own below.
      got += value == 3 ? '#' : '.';
      EXPECT_NE(value, 2);
    }
    EXPECT_EQ(got, expected[row]) << "row " << row;
  }
  EXPECT_EQ(machine.pixel(16, 24), 1);
  EXPECT_EQ(lit(machine).size(), 31u);  // 30 glyph pixels and the dot
}

TEST(Text, EveryPrintableCharacterHasAGlyphAndBlankIsEmpty) {
  platform::HeadlessMachine machine;
  for (int c = 33; c <= 126; ++c) {
    platform::clearDevice();
    platform::outTextXY(0, 0, std::string(1, static_cast<char>(c)));
    Pixels pixels = lit(machine);
    EXPECT_FALSE(pixels.empty()) << "character " << c;
    // The text starts at (0, 0), so a pixel at 8 or beyond in either direction would have left the
    // character's cell.
    for (const auto& [x, y] : pixels) EXPECT_TRUE(x < 8 && y < 8) << "character " << c;
  }
  platform::clearDevice();
  platform::outTextXY(0, 0, "        ");
  EXPECT_TRUE(lit(machine).empty());
  // Code page 437 beyond ASCII: the double horizontal line is two full rows.
  platform::outTextXY(0, 0, "\xCD");
  // Two rows of 8 pixels give 16, with no gap at the cell's sides, so neighbouring characters join
  // into an unbroken line.
  EXPECT_EQ(lit(machine).size(), 16u);
}

// Each character moves the position 8 pixels to the right: "AB" starts at 8, so " C " starts at 8
// + 2 * 8 = 24. The row stays the same.
TEST(Text, OutTextAdvancesTheCurrentPosition) {
  platform::HeadlessMachine machine;
  platform::moveTo(8, 40);
  platform::outText("AB");
  platform::outText(" C ");
  std::vector<std::pair<int, std::string>> texts;
  for (const auto& event : machine.events()) {
    if (event.ev == TraceKind::text)
      texts.push_back({event.x, event.s});
  }
  EXPECT_EQ(texts, (std::vector<std::pair<int, std::string>>{{8, "AB"}, {24, " C "}}));
  EXPECT_EQ(machine.events().back().y, 40);
}

TEST(Images, BlankCellPutWithNotIsASolidBlockAndAndClearsIt) {
  platform::HeadlessMachine machine;
  platform::setGraphicsMode(1);
  platform::Image blankCell;
  // Both corners belong to the image, so 1 to 8 gives a width of 8 and 1 to 10 a height of 10.
  platform::getImage(1, 1, 8, 10, blankCell);
  EXPECT_EQ(blankCell.width, 8);
  EXPECT_EQ(blankCell.height, 10);
  // notPut writes 3 - source, so a source of 0 becomes 3 everywhere. andPut with the same zeros
  // then gives 3 & 0 = 0, which erases the block.
  platform::putImage(40, 30, blankCell, platform::PutOp::notPut);
  EXPECT_EQ(lit(machine), rectangle(40, 30, 47, 39));
  for (const auto& [x, y] : lit(machine)) EXPECT_EQ(machine.pixel(x, y), 3);
  platform::putImage(40, 30, blankCell, platform::PutOp::andPut);
  EXPECT_TRUE(lit(machine).empty());

  // Only put events are collected; the getImage call above is traced under another kind and must
  // not appear here.
  std::vector<std::string> ops;
  for (const auto& event : machine.events()) {
    if (event.ev == TraceKind::put)
      ops.push_back(event.op);
  }
  EXPECT_EQ(ops, (std::vector<std::string>{"not", "and"}));
}

TEST(Images, CopyRoundTripAndAndKeepsOnlyCommonBits) {
  platform::HeadlessMachine machine;
  platform::outTextXY(0, 0, "Hi!");
  platform::drawLine(0, 9, 23, 9);
  platform::Image saved;
  // The area holds three 8-pixel characters, columns 0 to 23, and the line in row 9 below them.
  platform::getImage(0, 0, 23, 9, saved);
  Pixels before = lit(machine);
  platform::clearDevice();
  platform::putImage(100, 100, saved, platform::PutOp::copy);
  Pixels moved;
  for (const auto& [x, y] : before) moved.insert({x + 100, y + 100});
  EXPECT_EQ(lit(machine), moved);

  // Whole-screen save and restore, as the message screens do it.
  platform::Image screen;
  platform::getImage(0, 0, 319, 199, screen);
  platform::clearDevice();
  platform::putImage(0, 0, screen, platform::PutOp::copy);
  EXPECT_EQ(lit(machine), moved);

  platform::Image pattern{2, 1, {1, 2}};
  platform::Image ones{2, 1, {3, 3}};
  platform::clearDevice();
  platform::putImage(5, 5, ones, platform::PutOp::copy);
  // Over a ground of 3 the and-operation keeps the pattern itself: 3 & 1 = 1 and 3 & 2 = 2.
  platform::putImage(5, 5, pattern, platform::PutOp::andPut);
  EXPECT_EQ(machine.pixel(5, 5), 1);
  EXPECT_EQ(machine.pixel(6, 5), 2);
  // notPut does not look at what is on the screen: it writes 3 - 1 = 2 and 3 - 2 = 1.
  platform::putImage(5, 5, pattern, platform::PutOp::notPut);
  EXPECT_EQ(machine.pixel(5, 5), 2);
  EXPECT_EQ(machine.pixel(6, 5), 1);
}

// Images taken and put in viewports, partly off the viewport and the screen,
// against a pixel-by-pixel model: get reads the screen (0 off it), put writes
// the low two bits of each pixel where clipping and the screen allow.
TEST(Images, ClippedGetAndPutMatchThePixelModel) {
  struct Viewport {
    int x1, y1, x2, y2;
    bool clip;
  };
  // The full screen, an inner area with and without clipping, and the bottom right corner, where
  // most places fall off the screen.
  const Viewport viewports[] = {{0, 0, 319, 199, true},
                                {50, 40, 120, 90, true},
                                {50, 40, 120, 90, false},
                                {300, 190, 319, 199, true}};
  // Places are relative to the viewport. With the full screen, (310, 195) leaves 10 columns and 5
  // rows of the stamp visible, and (-400, 10) leaves none.
  const std::pair<int, int> places[] = {{-5, -3}, {0, 0}, {12, 30}, {310, 195}, {-400, 10}};
  const platform::PutOp ops[] = {platform::PutOp::copy, platform::PutOp::andPut,
                                 platform::PutOp::notPut};
  constexpr int W = platform::SCREEN_WIDTH, H = platform::SCREEN_HEIGHT;
  // A step of one pixel in either direction changes the value, so a picture shifted by one cannot
  // pass. It is called with on-screen coordinates only.
  auto pattern = [](int x, int y) { return static_cast<uint8_t>((x * 7 + y * 3) % 4); };

  platform::Image stamp;
  stamp.width = 17;
  stamp.height = 9;
  for (int i = 0; i < stamp.width * stamp.height; ++i)
    stamp.pixels.push_back(static_cast<uint8_t>(i % 8));  // high bits are ignored
  // One whose pixels end in its fifth row: put draws what it has.
  platform::Image shortStamp = stamp;
  // 17 * 4 + 5 = 73 of the 153 pixels remain: four full rows and five pixels of the fifth.
  shortStamp.pixels.resize(static_cast<size_t>(stamp.width * 4 + 5));

  for (const Viewport& view : viewports) {
    for (const auto& [x, y] : places) {
      for (platform::PutOp op : ops) {
        for (const platform::Image* put : {&stamp, &shortStamp}) {
          SCOPED_TRACE("viewport " + std::to_string(view.x1) + "," + std::to_string(view.y1) +
                       " clip " + std::to_string(view.clip) + " at " + std::to_string(x) + "," +
                       std::to_string(y) + " op " + std::to_string(static_cast<int>(op)) +
                       (put == &shortStamp ? " short" : ""));
          platform::HeadlessMachine machine;
          platform::Image full{W, H, {}};
          for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px) full.pixels.push_back(pattern(px, py));
          // Must come before setViewport, so that the pattern fills the whole screen and is
          // neither shifted nor clipped.
          platform::putImage(0, 0, full, platform::PutOp::copy);
          platform::setViewport(view.x1, view.y1, view.x2, view.y2, view.clip);

          platform::Image taken;
          // Reading ignores clipping: in the viewport at (50, 40), place (-5, -3) starts at screen
          // (45, 37) and still returns the pattern there.
          platform::getImage(x, y, x + 20, y + 6, taken);
          ASSERT_EQ(taken.pixels.size(), 21u * 7u);
          for (int r = 0; r < 7; ++r) {
            for (int c = 0; c < 21; ++c) {
              int sx = view.x1 + x + c, sy = view.y1 + y + r;
              uint8_t expected = sx >= 0 && sx < W && sy >= 0 && sy < H ? pattern(sx, sy) : 0;
              ASSERT_EQ(taken.pixels[static_cast<size_t>(r * 21 + c)], expected) << r << "," << c;
            }
          }

          // A copy of the screen taken before the put; the loops below apply the expected change
          // to it.
          std::vector<uint8_t> model = platform::framebuffer();
          for (int r = 0; r < put->height; ++r) {
            for (int c = 0; c < put->width; ++c) {
              const size_t index = static_cast<size_t>(r * put->width + c);
              // A pixel the image does not have leaves its target alone, so a short image is not
              // treated as padded with zeros.
              if (index >= put->pixels.size())
                continue;
              int sx = view.x1 + x + c, sy = view.y1 + y + r;
              if (view.clip && (sx < view.x1 || sx > view.x2 || sy < view.y1 || sy > view.y2))
                continue;
              if (sx < 0 || sx >= W || sy < 0 || sy >= H)
                continue;
              uint8_t source = put->pixels[index] & 3;
              uint8_t& target = model[static_cast<size_t>(sy * W + sx)];
              target = op == platform::PutOp::copy     ? source
                       : op == platform::PutOp::andPut ? static_cast<uint8_t>(target & source)
                                                       : static_cast<uint8_t>(3 - source);
            }
          }
          platform::putImage(x, y, *put, op);
          // Comparing the whole screen also catches a stray write outside the image's area.
          ASSERT_EQ(platform::framebuffer(), model);
        }
      }
    }
  }
}

// The background colour shows up as value 0 only; the mode fixes the colours of values 1 to 3.
// Background 20 gives the same as 4, since 20 % 16 = 4.
TEST(Modes, ColourSetsAndBackgrounds) {
  platform::HeadlessMachine machine;
  struct Case {
    int mode, background;
    uint32_t colours[4];
  };
  const Case cases[] = {
      {0, 1, {0x0000AA, 0x55FF55, 0xFF5555, 0xFFFF55}},  // gold on blue
      {0, 0, {0x000000, 0x55FF55, 0xFF5555, 0xFFFF55}},  // gold on black
      {1, 4, {0xAA0000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},  // white on red
      {1, 1, {0x0000AA, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},  // white on blue
      {1, 6, {0xAA5500, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},
      {1, 20, {0xAA0000, 0x55FFFF, 0xFF55FF, 0xFFFFFF}},  // numbers taken modulo 16
      {2, 0, {0x000000, 0x00AA00, 0xAA0000, 0xAA5500}},
      {3, 0, {0x000000, 0x00AAAA, 0xAA00AA, 0xAAAAAA}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " background " + std::to_string(c.background));
    // The mode comes first because switching it sets the background back to 0.
    platform::setGraphicsMode(c.mode);
    platform::setBackgroundColour(c.background);
    for (uint8_t value = 0; value < 4; ++value) {
      EXPECT_EQ(platform::shownColour(value), c.colours[value])
          << "mode " << c.mode << " background " << c.background << " value " << int(value);
    }
  }
}

TEST(Modes, SwitchClearsTheScreenAndResetsTheDrawingState) {
  platform::HeadlessMachine machine;
  // Everything the switch should reset is first moved away from its default, so a value left over
  // would show.
  platform::setBackgroundColour(4);
  platform::setLineThickness(3);
  platform::setViewport(10, 10, 20, 20, true);
  platform::moveTo(5, 5);
  platform::drawLine(0, 0, 5, 5);
  platform::setGraphicsMode(0);
  EXPECT_TRUE(lit(machine).empty());
  EXPECT_EQ(platform::graphicsMode(), 0);
  EXPECT_EQ(platform::lineThickness(), 1);
  EXPECT_EQ(platform::backgroundColour(), 0);
  platform::outText("A");  // at (0,0) of the full screen again
  // The top row of 'A' is "..###...", so its first lit pixel is at column 2.
  EXPECT_EQ(machine.pixel(2, 0), 3);
  platform::drawLine(300, 190, 319, 199);  // no viewport left over
  EXPECT_EQ(machine.pixel(319, 199), 3);

  // Values the driver does not know are refused.
  platform::setGraphicsMode(7);
  platform::setLineThickness(2);
  EXPECT_EQ(platform::graphicsMode(), 0);
  EXPECT_EQ(platform::lineThickness(), 1);
  // The refused mode switch must not clear the screen either, so the end of the line drawn before
  // it is still there.
  EXPECT_EQ(machine.pixel(319, 199), 3);
}

// Relies on no machine being installed when it runs, so the other tests have to take theirs down.
TEST(Graphics, CallsWithoutAMachineFailCleanly) {
  EXPECT_THROW(platform::drawLine(0, 0, 1, 1), std::logic_error);
  EXPECT_THROW(platform::getPixel(0, 0), std::logic_error);
}

}  // namespace
