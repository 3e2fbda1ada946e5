/*
 * Asks a quiz question by ear: one function draws the picture, the other speaks the word and waits
 * for a key. Both use the same text and position constants, so the tap area stays on the drawn
 * line. The answer loop doesn't draw that line itself.
 */
#include "trainer/listening.h"

#include "common/entry_fields.h"
#include "common/spoken_sound.h"
#include "common/tap_areas.h"
#include "platform/graphics.h"
#include "trainer/quiz_taps.h"

namespace trainer {

namespace {

constexpr const char* HEAR_AGAIN = "R  hear it again";
constexpr int MARK_X = 120, MARK_Y = 30;  // the loudspeaker's top left corner
constexpr int TEXT_X = 100, TEXT_Y = 70;

}  // namespace

void drawHeardQuestion() {
  // The frame of the question's place, as the other kinds have one.
  platform::drawLine(0, 0, 312, 0);
  platform::drawLine(0, 85, 312, 85);
  // A loudspeaker and three waves.
  const int x = MARK_X, y = MARK_Y;
  platform::drawLine(x, y + 10, x + 10, y + 10);
  platform::drawLine(x + 10, y + 10, x + 22, y);
  platform::drawLine(x + 22, y, x + 22, y + 30);
  platform::drawLine(x + 22, y + 30, x + 10, y + 20);
  platform::drawLine(x + 10, y + 20, x, y + 20);
  platform::drawLine(x, y + 20, x, y + 10);
  // Each wave is two strokes meeting in a tip at the right: wave 1 has its tip at x 154 and spans
  // y 41 to 49, wave 3 at 170 and 33 to 57.
  for (int wave = 1; wave <= 3; ++wave) {
    const int w = x + 26 + 8 * wave;
    platform::drawLine(w - 4, y + 15 - 4 * wave, w, y + 15);
    platform::drawLine(w, y + 15, w - 4, y + 15 + 4 * wave);
  }
  platform::outTextXY(TEXT_X, TEXT_Y, HEAR_AGAIN);
}

char readHeardAnswer(TibrenState& state, const common::LessonScreen& word, char selectKind,
                     bool undo) {
  const std::string& lessonFile = state.session.settings.lessonFile.str();
  common::TapAreas taps = offeredTaps(selectKind);
  common::addLineTap(taps, TEXT_X, TEXT_Y, HEAR_AGAIN, common::MENU_TAP_MARGIN);
  for (;;) {
    // Inside the loop, so the word is said on entry and again after each R.
    common::sayChoice(word, 1, lessonFile);
    const char key = common::readMenuKey(state.session, undo ? "1234QRU" : "1234QR",
                                         "   Must  be  1 thru 4  or Q  ", taps);
    // R is used up here; the caller gets only the other keys, U among them when undo is set.
    if (key != 'R')
      return key;
  }
}

}  // namespace trainer
