// Title screens, information screens and their borders.
#pragma once

#include <vector>

#include "common/screens_only.h"
#include "common/session.h"

namespace common {

void showTitleScreen(Session& session);
void showInformationScreen(Session& session);
void drawTitleBorder();
void drawCornerOrnaments();
void playNote(int frequency_hz, int length_ms);
void playTitleTune();

// The emblem's straight lines in screen pixels (x 110..181, y 63..107), in
// drawing order: the icons are drawn from them.
struct EmblemLine {
  int x1, y1, x2, y2;
};
std::vector<EmblemLine> emblemLines();

}  // namespace common
