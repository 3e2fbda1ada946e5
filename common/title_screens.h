// Title screens, information screens and their borders.
#pragma once

#include "common/session.h"

namespace common {

void showTitleScreen(Session& session);
void showInformationScreen(Session& session);
void drawTitleBorder();
void drawCornerOrnaments();
void playNote(int frequency_hz, int length_ms);
void playTitleTune();

}  // namespace common
