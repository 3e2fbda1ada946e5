#include "char_editor/character_storage.h"

#include <utility>
#include <vector>

#include "common/character_file.h"
#include "common/conflict_copies.h"
#include "common/entry_fields.h"
#include "common/record_operation.h"
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"
#include "platform/timer.h"

namespace char_editor {

namespace {

constexpr int REPORT_PAUSE_MS = 2000;

const std::string NUMBER_NOT_IN_RANGE = "CHARACTER NUMBER NOT IN RANGE 1-9999";
const std::string SAVED_TO = "This character will be saved to:";
const std::string OPENING_NEW_FILE = "Opening New File";
const std::string DISK_PROBLEMS = " Disk Problems!";
const std::string DISK_PROBLEMS_AGAIN = "        DISK PROBLEMS !        ";
const std::string OLD_RECORD_COUNT = " old record count was: ";
const std::string FILE_HAS_NUMBER = "This file has a character by";
const std::string OVERWRITE_QUESTION = "this number. Okay overwrite (N/Y)";
const std::string OVERWRITE_Y_OR_N = "    Only Y or N are valid     ";
const std::string DID_NOT_WRITE = "Did not write:";
// Our own: the sorted copy could not replace the file, which keeps every record
// but stays in the order of the append until the next save sorts it.
const std::string NOT_SORTED = " Disk Problems! Not sorted";
// Our own: a file of the character file's name that is not a whole number of
// records is some other file, which no save replaces or writes into.
const std::string NOT_A_CHARACTER_FILE = " Not a character file!";

using common::RecordBytes;

RecordBytes characterBytes(const common::CharacterRecord& character) {
  return common::recordBytes(common::encodeCharacter(character));
}

// The record as it goes to the file: a character is always written with a
// blank status, also one retrieved or listed from a record marked "D".
RecordBytes recordToWrite(const common::CharacterRecord& character) {
  common::CharacterRecord written = character;
  written.statusFlag = ' ';
  return characterBytes(written);
}

void reportDiskProblems(FenduState& fendu) {
  common::showMessage(fendu.session, DISK_PROBLEMS_AGAIN);
  platform::delay_ms(REPORT_PAUSE_MS);
}

// The save works on the whole file in memory (its search, the sorted copy); a
// file too large for that is refused like one that cannot be opened, with
// nothing written, where the program used to end on the failed allocation.
bool readWholeFile(common::RecordOperation& save, std::vector<RecordBytes>& records) {
  return save.readAllOrEnd(records) == platform::IO_OK;
}

// The characters of a sync tool's conflict copies of the file, and of the
// devices' own files of it (--device), whose numbers the records lack, added
// to them: the save writes the whole file anew in any case, and the tool names
// its copies to the second and renames a newer copy over an older one of the
// same name (or drops one), so a copy's characters are safe only once the file
// has them. Where a copy has another character of a number the file has, the
// file's stays and the copy keeps the other (cardtool merge names it).
std::vector<RecordBytes> withCopiesFolded(const std::string& name,
                                          std::vector<RecordBytes> records) {
  const std::vector<common::CopyRecords> copies =
      common::copiesBeside(name, common::CHARACTER_RECORD_SIZE);
  if (copies.empty())
    return records;
  return common::mergeByNumber(records, copies, false).records;
}

// Whether a record of this number, not marked "D", is among the records.
bool hasCharacter(const std::vector<RecordBytes>& records, int number) {
  for (const RecordBytes& bytes : records) {
    const common::CharacterRecord record = common::decodeCharacter(bytes.data());
    if (record.dictionaryNumber == number && record.statusFlag != 'D')
      return true;
  }
  return false;
}

// The character is added and the file put in order in one step: the whole file
// in ascending number (the header's 0 keeps it first, equal numbers in file
// order, the new one after them) replaces the old one whole, so a crash or a
// full disk leaves the old file or the new one. An empty file
// takes the header record first, as a new one does, so that the character
// does not become record 0.
//
// A file that a sync tool replaced after it was read (another device's save
// arriving) is not written over: the save reads the newer file and adds the
// character to it, a few times at most. When the newer file has a character
// of this number already, it is left as it is and the save reported failed,
// as a save that cannot decide whose character to keep.
bool appendSorted(FenduState& fendu, const std::string& name, common::RecordOperation& save,
                  std::vector<RecordBytes> records) {
  constexpr int ATTEMPTS = 3;
  platform::IoResult written = platform::IO_SHARING_VIOLATION;
  for (int attempt = 0; attempt < ATTEMPTS && written == platform::IO_SHARING_VIOLATION;
       ++attempt) {
    if (attempt > 0) {
      save.close();
      records.clear();
      if (save.open() != platform::IO_OK || !readWholeFile(save, records) || !save.wholeRecords() ||
          hasCharacter(records, fendu.currentCharacter.dictionaryNumber))
        break;
    }
    if (records.empty())
      records.push_back(characterBytes(common::headerCharacterRecord()));
    records.push_back(recordToWrite(fendu.currentCharacter));
    records = withCopiesFolded(name, std::move(records));
    common::sortByNumber(records);
    written = save.rewrite(records);
  }
  if (written == platform::IO_WRITE_ERROR)
    save.endWith(written);
  save.finish();
  if (written != platform::IO_OK)
    reportDiskProblems(fendu);
  return written == platform::IO_OK;
}

// The overwrite the user agreed to. The lock was let go while the question
// waited, so the file is searched again: the record of the number is written
// where it stands now, and added as a new one if it has gone meanwhile.
// True when it was written.
bool overwriteAfresh(FenduState& fendu, const std::string& name, common::RecordOperation& save) {
  const int number = fendu.currentCharacter.dictionaryNumber;
  const platform::IoResult code = save.open();
  if (code == platform::IO_FILE_NOT_FOUND)
    return appendSorted(fendu, name, save, {});
  if (code != platform::IO_OK) {
    save.finish();
    reportDiskProblems(fendu);
    return false;
  }
  std::vector<RecordBytes> records;
  if (!readWholeFile(save, records) || !save.wholeRecords()) {
    save.finish();
    reportDiskProblems(fendu);
    return false;
  }
  for (long k = static_cast<long>(records.size()) - 1; k >= 0; --k) {
    const common::CharacterRecord record = common::decodeCharacter(records[k].data());
    if (record.dictionaryNumber == number && record.statusFlag != 'D') {
      save.writeOrEnd(k, recordToWrite(fendu.currentCharacter));
      return true;
    }
  }
  return appendSorted(fendu, name, save, std::move(records));
}

// With --device: the character saved also goes into the device's own file
// beside the file (SHORT.device-NAME.FRM), which no other device writes, so
// that a sync tool dropping one of two conflict copies of one name (it names
// them to the second) cannot take it away: the saves and cardtool merge fold
// it back in. Its failure is reported as the save's would be.
void keepInDevicesFile(FenduState& fendu, const std::string& name) {
  if (fendu.device.empty())
    return;
  if (common::keepInDeviceFile(name, fendu.device, characterBytes(common::headerCharacterRecord()),
                               recordToWrite(fendu.currentCharacter), true) != platform::IO_OK)
    reportDiskProblems(fendu);
}

}  // namespace

void saveCharacter(FenduState& fendu) {
  platform::clearDevice();
  if (fendu.currentCharacter.dictionaryNumber == 0) {
    platform::outTextXY(0, 0, NUMBER_NOT_IN_RANGE);
    platform::delay_ms(REPORT_PAUSE_MS);
    return;
  }
  platform::outTextXY(0, 0, SAVED_TO);
  switch (fendu.session.settings.characterForm) {
    case 'S':
      platform::outTextXY(0, 10, "SHORT.FRM ");
      writeCharacterToFile(fendu, "SHORT.FRM ");
      break;
    case 'L':
      platform::outTextXY(0, 10, "LONG.FRM  ");
      writeCharacterToFile(fendu, "LONG.FRM ");
      break;
    case 'B':
      platform::outTextXY(0, 10, "both LONG.FRM and SHORT.FRM");
      writeCharacterToFile(fendu, "LONG.FRM  ");
      writeCharacterToFile(fendu, "SHORT.FRM  ");
      break;
    default:
      break;
  }
  platform::delay_ms(REPORT_PAUSE_MS);
}

void writeCharacterToFile(FenduState& fendu, const std::string& name) {
  const common::CharacterRecord& character = fendu.currentCharacter;
  const int dy = name[0] == 'S' ? 100 : 0;
  bool found = false;

  common::RecordOperation save = characterFileOperation(name);
  const platform::IoResult result = save.open();
  const bool newFile = result == platform::IO_FILE_NOT_FOUND;
  if (newFile) {
    platform::outTextXY(0, dy + 30, OPENING_NEW_FILE);
    platform::delay_ms(REPORT_PAUSE_MS);
  } else if (result != platform::IO_OK) {
    common::showMessage(fendu.session, DISK_PROBLEMS);
    platform::delay_ms(300);
  }
  save.close();

  // The records of the file as they stand, for the save search and the sorted
  // copy. A missing file is made with its header record and the character in
  // one whole-file rewrite, before its count is reported, so that a failure or
  // a crash leaves no file or the whole new one, never the header alone.
  std::vector<RecordBytes> records;
  bool saved = false;
  if (newFile) {
    records.push_back(characterBytes(common::headerCharacterRecord()));
    std::vector<RecordBytes> created = records;
    if (character.dictionaryNumber != 0)
      created.push_back(recordToWrite(character));
    if (save.rewrite(created) != platform::IO_OK) {
      reportDiskProblems(fendu);
      return;
    }
    saved = character.dictionaryNumber != 0;
  } else if (save.open() != platform::IO_OK || !readWholeFile(save, records)) {
    save.finish();
    reportDiskProblems(fendu);
    return;
  } else if (!save.wholeRecords()) {
    save.finish();
    common::showMessage(fendu.session, NOT_A_CHARACTER_FILE);
    platform::delay_ms(REPORT_PAUSE_MS);
    return;
  }
  const long count = static_cast<long>(records.size());
  platform::outTextXY(10, dy + 40, name);
  platform::outTextXY(90, dy + 40, OLD_RECORD_COUNT);
  platform::outTextXY(270, dy + 40, std::to_string(count));
  platform::delay_ms(REPORT_PAUSE_MS);

  // Every matching record not marked "D" is offered; the last answer counts.
  // Nothing is held while the user thinks: the file is closed and the folder's
  // lock let go before the first question, so that other programs go on.
  char answer = 'N';
  for (long k = 0; k < count; ++k) {
    const common::CharacterRecord record = common::decodeCharacter(records[k].data());
    if (record.dictionaryNumber == character.dictionaryNumber && record.statusFlag != 'D') {
      if (!found)
        save.finish();
      found = true;
      platform::outTextXY(0, dy + 50, FILE_HAS_NUMBER);
      platform::outTextXY(0, dy + 60, OVERWRITE_QUESTION);
      answer = common::readMenuKey(fendu.session, "YN", OVERWRITE_Y_OR_N);
    }
  }

  // A character numbered 0 is never written (the save refuses it before).
  if (character.dictionaryNumber == 0) {
    found = true;
    answer = 'N';
  }

  if (found && answer == 'Y') {
    saved = overwriteAfresh(fendu, name, save);
  } else if (found) {
    platform::outTextXY(0, dy + 70, DID_NOT_WRITE);
    platform::outTextXY(130, dy + 70, name);
    platform::delay_ms(REPORT_PAUSE_MS);
  } else if (!newFile) {  // a new file holds the character already
    saved = appendSorted(fendu, name, save, std::move(records));
  }
  save.close();
  if (saved)
    keepInDevicesFile(fendu, name);
  // Our own: a sync tool's conflict copy beside the file may hold another
  // version of a character the file has, which only a merge names.
  if (common::hasConflictCopies(name)) {
    platform::outTextXY(0, dy + 80, "A conflict copy lies beside it:");
    platform::outTextXY(0, dy + 90, "cardtool merge ");
    platform::outTextXY(120, dy + 90, name);
  }
}

void sortCharacterFile(FenduState& fendu, const std::string& name) {
  common::RecordOperation sort = characterFileOperation(name);
  sort.openOrEnd();
  std::vector<RecordBytes> records;
  if (!readWholeFile(sort, records)) {
    sort.finish();
    common::showMessage(fendu.session, NOT_SORTED);
    return;
  }

  // The whole file in ascending number: the header record's 0 keeps it first,
  // and records of equal number keep their order. The file is replaced whole
  // (in place only where no copy can be made), so that a crash or a full disk
  // cannot lose or double a record.
  if (!common::isSortedByNumber(records)) {
    common::sortByNumber(records);
    if (sort.rewrite(records) != platform::IO_OK)
      common::showMessage(fendu.session, NOT_SORTED);
  }
  sort.close();
}

}  // namespace char_editor
