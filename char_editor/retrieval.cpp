/*
 * Runs one pass of the look-up: it asks for a number, searches the character file from its start,
 * and asks whether the result is right or the search should be given up. The character found
 * replaces fendu.currentCharacter before the user confirms it. Backing out of the number or
 * failing to open the file ends the dialog, while N leaves it open for another pass.
 */
#include "char_editor/retrieval.h"

#include <string>

#include "char_editor/entry_form.h"
#include "common/entry_fields.h"
#include "common/form_steps.h"
#include "common/screen.h"
#include "platform/graphics.h"

namespace char_editor {

namespace {

const std::string ENTER_NUMBER = "Enter the number of the character";
const std::string FILE_NOT_FOUND = "    File not found   ";
const std::string DISK_PROBLEMS = "    disk problems!   ";
const std::string IS_THIS_CORRECT = "       Is this correct (Y/N) ?";
const std::string GIVE_UP = "Character not found; give up (Y/N)?";
const std::string Y_OR_N = "   Only  Y  or  N  are valid   ";

}  // namespace

void retrieveCharacter(FenduState& fendu, common::DialogState& done) {
  platform::clearDevice();
  // A pass that finds nothing therefore leaves the former lines and pinyin in hand, but under
  // number 0.
  fendu.currentCharacter.dictionaryNumber = 0;
  platform::outTextXY(0, 40, ENTER_NUMBER);
  int number = 0;
  bool backedOut = false;
  common::numberField(fendu.session, 0, 70, number, backedOut, 9999, 4);
  if (backedOut) {
    done = common::DialogState::done;
    return;
  }

  bool found = false;
  {
    common::RecordOperation look =
        characterFileOperation(fendu.session.settings.characterFile.str());
    if (!openCharacterFile(fendu, look, {FILE_NOT_FOUND, DISK_PROBLEMS})) {
      done = common::DialogState::done;
      return;
    }
    // Number 0 is the header record's; it is never taken as the character.
    while (number != 0 && !found && !look.atEnd()) {
      // Reads to the end if need be and does not rely on the file's order; among records of equal
      // number the first one wins.
      const common::CharacterRecord record = common::decodeCharacter(look.readNextOrEnd().data());
      if (record.dictionaryNumber == number) {
        fendu.currentCharacter = record;
        found = true;
      }
    }
    // Closed before the question, so that no file is open while a key is awaited.
    look.close();
  }

  if (found) {
    drawCharacterForm(fendu);
    platform::outTextXY(0, 190, IS_THIS_CORRECT);
  } else {
    platform::outTextXY(0, 100, GIVE_UP);
  }

  for (;;) {
    const char letter =
        common::askField(fendu.session, common::FormField::letter(260, 190), backedOut).letter();
    if (backedOut || letter == 'N')
      return;  // still open: asked again
    // Y ends the dialog for both questions, accepting the character shown or giving up.
    if (letter == 'Y') {
      done = common::DialogState::done;
      return;
    }
    common::showMessage(fendu.session, Y_OR_N);
  }
}

}  // namespace char_editor
