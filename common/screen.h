// Screen and colour setup, and the screen helpers every program shares.
#pragma once

#include <string>

#include "common/screens_only.h"
#include "common/session.h"

namespace common {

// The shared start-up: open the graphics screen (console lines and exit code 1
// on failure), loadSettings, applyDisplaySettings, full-screen viewport, and the
// two images, blankCell captured from (1,1)-(8,10).
void startUp(Session& session, ProgramId program);
void openGraphicsScreen();
void applyDisplaySettings(const SettingsRecord& settings);
void closeGraphicsScreen();

// The whole screen is replaced by the text (cut to 30 characters) for one or two
// seconds, with the program's sound, and then restored pixel for pixel.
void showMessage(Session& session, const std::string& text);
// TIBREN's message for a wrong answer: no frame, a falling two-tone signal.
void showWrongAnswer(Session& session, const std::string& text);
// TIBREN's frame of 20 lines: rectangle (16,16)-(294,176) and four corner squares.
void drawCornerFrame();

// The width of a character cell of the 8 x 8 font, in pixels.
constexpr int CELL_WIDTH = 8;

// The block cursor (blankCell put with NOT) and the erased cell (put with AND),
// 8 x 10 pixels at the cell's top-left corner.
void showCursor(const Session& session, int x, int y);
void eraseCell(const Session& session, int x, int y);

// Text helpers: a number right-aligned in `width` characters, blanks before it.
std::string rightAligned(long value, int width);

}  // namespace common
