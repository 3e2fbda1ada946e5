/*
 * Turns places on the screen into rectangles that each carry a key, appended to the caller's list.
 * The line and word helpers trim blanks and find the start column, then leave margins and clamping
 * to textArea; addAreaTap stores its corners unclamped.
 */
#include "common/tap_areas.h"

#include <algorithm>

#include "common/entry_fields.h"
#include "platform/graphics.h"

namespace common {

namespace {

constexpr int CELL = 8;

}  // namespace

// Edges are inclusive: 10 characters at (80, 20) with margin 6 give 76..163 by 14..33, so a line
// at y 40 starts at 34 without overlap.
platform::TapArea textArea(int x, int y, std::string_view text, char key, int marginY) {
  const int cells = static_cast<int>(text.size());
  return {std::max(0, x - CELL / 2), std::max(0, y - marginY),
          std::min(platform::SCREEN_WIDTH - 1, x + cells * CELL + CELL / 2 - 1),
          std::min(platform::SCREEN_HEIGHT - 1, y + CELL - 1 + marginY),
          static_cast<uint8_t>(upperCaseKey(key))};
}

void addLineTap(TapAreas& taps, int x, int y, std::string_view text, int marginY) {
  const size_t first = text.find_first_not_of(' ');
  // A blank line has no key character, so it adds no area.
  if (first == std::string_view::npos)
    return;
  const size_t last = text.find_last_not_of(' ');
  const int start = x + static_cast<int>(first) * CELL;
  taps.push_back(textArea(start, y, text.substr(first, last - first + 1), text[first], marginY));
}

void writeTapLine(TapAreas& taps, int x, int y, const std::string& text, int marginY) {
  platform::outTextXY(x, y, text);
  addLineTap(taps, x, y, text, marginY);
}

void addWordTaps(TapAreas& taps, int x, int y, std::string_view text, std::string_view keys,
                 int marginY) {
  size_t at = 0;
  while (at < text.size()) {
    at = text.find_first_not_of(' ', at);
    if (at == std::string_view::npos)
      break;
    size_t end = text.find(' ', at);
    if (end == std::string_view::npos)
      end = text.size();
    // The letter is upper-cased before the search, so keys must hold upper-case forms.
    const char key = upperCaseKey(text[at]);
    if (keys.find(key) != std::string_view::npos)
      taps.push_back(
          textArea(x + static_cast<int>(at) * CELL, y, text.substr(at, end - at), key, marginY));
    at = end;
  }
}

void addAreaTap(TapAreas& taps, int x1, int y1, int x2, int y2, char key) {
  taps.push_back({x1, y1, x2, y2, static_cast<uint8_t>(upperCaseKey(key))});
}

}  // namespace common
