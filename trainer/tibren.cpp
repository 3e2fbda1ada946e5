/*
 * Draws the main menu and runs the trainer from start-up to its end. tibrenMain builds the one
 * TibrenState, puts the command line's options into it, starts the session, loads the vocabulary
 * and then calls mainMenu until the command is Q. Each visit redraws the menu, reads a letter and
 * runs the chosen screen to its end before returning. The screens work on that one state or its
 * session, so a change made in one is there for the next.
 */
#include "trainer/tibren.h"

#include <memory>

#include "common/display_defaults.h"
#include "common/entry_fields.h"
#include "common/screen.h"
#include "common/tap_areas.h"
#include "common/title_screens.h"
#include "platform/console.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/speech/speech.h"
#include "trainer/quiz.h"
#include "trainer/quiz_defaults.h"
#include "trainer/review.h"
#include "trainer/study.h"
#include "trainer/tibren_options.h"
#include "trainer/vocabulary.h"
#include "trainer/vocabulary_set.h"

namespace trainer {

namespace {

constexpr int MENU_X = 50;

struct Line {
  int x1, y1, x2, y2;
};

// One unit of the menu band: two interlocking square spirals.
constexpr Line MENU_UNIT[17] = {
    {10, 0, 28, 0},   {10, 6, 22, 6},   {16, 12, 22, 12}, {16, 18, 28, 18}, {10, 24, 52, 24},
    {22, 6, 22, 12},  {28, 0, 28, 18},  {16, 12, 16, 18}, {34, 0, 58, 0},   {40, 6, 52, 6},
    {40, 12, 46, 12}, {34, 18, 46, 18}, {34, 0, 34, 18},  {40, 6, 40, 12},  {46, 12, 46, 18},
    {52, 6, 52, 24},  {58, 6, 58, 24},
};
// A unit's right edge, x 58, is also the next unit's left edge, 10 + 48, so the spacing must match
// the table's width.
constexpr int MENU_UNIT_SPACING = 48;
constexpr int MENU_FULL_UNITS = 5;

}  // namespace

void drawMenuBorder() {
  // The first unit has no neighbour to supply its left edge, so it is drawn here.
  platform::drawLine(10, 0, 10, 24);
  for (int k = 0; k <= MENU_FULL_UNITS; ++k) {
    const int shift = MENU_UNIT_SPACING * k;
    const bool closing = k == MENU_FULL_UNITS;
    for (int n = 1; n <= 17; ++n) {
      Line line = MENU_UNIT[n - 1];
      // The last unit closes the band at x = 292 instead of reaching on.
      if (closing) {
        if (n == 9)
          line = {34, 0, 52, 0};
        if (n == 16)
          line = {52, 0, 52, 24};
        // Shifted by 240, this line would stand at x 298, beyond the closing edge at 52 + 240 =
        // 292.
        if (n == 17)
          continue;
      }
      platform::drawLine(line.x1 + shift, line.y1, line.x2 + shift, line.y2);
    }
  }
}

void mainMenu(TibrenState& state, char& command) {
  platform::clearDevice();
  drawMenuBorder();
  using common::DialogState;
  // A dialog call may handle just one option and return, so the switch repeats it until its state
  // is done. The states are local, so every visit to the menu starts them open again.
  DialogState testDefaults = DialogState::open;
  DialogState displayDefaults = DialogState::open;
  DialogState vocabulary = DialogState::open;
  DialogState study = DialogState::open;
  DialogState test = DialogState::open;

  common::TapAreas taps;
  common::writeTapLine(taps, MENU_X, 40, "P   Program Information", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, MENU_X, 60, "T   Change Test Defaults ", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, MENU_X, 80, "D   Change Display Defaults", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, MENU_X, 100, "V   Change Vocabulary Set", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, MENU_X, 120, "S   Study  ", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, MENU_X, 140, "B   Begin Test  ", common::MENU_TAP_MARGIN);
  common::writeTapLine(taps, MENU_X, 160, "Q   Quit  ", common::MENU_TAP_MARGIN);
  // With --review the menu offers the statistics too.
  const bool review = state.review.on;
  if (review)
    common::writeTapLine(taps, MENU_X, 180, "R   Review Statistics", common::MENU_TAP_MARGIN);

  // tibrenMain passes its state's own command, so the letter read here also decides whether its
  // loop goes on.
  command =
      review
          ? common::readMenuKey(state.session, "PTDVSBRQ", "  Must be P T D V S B R or Q  ", taps)
          : common::readMenuKey(state.session, "PTDVSBQ", "   Must  be  P T D V S B or Q   ", taps);

  switch (command) {
    case 'P':
      common::showInformationScreen(state.session);
      break;
    case 'T':
      while (testDefaults != DialogState::done) testDefaultsDialog(state, testDefaults);
      break;
    case 'D':
      while (displayDefaults != DialogState::done)
        common::changeDisplayDefaults(state.session, displayDefaults);
      break;
    case 'V':
      while (vocabulary != DialogState::done) vocabularySetDialog(state, vocabulary);
      break;
    case 'S':
      while (study != DialogState::done) studyScreens(state, study);
      break;
    case 'B':
      while (test != DialogState::done) runTest(state, test);
      break;
    case 'R':
      showReviewStatistics(state);
      break;
    default:  // Q
      break;
  }
}

}  // namespace trainer

int tibrenMain() {
  using namespace trainer;
  // The tables are large; they live on the heap for the run.
  auto state = std::make_unique<TibrenState>();
  const TibrenOptions given = tibrenOptions();
  // The listening test's words are only heard.
  if (given.listen && !platform::speechOn()) {
    // Refused before startUp, while the console is still the place for a message.
    platform::consoleLine("tibren: --listen needs --speak: its words are only heard");
    platform::endProgram(2);
  }
  applyTibrenOptions(given);
  state->review = reviewOptionsOf(given);
  // Must be set before loadVocabulary: loadStudyComponents reads no tables while shown is false.
  state->components.shown = given.components;
  common::startUp(state->session, common::ProgramId::tibren);
  common::showTitleScreen(state->session);
  state->vocabularyLoaded = false;
  loadVocabulary(*state, state->vocabularyLoaded);
  // Without a vocabulary there is nothing to study or test: the menu is skipped.
  state->command = state->vocabularyLoaded ? 'E' : 'Q';
  while (state->command != 'Q') mainMenu(*state, state->command);
  common::closeGraphicsScreen();
  return 0;
}
