#include "char_editor/file_listing.h"

#include <string>

#include "char_editor/entry_form.h"
#include "common/entry_fields.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "platform/graphics.h"

namespace char_editor {

namespace {

const std::string FILE_NOT_PRESENT = "selected file not present";
const std::string DISK_PROBLEMS = "  Disk problems or no file    ";
const std::string HEADER_LINE = "This is  TIBREN Compatible";
const std::string RECORD_NUMBER = "Record number";
const std::string LISTING_KEYS = "Back   Next   Quit";
const std::string LISTING_WRONG_KEY = "  Only  B N or Q  are valid    ";

// Opens the file, reads one record into currentCharacter and closes it again, so
// that no file stays open while a key is awaited. The file was there a moment
// ago; a failure now is reported as a run-time error (nothing is written here).
// A record numbered 0 is the header: it leaves a new character, as "Add" does,
// so that "M" never edits the header's text as forty lines.
void readRecord(FenduState& fendu, long index) {
  common::RecordOperation look = characterFileOperation(fendu.session.settings.characterFile.str());
  look.openOrEnd();
  const common::RecordBytes bytes = look.readOrEnd(index);
  look.close();
  const common::CharacterRecord record = common::decodeCharacter(bytes.data());
  fendu.currentCharacter = record.dictionaryNumber == 0 ? common::newCharacter() : record;
}

}  // namespace

void showListEntry(FenduState& fendu) {
  const common::CharacterRecord& character = fendu.currentCharacter;
  platform::clearDevice();
  if (character.dictionaryNumber == 0) {
    platform::outTextXY(20, 100, HEADER_LINE);
    return;
  }
  common::drawListingLines(character, fendu.session.settings.strokeDelay);
  common::drawFormToneMark(character);
  writeFormPinyin(character);
  platform::outTextXY(0, 120, "Character number");
  platform::outTextXY(135, 120, common::rightAligned(character.dictionaryNumber, 4));
}

void listCharacterFile(FenduState& fendu, common::DialogState& done) {
  platform::clearDevice();
  long count = 0;
  {
    common::RecordOperation look =
        characterFileOperation(fendu.session.settings.characterFile.str());
    if (!openCharacterFile(fendu, look, {FILE_NOT_PRESENT, DISK_PROBLEMS})) {
      done = common::DialogState::done;
      return;
    }
    count = look.count();
  }
  // A file without a whole record has nothing to page through: the listing
  // ends at once and the character in hand stays.
  if (count == 0) {
    done = common::DialogState::done;
    return;
  }
  readRecord(fendu, 0);
  long next = 1;  // the index of the record after the one shown

  bool listing = true;
  while (listing) {
    showListEntry(fendu);
    platform::outTextXY(0, 150, RECORD_NUMBER);
    platform::outTextXY(110, 150, std::to_string(next - 1));
    platform::outTextXY(40, 190, LISTING_KEYS);
    const char key = common::readMenuKey(fendu.session, "BNQ", LISTING_WRONG_KEY);
    if (key == 'N') {
      if (next < count) {
        readRecord(fendu, next);
        next = next + 1;
      } else {
        listing = false;
      }
    } else if (key == 'B') {
      if (next >= 2) {
        readRecord(fendu, next - 2);
        next = next - 1;
      } else {
        readRecord(fendu, 0);
        listing = false;
      }
    } else {
      listing = false;
    }
  }
  done = common::DialogState::done;
}

}  // namespace char_editor
