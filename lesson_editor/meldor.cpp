#include "lesson_editor/meldor.h"

#include <utility>

#include "common/display_defaults.h"
#include "common/entry_fields.h"
#include "common/screen.h"
#include "common/tap_areas.h"
#include "common/title_screens.h"
#include "lesson_editor/entry_form.h"
#include "lesson_editor/lesson_storage.h"
#include "lesson_editor/meldor_options.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace lesson_editor {

namespace {

constexpr int MENU_X = 30;

// Returns the taps of its lines.
common::TapAreas drawMainMenu() {
  platform::clearDevice();
  common::TapAreas taps;
  for (const auto& [y, text] : {std::pair{20, "P     Program information"},
                                {40, "C     Change defaults"},
                                {60, "A     Add a screen"},
                                {80, "S     Save current screen"},
                                {100, "R     Retrieve a screen"},
                                {120, "M     Modify current screen"},
                                {140, "Q     Quit"}})
    common::writeTapLine(taps, MENU_X, y, text, common::MENU_TAP_MARGIN);
  return taps;
}

void runScreenMenu(MeldorState& state) {
  char subMenuKey = ' ';
  do {
    editScreenMenu(state, subMenuKey);
  } while (subMenuKey != 'Q');
}

}  // namespace

void mainMenuPass(MeldorState& state) {
  const common::TapAreas taps = drawMainMenu();
  state.command = common::upperCaseKey(platform::readKey(taps));
  switch (state.command) {
    case 'A':
      clearCurrentScreen(state);
      runScreenMenu(state);
      break;
    case 'R': {
      clearCurrentScreen(state);
      char done = 'N';
      do {
        retrieveScreen(state, done);
      } while (done != 'Y');
      break;
    }
    case 'M':
      runScreenMenu(state);
      break;
    case 'P':
      common::showInformationScreen(state.session);
      break;
    case 'C': {
      common::DialogState display = common::DialogState::open;
      do {
        common::changeDisplayDefaults(state.session, display);
      } while (display != common::DialogState::done);
      break;
    }
    case 'S':
      saveCurrentScreen(state);
      break;
    case 'Q':
      break;
    default:
      common::showMessage(state.session, "must be A, R, M, P, C, S or Q ");
      break;
  }
}

}  // namespace lesson_editor

int meldorMain() {
  using namespace lesson_editor;
  MeldorState state;
  state.device = meldorOptions().device;
  common::startUp(state.session, common::ProgramId::meldor);
  clearCurrentScreen(state);
  common::showTitleScreen(state.session);
  state.command = 'E';
  while (state.command != 'Q') mainMenuPass(state);
  common::closeGraphicsScreen();
  return 0;
}
