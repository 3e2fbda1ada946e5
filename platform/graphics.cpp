/*
 * Draws text, lines and images into the machine's screen array, one byte per pixel of value 0..3,
 * and calls the backend's screenChanged once the picture differs. Those drawing calls take
 * viewport coordinates, emit their trace event with the caller's own numbers and then alter
 * pixels. getPixel, by contrast, reads absolute screen positions. Colours are not stored with the
 * pixels: colourFor combines pixel value, mode and background on request, so a new background
 * rewrites no pixel.
 */
#include "platform/graphics.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/internal/font8x8.h"
#include "platform/core/machine_core.h"

namespace platform {

namespace {

// The sixteen colours of the CGA (RGBI, with the brown of colour 6).
constexpr uint32_t CGA_COLOURS[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                      0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                      0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Pixel values 1..3 in the four colour sets of the 320 x 200 modes.
constexpr int COLOUR_SETS[4][3] = {{10, 12, 14}, {11, 13, 15}, {2, 4, 6}, {3, 5, 7}};

// Used by thinLine as well as drawText, so lines and letters both leave pixel value 3.
constexpr int LETTER_COLOUR = 3;

Machine& machine(const char* operation) {
  return requireMachine(operation);
}

void changed(Machine& m) {
  m.backend->screenChanged();
}

// Sets a pixel given in viewport coordinates, clipped to the viewport when
// clipping is on and always to the screen.
void plot(Machine& m, int x, int y, uint8_t value) {
  // Viewport coordinates become screen coordinates here: with viewX1 = 100, x = 5 lands in column
  // 105. The viewport's right and bottom edges belong to it, hence the strict comparisons below.
  int screenX = m.viewX1 + x;
  int screenY = m.viewY1 + y;
  if (m.clip &&
      (screenX < m.viewX1 || screenX > m.viewX2 || screenY < m.viewY1 || screenY > m.viewY2)) {
    return;
  }
  // With clipping off a point may lie anywhere, so this test is what keeps the index below inside
  // the array.
  if (screenX < 0 || screenX >= SCREEN_WIDTH || screenY < 0 || screenY >= SCREEN_HEIGHT)
    return;
  m.screen[static_cast<size_t>(screenY * SCREEN_WIDTH + screenX)] = value;
}

// Bresenham's line, both end points included.
void thinLine(Machine& m, int x1, int y1, int x2, int y2) {
  // dx is kept positive and dy negative so that one error term serves lines in all directions.
  // From (0,0) to (3,1), dx = 3, dy = -1 and error starts at 2; the pixels set are (0,0), (1,0),
  // (2,1) and (3,1).
  int dx = std::abs(x2 - x1), stepX = x1 < x2 ? 1 : -1;
  int dy = -std::abs(y2 - y1), stepY = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(m, x1, y1, LETTER_COLOUR);
    // Testing after the plot makes a line whose ends coincide one pixel long.
    if (x1 == x2 && y1 == y2)
      break;
    // Taken once, before either step, because the first branch changes error and the second must
    // judge the old value. Both branches can run in one round, which gives a diagonal step.
    int twice = 2 * error;
    if (twice >= dy) {
      error += dy;
      x1 += stepX;
    }
    if (twice <= dx) {
      error += dx;
      y1 += stepY;
    }
  }
}

void drawText(Machine& m, int x, int y, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i) {
    // The cast matters where char is signed: a byte above 127 would otherwise index before the
    // table. Each byte takes one cell of 8 columns, so a newline has no special effect.
    const uint8_t* glyph = FONT_8X8[static_cast<uint8_t>(text[i])];
    int left = x + static_cast<int>(i) * 8;
    for (int row = 0; row < 8; ++row) {
      for (int column = 0; column < 8; ++column) {
        // The highest bit of a row byte is its leftmost pixel.
        if (glyph[row] & (0x80 >> column))
          plot(m, left + column, y + row, LETTER_COLOUR);
      }
    }
  }
}

void emitText(Machine& m, int x, int y, const std::string& text) {
  if (!m.observed())
    return;
  TraceEvent event;
  event.ev = TraceKind::text;
  event.x = x;
  event.y = y;
  event.s = text;
  m.emit(event);
}

// Shared by drawLine and getImage. The corners go out unsorted, so the trace keeps the order the
// caller used.
void emitRectangle(Machine& m, TraceKind ev, int x1, int y1, int x2, int y2) {
  if (!m.observed())
    return;
  TraceEvent event;
  event.ev = ev;
  event.x1 = x1;
  event.y1 = y1;
  event.x2 = x2;
  event.y2 = y2;
  m.emit(event);
}

}  // namespace

uint32_t colourFor(int mode, int background, uint8_t pixelValue) {
  if (pixelValue == 0)
    return CGA_COLOURS[background & 15];
  // Mode 1 and pixel value 3 pick COLOUR_SETS[1][2], which is 15, white. The mask and the
  // remainder keep both indices in range for other input; a pixel value of 4 shows as 1 does.
  return CGA_COLOURS[COLOUR_SETS[mode & 3][(pixelValue - 1) % 3]];
}

int openGraphics(std::string& message) {
  Machine& m = machine("openGraphics");
  int result = m.backend->openDisplay(m.options.programName, message);
  // Mode and drawing state are touched on success alone; after a failure the caller gets the
  // backend's result and message.
  if (result == 0) {
    m.mode = 1;
    m.resetDrawingState();
    changed(m);
  }
  return result;
}

void closeGraphics() {
  Machine& m = machine("closeGraphics");
  m.backend->closeDisplay();
}

void setGraphicsMode(int mode) {
  Machine& m = machine("setGraphicsMode");
  // The CGA driver knows the four colour sets of 320 x 200; any other mode is
  // refused and leaves the screen as it is.
  if (mode < 0 || mode > 3)
    return;
  m.mode = mode;
  m.resetDrawingState();
  m.emit(TraceKind::mode, mode);
  changed(m);
}

int graphicsMode() {
  return machine("graphicsMode").mode;
}

void setBackgroundColour(int cgaColour) {
  Machine& m = machine("setBackgroundColour");
  // The stored colour is reduced to 0..15 while the trace carries the argument as given: 17 is
  // stored as 1 and traced as 17.
  m.background = cgaColour & 15;
  m.emit(TraceKind::background, cgaColour);
  changed(m);
}

int backgroundColour() {
  return machine("backgroundColour").background;
}

void setLineThickness(int width) {
  Machine& m = machine("setLineThickness");
  if (width != 1 && width != 3)
    return;  // the library knows thin and thick lines only
  m.thickness = width;
  m.emit(TraceKind::thickness, width);
}

int lineThickness() {
  return machine("lineThickness").thickness;
}

void setViewport(int x1, int y1, int x2, int y2, bool clip) {
  Machine& m = machine("setViewport");
  if (x1 < 0 || y1 < 0 || x2 >= SCREEN_WIDTH || y2 >= SCREEN_HEIGHT || x1 > x2 || y1 > y2) {
    return;  // refused, as the library refuses a viewport off the screen
  }
  m.viewX1 = x1;
  m.viewY1 = y1;
  m.viewX2 = x2;
  m.viewY2 = y2;
  m.clip = clip;
  // The current position is relative to the viewport, so this is the new top-left corner. A
  // refused viewport returns earlier and leaves the position alone too.
  m.currentX = 0;
  m.currentY = 0;
}

void clearDevice() {
  Machine& m = machine("clearDevice");
  // Works on the whole array whatever the viewport, which itself stays as it was.
  std::memset(m.screen.data(), 0, m.screen.size());
  m.currentX = 0;
  m.currentY = 0;
  TraceEvent event;
  event.ev = TraceKind::clear;
  m.emit(event);
  changed(m);
}

void moveTo(int x, int y) {
  Machine& m = machine("moveTo");
  // Read by outText; drawLine and outTextXY neither use nor move this position.
  m.currentX = x;
  m.currentY = y;
}

void outTextXY(int x, int y, const std::string& text) {
  Machine& m = machine("outTextXY");
  emitText(m, x, y, text);
  drawText(m, x, y, text);
  changed(m);
}

bool drawingsDescribed() {
  // Asks currentMachine, not requireMachine, so that the question can be put with no machine
  // present and is then answered false.
  const Machine* m = currentMachine();
  return m != nullptr && m->backend->describesDrawings();
}

void describeDrawing(int x, int y, const std::string& text) {
  Machine& m = machine("describeDrawing");
  m.backend->describeDrawing(x, y, text);
}

void outText(const std::string& text) {
  Machine& m = machine("outText");
  emitText(m, m.currentX, m.currentY, text);
  drawText(m, m.currentX, m.currentY, text);
  // Advances by the full text even where glyphs were clipped: two characters starting at 10 leave
  // the position at 26.
  m.currentX += 8 * static_cast<int>(text.size());
  changed(m);
}

void drawLine(int x1, int y1, int x2, int y2) {
  Machine& m = machine("drawLine");
  emitRectangle(m, TraceKind::line, x1, y1, x2, y2);
  if (m.thickness == 3) {
    // Three parallel lines, side by side across the line's main direction.
    bool flat = std::abs(x2 - x1) > std::abs(y2 - y1);
    // Both ends move by the same offset, so the three lines keep one slope. A line from (0,0) to
    // (10,2) is flat and is repeated on the rows above and below; an exact diagonal is widened
    // sideways.
    for (int offset = -1; offset <= 1; ++offset) {
      if (flat) {
        thinLine(m, x1, y1 + offset, x2, y2 + offset);
      } else {
        thinLine(m, x1 + offset, y1, x2 + offset, y2);
      }
    }
  } else {
    thinLine(m, x1, y1, x2, y2);
  }
  changed(m);
}

unsigned imageSize(int x1, int y1, int x2, int y2) {
  // Corners are inclusive and may come in either order. For (0,0) to (9,4), width is 10 and height
  // 5, a row takes 3 bytes and the result is 21. An Image holds a byte per pixel, so its vector
  // has 50 entries instead.
  unsigned width = static_cast<unsigned>(std::abs(x2 - x1)) + 1;
  unsigned height = static_cast<unsigned>(std::abs(y2 - y1)) + 1;
  // A small header, then four 2-bit pixels a byte, each row starting on a byte.
  return 6 + height * ((width + 3) / 4);
}

void getImage(int x1, int y1, int x2, int y2, Image& image) {
  Machine& m = machine("getImage");
  emitRectangle(m, TraceKind::get, x1, y1, x2, y2);
  int left = std::min(x1, x2), top = std::min(y1, y2);
  image.width = std::abs(x2 - x1) + 1;
  image.height = std::abs(y2 - y1) + 1;
  image.pixels.assign(static_cast<size_t>(image.width) * static_cast<size_t>(image.height), 0);
  // Row by row, the part of each row that lies on the screen; the rest stays 0.
  // Not clipped to the viewport: an image may be taken from anywhere on screen.
  const long screenLeft = static_cast<long>(m.viewX1) + left;
  for (int y = 0; y < image.height; ++y) {
    const long screenY = static_cast<long>(m.viewY1) + top + y;
    if (screenY < 0 || screenY >= SCREEN_HEIGHT)
      continue;
    // first and last are columns within the image. With screenLeft = -5 and a width of 10, columns
    // 5 to 9 are copied; an image wholly beside the screen gives first > last.
    const long first = std::max(0L, -screenLeft);
    const long last = std::min(static_cast<long>(image.width) - 1, SCREEN_WIDTH - 1 - screenLeft);
    if (first > last)
      continue;
    std::memcpy(image.pixels.data() + static_cast<size_t>(y) * image.width + first,
                m.screen.data() + screenY * SCREEN_WIDTH + screenLeft + first,
                static_cast<size_t>(last - first + 1));
  }
}

void putImage(int x, int y, const Image& image, PutOp op) {
  Machine& m = machine("putImage");
  if (m.observed()) {
    TraceEvent event;
    event.ev = TraceKind::put;
    event.x = x;
    event.y = y;
    event.op = op == PutOp::copy ? "copy" : op == PutOp::andPut ? "and" : "not";
    m.emit(event);
  }
  // Row by row, the part of each row inside the viewport (when clipping) and
  // the screen. An image shorter than its size says ends where its pixels do.
  long left = 0, right = SCREEN_WIDTH - 1, top = 0, bottom = SCREEN_HEIGHT - 1;
  // Clipping narrows the screen's limits and never widens them, so the pointers below stay inside
  // the screen array either way.
  if (m.clip) {
    left = std::max(left, static_cast<long>(m.viewX1));
    right = std::min(right, static_cast<long>(m.viewX2));
    top = std::max(top, static_cast<long>(m.viewY1));
    bottom = std::min(bottom, static_cast<long>(m.viewY2));
  }
  const long width = image.width, size = static_cast<long>(image.pixels.size());
  const long screenLeft = static_cast<long>(m.viewX1) + x;
  const long first = std::max(0L, left - screenLeft);
  for (long row = 0; row < image.height && row * width < size; ++row) {
    const long screenY = static_cast<long>(m.viewY1) + y + row;
    // The nearest of three limits ends the row: the image's width, the pixels left in the vector
    // and the right edge. With width 10 and 25 pixels, row 2 has 5 left, so last is 4.
    const long last = std::min({width, size - row * width, right - screenLeft + 1}) - 1;
    if (screenY < top || screenY > bottom || first > last)
      continue;
    uint8_t* target = m.screen.data() + screenY * SCREEN_WIDTH + screenLeft + first;
    const uint8_t* source = image.pixels.data() + row * width + first;
    const long n = last - first + 1;
    switch (op) {
      case PutOp::copy:
        for (long c = 0; c < n; ++c) target[c] = source[c] & 3;
        break;
      case PutOp::andPut:
        // A source pixel of 0 clears the target and 3 keeps it, which lets an image act as a mask.
        for (long c = 0; c < n; ++c) target[c] = target[c] & source[c] & 3;
        break;
      case PutOp::notPut:
        // Replaces the target with the inverted source, 1 becoming 2 and 0 becoming 3; what was on
        // the screen plays no part.
        for (long c = 0; c < n; ++c) target[c] = static_cast<uint8_t>(3 - (source[c] & 3));
        break;
    }
  }
  changed(m);
}

uint8_t getPixel(int x, int y) {
  const Machine& m = machine("getPixel");
  // Off the screen the answer is 0, the same value as a background pixel.
  if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= SCREEN_HEIGHT)
    return 0;
  return m.screen[static_cast<size_t>(y * SCREEN_WIDTH + x)];
}

const std::vector<uint8_t>& framebuffer() {
  // Returned by reference, so later drawing shows through it.
  return machine("framebuffer").screen;
}

uint32_t shownColour(uint8_t pixelValue) {
  const Machine& m = machine("shownColour");
  return colourFor(m.mode, m.background, pixelValue);
}

}  // namespace platform
