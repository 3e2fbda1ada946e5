/*
 * Runs the editor as a loop over one FenduState: each turn of mainMenu draws the menu, stores one
 * key in fendu.command and carries that command to its end. The commands hand work to each other
 * through currentCharacter, so what A, R or L leaves there is what a following M edits.
 * Sub-dialogs are called again until they set their state to done.
 */
#include "char_editor/fendu.h"

#include <string>

#include "char_editor/character_storage.h"
#include "char_editor/entry_form.h"
#include "char_editor/fendu_options.h"
#include "char_editor/file_listing.h"
#include "char_editor/retrieval.h"
#include "common/display_defaults.h"
#include "common/entry_fields.h"
#include "common/screen.h"
#include "common/tap_areas.h"
#include "common/title_screens.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace char_editor {

namespace {

constexpr int MENU_X = 30;

struct MenuLine {
  int y;
  const char* text;
};

// The letter that opens each text must agree with a case in mainMenu and with the letters named in
// WRONG_KEY.
constexpr MenuLine MENU_LINES[] = {
    {20, "P    Program information "},  {40, "C    Change defaults     "},
    {60, "L    List the file       "},  {80, "A    Add a character     "},
    {100, "S    Save the character  "}, {120, "R    Retrieve a character"},
    {140, "M    Modify character    "}, {160, "Q    Quit                "},
};

const std::string WRONG_KEY = "Only A R M P L C S Q are valid";
const std::string BOTH_FILES_NOT_LISTED = "Select file to list";

void runEditMenu(FenduState& fendu) {
  // E is not Q, so the form is drawn at least once.
  char key = 'E';
  while (key != 'Q') editMenu(fendu, key);
}

}  // namespace

void mainMenu(FenduState& fendu) {
  using common::DialogState;
  platform::clearDevice();
  common::TapAreas taps;
  for (const MenuLine& line : MENU_LINES)
    common::writeTapLine(taps, MENU_X, line.y, line.text, common::MENU_TAP_MARGIN);
  // Upper-casing here lets the cases below and the loop in fenduMain test capitals only.
  fendu.command = common::upperCaseKey(platform::readKey(taps));

  switch (fendu.command) {
    case 'A':
      // A drops the character in hand for a blank one; M enters the same loop without this step
      // and so edits what is there.
      fendu.currentCharacter = common::newCharacter();
      runEditMenu(fendu);
      break;
    case 'M':
      runEditMenu(fendu);
      break;
    case 'R': {
      DialogState retrieval = DialogState::open;
      while (retrieval != DialogState::done) retrieveCharacter(fendu, retrieval);
      break;
    }
    case 'S':
      saveCharacter(fendu);
      break;
    case 'L':
      // A listing pages through the one file named in the settings, so form B gets a message
      // instead.
      if (fendu.session.settings.characterForm == 'B') {
        common::showMessage(fendu.session, BOTH_FILES_NOT_LISTED);
      } else {
        DialogState listing = DialogState::open;
        while (listing != DialogState::done) listCharacterFile(fendu, listing);
      }
      break;
    case 'C': {
      DialogState display = DialogState::open;
      while (display != DialogState::done) common::changeDisplayDefaults(fendu.session, display);
      break;
    }
    case 'P':
      common::showInformationScreen(fendu.session);
      break;
    // Nothing to do here: the stored Q ends the loop in fenduMain.
    case 'Q':
      break;
    default:
      common::showMessage(fendu.session, WRONG_KEY);
      break;
  }
}

}  // namespace char_editor

int fenduMain() {
  using namespace char_editor;
  FenduState fendu;
  fendu.device = fenduOptions().device;
  common::startUp(fendu.session, common::ProgramId::fendu);
  // If M is the first command, it gets this blank record with tone place 1, where A would give 0.
  fendu.currentCharacter = common::startCharacter();
  common::showTitleScreen(fendu.session);
  fendu.command = 'E';
  while (fendu.command != 'Q') mainMenu(fendu);
  common::closeGraphicsScreen();
  return 0;
}
