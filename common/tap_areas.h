// Tapping an answer: where a menu or a question shows what each key does, a
// tap on that text gives that key. The rule is one: a line of text whose
// first character is a key (a menu line "P   Program Information", a choice
// "1) ..."), or, in a row of words, each word whose first letter is a key
// ("Next            Quit"). A screen collects its areas as it writes its
// texts and hands them to readMenuKey; nothing is drawn or traced for them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/screens_only.h"
#include "platform/pointer.h"

namespace common {

using TapAreas = std::vector<platform::TapArea>;

// The margin for menu lines 20 pixels apart: half the gap of 12 between them.
constexpr int MENU_TAP_MARGIN = 6;

// The text's cells written at (x, y), widened by `marginY` above and below
// (half the gap to the next line, so that the lines' areas meet) and by
// half a cell on either side, standing for `key`.
platform::TapArea textArea(int x, int y, std::string_view text, char key, int marginY);

// A line whose first character (after leading blanks) is its key.
void addLineTap(TapAreas& taps, int x, int y, std::string_view text, int marginY);

// Each word of a row whose first letter is one of `keys` stands for it.
void addWordTaps(TapAreas& taps, int x, int y, std::string_view text, std::string_view keys,
                 int marginY);

// Writes the line at (x, y) and adds its tap (addLineTap).
void writeTapLine(TapAreas& taps, int x, int y, const std::string& text, int marginY);

// A rectangle of the screen that stands for `key` (a choice drawn as characters).
void addAreaTap(TapAreas& taps, int x1, int y1, int x2, int y2, char key);

}  // namespace common
