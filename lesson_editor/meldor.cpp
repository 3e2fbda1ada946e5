#include "lesson_editor/meldor.h"

#include "common/display_defaults.h"
#include "common/entry_fields.h"
#include "common/screen.h"
#include "common/title_screens.h"
#include "lesson_editor/entry_form.h"
#include "lesson_editor/lesson_storage.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace lesson_editor {

namespace {

constexpr int MENU_X = 30;

void drawMainMenu() {
  platform::clearDevice();
  platform::outTextXY(MENU_X, 20, "P     Program information");
  platform::outTextXY(MENU_X, 40, "C     Change defaults");
  platform::outTextXY(MENU_X, 60, "A     Add a screen");
  platform::outTextXY(MENU_X, 80, "S     Save current screen");
  platform::outTextXY(MENU_X, 100, "R     Retrieve a screen");
  platform::outTextXY(MENU_X, 120, "M     Modify current screen");
  platform::outTextXY(MENU_X, 140, "Q     Quit");
}

void runScreenMenu(MeldorState& state) {
  char subMenuKey = ' ';
  do {
    editScreenMenu(state, subMenuKey);
  } while (subMenuKey != 'Q');
}

}  // namespace

void mainMenuPass(MeldorState& state) {
  drawMainMenu();
  state.command = common::upperCaseKey(platform::readKey());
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
  common::startUp(state.session, common::ProgramId::meldor);
  clearCurrentScreen(state);
  common::showTitleScreen(state.session);
  state.command = 'E';
  while (state.command != 'Q') mainMenuPass(state);
  common::closeGraphicsScreen();
  return 0;
}
