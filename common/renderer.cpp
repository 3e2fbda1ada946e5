// Characters are drawn line by line with a pause after each stroke, so that the
// student sees them written; tone marks are small shapes over one letter.
// Everything is drawn in the current colour and thickness, which the renderer
// never changes.
#include "common/renderer.h"

#include <cmath>

#include "platform/graphics.h"
#include "platform/timer.h"

namespace common {

namespace {

// A pause of 0 ms (the "no delay" speed) is no pause at all; neither is a
// negative delay from a foreign settings file.
void strokePause(int delayMs) {
  if (delayMs > 0)
    platform::delay_ms(delayMs);
}

void drawCross(int x, int y, double scale) {
  const int near = roundHalfAway(2 * scale);
  const int far = roundHalfAway(48 * scale);
  platform::drawLine(x + near, y + near, x + far, y + far);
  platform::drawLine(x + near, y + far, x + far, y + near);
}

// The shape of a tone mark: the heights of its two segments (offsets from the
// top of the cell) and whether it has the two dots.
struct ToneShape {
  bool segments;
  int yA, yB, yC;
  bool dots;
};

// Indexed by tone number; slot 0 unused (tone 0 draws nothing).
constexpr ToneShape TONE_SHAPES[8] = {
    {false, 0, 0, 0, false},  // 0
    {true, 2, 2, 2, false},   // 1 level bar
    {true, 4, 2, 0, false},   // 2 rising
    {true, 4, 6, 4, false},   // 3 shallow V
    {true, 0, 2, 4, false},   // 4 falling
    {false, 0, 0, 0, false},  // 5 nothing
    {true, 2, 4, 2, true},    // 6 V between two dots
    {false, 0, 0, 0, true},   // 7 the dots only
};

// FENDU's form mark differs only in a deeper tone 6 (the middle of its V as an
// offset from the top) and 3-pixel dots.
void drawMark(int x, int y, int tone, int sixMiddle, int dotLength) {
  if (tone < 1 || tone > 7)
    return;
  const ToneShape& shape = TONE_SHAPES[tone];
  if (shape.dots) {
    platform::drawLine(x, y + 6, x + dotLength - 1, y + 6);
    platform::drawLine(x + 9 - dotLength, y + 6, x + 8, y + 6);
  }
  if (shape.segments) {
    const int yB = tone == 6 ? sixMiddle : shape.yB;
    platform::drawLine(x, y + shape.yA, x + 4, y + yB);
    platform::drawLine(x + 4, y + yB, x + 8, y + shape.yC);
  }
}

void drawStrokeLine(const StrokeLine& line, int originX, int originY, int strokeDelay) {
  platform::drawLine(originX + line.x1, originY + line.y1, originX + line.x2, originY + line.y2);
  if (line.strokePart == 0)
    strokePause(strokeDelay);
}

}  // namespace

int roundHalfAway(double value) {
  return static_cast<int>(std::round(value));
}

void drawCharacter(const CharacterSource& source, int x, int y, int number, double scale) {
  if (number == 0)
    return;
  if (source.pauseBefore) {
    strokePause(source.strokeDelay);
    strokePause(source.strokeDelay);
  }
  bool found = false;
  for (int i = 0; i < source.count; ++i) {
    const CharacterRecord& record = source.records[i];
    if (record.dictionaryNumber != number)
      continue;
    found = true;
    for (const StrokeLine& line : record.lines) {
      if (line.x1 == 0)
        continue;
      platform::drawLine(x + roundHalfAway(line.x1 * scale), y + roundHalfAway(line.y1 * scale),
                         x + roundHalfAway(line.x2 * scale), y + roundHalfAway(line.y2 * scale));
      if (line.strokePart == 0)
        strokePause(source.strokeDelay);
    }
  }
  if (!found)
    drawCross(x, y, scale);
}

void drawCharacterRow(const CharacterSource& source, int x, int y, double scale,
                      const LessonScreen& screen, int choice) {
  int cx = x;
  for (int s = 1; s <= 4; ++s) {
    drawCharacter(source, cx, y, screen.characterNumber[choice - 1][s - 1], scale);
    cx += roundHalfAway(60 * scale);
  }
}

void drawToneMark(int x, int y, int tone) {
  drawMark(x, y, tone, 4, 2);
}

void drawToneMarkRow(int x, int y, const LessonScreen& screen, int choice) {
  for (int s = 1; s <= 4; ++s) {
    drawToneMark(x + 8 * (screen.tonePlace[choice - 1][s - 1] - 1), y,
                 screen.toneNumber[choice - 1][s - 1]);
  }
}

void drawFormToneMark(const CharacterRecord& character) {
  drawMark(8 * (character.tonePlace - 1), 82, character.toneNumber, 6, 3);
}

void drawFormLines(const CharacterRecord& character, int strokeDelay) {
  for (const StrokeLine& line : character.lines) {
    // 99 is no coordinate of the grid; such a line is not shown.
    if (line.x1 == 0 || line.x1 == 99)
      continue;
    drawStrokeLine(line, 0, 0, strokeDelay);
  }
}

void drawListingLines(const CharacterRecord& character, int strokeDelay) {
  drawStrokeLine(character.lines[0], 100, 0, strokeDelay);
  for (int j = 2; j <= STROKE_LINE_COUNT && character.lines[j - 1].x1 != 0; ++j) {
    drawStrokeLine(character.lines[j - 1], 100, 0, strokeDelay);
  }
}

}  // namespace common
