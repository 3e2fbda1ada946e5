/*
 * Shows the screens of the study list one after another, until the list ends or the learner quits,
 * and then goes on to the study of the whole lesson. Each screen is drawn anew, and the tap areas
 * of its key row go to the key reading that follows.
 */
#include "trainer/study.h"

#include "common/entry_fields.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "common/spoken_sound.h"
#include "common/tap_areas.h"
#include "platform/graphics.h"
#include "trainer/screen_reading.h"
#include "trainer/study_components.h"
#include "trainer/vocabulary.h"

namespace trainer {

namespace {

// Returns the taps of its row of keys.
common::TapAreas showStudyScreen(const TibrenState& state, int k) {
  const common::LessonScreen& screen = state.lessonTable[k];
  platform::clearDevice();
  common::drawCornerFrame();
  platform::outTextXY(80, 190, "Next            Quit");
  // Heard while the characters are drawn.
  common::sayChoice(screen, 1, state.session.settings.lessonFile.str());
  // One x for characters, marks, sound and components keeps them aligned under each other.
  const int x = wordStartX(screen);
  common::drawCharacterRow(characterSource(state), x, 40, 1.0, screen, 1);
  describeCharacters(state, x, 40, screen, 1);
  platform::outTextXY(60, 150, screen.meaning[0].str());
  common::drawToneMarkRow(x, 120, screen, 1);
  platform::outTextXY(x, 130, screen.sound[0].str());
  describeToneMarks(state, x, 130, screen, 1);
  drawStudyComponents(state, screen, x);
  common::TapAreas taps;
  // Position and text must equal those of the key row written above, or the areas miss the words.
  common::addWordTaps(taps, 80, 190, "Next            Quit", "NQ", common::MENU_TAP_MARGIN);
  return taps;
}

}  // namespace

void studyScreens(TibrenState& state, common::DialogState& done) {
  uint8_t p = 1;
  // An empty list (no screens loaded) shows nothing.
  while (state.studyList[p] != END_MARK) {
    const common::TapAreas taps = showStudyScreen(state, state.studyList[p]);
    const char key = common::readMenuKey(state.session, "NQ", "  Must be N or Q  ", taps);
    if (key == 'Q')
      break;
    p = p + 1;
  }
  // Reached after Q as well as at the list's end.
  studyWholeLesson(state);
  done = common::DialogState::done;
}

}  // namespace trainer
