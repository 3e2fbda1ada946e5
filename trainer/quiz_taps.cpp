#include "trainer/quiz_taps.h"

#include "platform/graphics.h"

namespace trainer {

namespace {

// The two rows of two of the characters and the sounds: the upper row down to
// where the lower one begins, the lower one down to the prompt; the left
// column up to where the right one's label stands.
constexpr int RIGHT_COLUMN_X = 140;
constexpr int PROMPT_Y = 190;

void addQuadrants(common::TapAreas& taps, int top, int middle) {
  common::addAreaTap(taps, 0, top, RIGHT_COLUMN_X - 1, middle - 1, '1');
  common::addAreaTap(taps, RIGHT_COLUMN_X, top, platform::SCREEN_WIDTH - 1, middle - 1, '2');
  common::addAreaTap(taps, 0, middle, RIGHT_COLUMN_X - 1, PROMPT_Y - 6, '3');
  common::addAreaTap(taps, RIGHT_COLUMN_X, middle, platform::SCREEN_WIDTH - 1, PROMPT_Y - 6, '4');
}

}  // namespace

common::TapAreas offeredTaps(char selectKind) {
  common::TapAreas taps;
  switch (selectKind) {
    case 'C':  // items 23 high at y 100 and 150
      addQuadrants(taps, 95, 145);
      break;
    case 'R':  // tone marks at y 130 and 160 over the sounds at 140 and 170
      addQuadrants(taps, 125, 156);
      break;
    default:  // E: the lines at y 100, 120, 140, 160, the whole width
      for (int p = 1; p <= 4; ++p) {
        const int y = 80 + 20 * p;
        common::addAreaTap(taps, 0, y - common::MENU_TAP_MARGIN, platform::SCREEN_WIDTH - 1,
                           y + 7 + common::MENU_TAP_MARGIN, static_cast<char>('0' + p));
      }
      break;
  }
  common::addWordTaps(taps, 10, PROMPT_Y, TEST_PROMPT, "Q", 3);
  return taps;
}

}  // namespace trainer
