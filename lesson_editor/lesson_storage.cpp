#include "lesson_editor/lesson_storage.h"

#include <string>
#include <vector>

#include "common/conflict_copies.h"
#include "common/entry_fields.h"
#include "common/lesson_file.h"
#include "common/record_operation.h"
#include "common/screen.h"
#include "common/spoken_sound.h"
#include "lesson_editor/screen_display.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/timer.h"

namespace lesson_editor {

namespace {

constexpr int NO_RECORD = -1;

using common::RecordBytes;
using common::RecordOperation;

// The record as it goes to the file: a screen is always written with a blank
// status, also one that was retrieved from a record marked "D".
RecordBytes recordToWrite(const common::LessonScreen& screen) {
  common::LessonScreen written = screen;
  written.statusFlag = ' ';
  return common::recordBytes(common::encodeLessonScreen(written));
}

RecordBytes headerRecord() {
  return common::recordBytes(common::encodeLessonScreen(common::headerLessonScreen()));
}

// The header-only file of a screen numbered 0 saved into a missing file. The
// lock was let go while the question waited: a file that another program made
// meanwhile is left as it is.
void createIfStillMissing(RecordOperation& save) {
  platform::IoResult code = save.open();
  if (code == platform::IO_OK) {
    save.closeOrEnd();
    return;
  }
  if (code == platform::IO_FILE_NOT_FOUND)
    code = save.rewrite({headerRecord()});
  if (code != platform::IO_OK)
    platform::runtimeError(code);
}

// The position of the last record with this screen number that is not marked
// "D", or NO_RECORD.
long findLastMatch(const std::vector<RecordBytes>& records, int screenNumber) {
  long lastMatch = NO_RECORD;
  for (long position = 0; position < static_cast<long>(records.size()); ++position) {
    const common::LessonScreen record = common::decodeLessonScreen(records[position].data());
    if (record.screenNumber == screenNumber && record.statusFlag != 'D')
      lastMatch = position;
  }
  return lastMatch;
}

// After a save: the screens of the lesson's conflict copies and of the
// devices' own files (--device) whose numbers the file lacks go in at its end,
// in one replacement of the whole file (a sync tool names its copies to the
// second and may drop one of two of one name, so their screens are safe only
// in the file); a number the file has keeps the file's screen, which cardtool
// merge names. With --device the screen also goes into this device's own file.
// Without a copy, a device's file or --device the save is as before. False
// when the copies' screens could not be brought in (the file is then as the
// save left it, the copies where they are): the save said so.
bool foldCopiesAndKeep(MeldorState& state) {
  const std::string fileName = state.session.settings.lessonFile.str();
  const std::vector<common::CopyRecords> copies =
      common::copiesBeside(fileName, common::LESSON_SCREEN_SIZE);
  bool folded = true;
  if (!copies.empty()) {
    RecordOperation fold(fileName, common::LESSON_SCREEN_SIZE, platform::Needs::writing);
    std::vector<RecordBytes> records;
    folded = fold.open() == platform::IO_OK && fold.wholeRecords() &&
             fold.readAllOrEnd(records) == platform::IO_OK && !records.empty();
    if (folded) {
      const common::RecordMerge merged = common::mergeByNumber(records, copies, false);
      if (merged.added > 0)
        folded = fold.rewrite(merged.records) == platform::IO_OK;
    }
    fold.finish();
    if (!folded) {
      common::showMessage(state.session, "  Disk Problems !");
      platform::delay_ms(300);
    }
  }
  if (!state.device.empty() &&
      common::keepInDeviceFile(fileName, state.device, headerRecord(),
                               recordToWrite(state.currentScreen), false) != platform::IO_OK) {
    common::showMessage(state.session, "  Disk Problems !");
    platform::delay_ms(300);
  }
  return folded;
}

void confirmWrite(MeldorState& state) {
  const bool folded = foldCopiesAndKeep(state);
  platform::outTextXY(0, 90, "Writing to screen: ");
  platform::outTextXY(168, 90, common::rightAligned(state.currentScreen.screenNumber, 3));
  platform::outTextXY(0, 100, "in lesson : ");
  platform::outTextXY(100, 100, state.session.settings.lessonFile.str());
  // Our own: a sync tool's conflict copy beside the lesson holds screens that
  // this file may lack, until it is merged; so do the copies and devices'
  // files whose screens the save could not bring in.
  const bool conflictCopy = common::hasConflictCopies(state.session.settings.lessonFile.str());
  if (!folded || conflictCopy) {
    platform::outTextXY(
        0, 120, folded ? "A conflict copy lies beside it:" : "Its copies' screens not added:");
    platform::outTextXY(0, 130, "cardtool merge ");
    platform::outTextXY(120, 130, state.session.settings.lessonFile.str());
  }
  platform::delay_ms(2000);
}

// A file that a sync tool replaced or changed since it was opened (another
// device's save arriving) is not written over: the save opens the newer file
// and is made on it again, a few times at most, and is reported failed after.
constexpr int ATTEMPTS = 3;

// What one try of a write came to.
enum class Written { yes, no, fileReplaced };

Written writtenBy(platform::IoResult code) {
  if (code == platform::IO_OK)
    return Written::yes;
  return code == platform::IO_SHARING_VIOLATION ? Written::fileReplaced : Written::no;
}

// A new lesson file holding the header record and the current screen. A file
// that cannot be created at all ends the program with the run-time error
// report and its DOS code.
Written createWithScreen(const MeldorState& state, RecordOperation& save) {
  const platform::IoResult code =
      save.rewrite({headerRecord(), recordToWrite(state.currentScreen)});
  if (code != platform::IO_OK && code != platform::IO_WRITE_ERROR &&
      code != platform::IO_SHARING_VIOLATION)
    platform::runtimeError(code);
  return writtenBy(code);
}

// Appends the current screen to the file as it is now. A file without a
// single whole record is made anew with its header first, so that the screen
// does not land in record 0, which the trainer skips.
Written appendOnce(const MeldorState& state, RecordOperation& save) {
  save.openOrEnd();
  if (!save.wholeRecords()) {
    save.closeOrEnd();
    return Written::no;
  }
  if (save.count() == 0) {
    save.closeOrEnd();
    return createWithScreen(state, save);
  }
  const Written written = writtenBy(save.write(save.count(), recordToWrite(state.currentScreen)));
  if (written == Written::yes)
    save.closeOrEnd();
  else if (written == Written::fileReplaced)
    save.close();
  return written;
}

// Appends the current screen; false when the write failed.
bool appendScreen(const MeldorState& state, RecordOperation& save) {
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const Written written = appendOnce(state, save);
    if (written != Written::fileReplaced)
      return written == Written::yes;
  }
  return false;
}

// The screen as a record of its own: in a new file after the header, or
// appended to the file there is.
void storeNewScreen(MeldorState& state, RecordOperation& save, bool newFile) {
  const bool written =
      newFile ? createWithScreen(state, save) == Written::yes : appendScreen(state, save);
  save.finish();
  if (!written) {
    common::showMessage(state.session, " could not write file ");
    platform::delay_ms(300);
    return;
  }
  confirmWrite(state);
}

void reportDiskProblems(common::Session& session) {
  common::showMessage(session, "  Disk Problems !");
  platform::delay_ms(300);
}

// Our own: a file of the lesson's name that is not a whole number of records
// is some other file, which no save replaces or writes into.
void reportNotALessonFile(common::Session& session) {
  common::showMessage(session, "  Not a lesson file !");
  platform::delay_ms(300);
}

// The overwrite the user agreed to. The lock was let go while the question
// waited, so the file is searched again: the screen is written over the record
// of its number where it stands now, and appended if that has gone meanwhile.
void overwriteAfresh(MeldorState& state, RecordOperation& save) {
  for (int attempt = 0; attempt < ATTEMPTS; ++attempt) {
    const platform::IoResult code = save.open();
    long lastMatch = NO_RECORD;
    if (code == platform::IO_OK) {
      lastMatch = findLastMatch(save.readAllOrEnd(), state.currentScreen.screenNumber);
    } else if (code != platform::IO_FILE_NOT_FOUND) {
      break;
    }
    if (lastMatch == NO_RECORD) {
      if (code == platform::IO_OK)
        save.closeOrEnd();
      storeNewScreen(state, save, code == platform::IO_FILE_NOT_FOUND);
      return;
    }
    const platform::IoResult written = save.write(lastMatch, recordToWrite(state.currentScreen));
    if (written == platform::IO_OK) {
      confirmWrite(state);
      save.closeOrEnd();
      return;
    }
    if (written != platform::IO_SHARING_VIOLATION)
      save.endWith(written);
    save.close();
  }
  save.finish();
  reportDiskProblems(state.session);
}

}  // namespace

void saveCurrentScreen(MeldorState& state) {
  common::Session& session = state.session;
  const std::string fileName = session.settings.lessonFile.str();
  platform::clearDevice();
  RecordOperation save(fileName, common::LESSON_SCREEN_SIZE, platform::Needs::writing);
  // A missing file is made, header first, by the same whole-file rewrite that
  // stores the screen, so that a failure or a crash leaves no file or the whole
  // new one, never a file with the header alone.
  bool newFile = false;
  const platform::IoResult code = save.open();
  if (code == platform::IO_OK) {
    save.closeOrEnd();
  } else if (code == platform::IO_FILE_NOT_FOUND) {
    platform::outTextXY(0, 30, "Opening New File");
    platform::delay_ms(2000);
    newFile = true;
  } else {
    reportDiskProblems(session);
  }

  long lastMatch = NO_RECORD;
  if (newFile) {
    // The new file holds the header record alone, which only number 0 matches.
    if (state.currentScreen.screenNumber == 0)
      lastMatch = 0;
  } else {
    // The second opening failing is a disk problem too: said, not passed over.
    if (save.open() != platform::IO_OK) {
      reportDiskProblems(session);
      return;
    }
    if (!save.wholeRecords()) {
      save.finish();
      reportNotALessonFile(session);
      return;
    }
    lastMatch = findLastMatch(save.readAllOrEnd(), state.currentScreen.screenNumber);
    save.closeOrEnd();
  }

  char answer = 'N';
  if (lastMatch != NO_RECORD) {
    // Nothing is held while the user thinks: other programs go on meanwhile.
    save.finish();
    platform::outTextXY(0, 50, "this file has a screen by");
    platform::outTextXY(0, 60, "this number okay to overwrite(N/Y)");
    answer = common::readMenuKey(session, "YN", " Answer must be Y or N ");
  }
  // Screen number 0 is the header's: such a screen is never written.
  const bool matched = lastMatch != NO_RECORD || state.currentScreen.screenNumber == 0;
  if (state.currentScreen.screenNumber == 0)
    answer = 'N';

  if (!matched) {
    storeNewScreen(state, save, newFile);
  } else if (answer == 'Y') {
    overwriteAfresh(state, save);
  } else {
    if (newFile)
      createIfStillMissing(save);
    save.finish();
    platform::outTextXY(0, 70, "Did not write:");
    platform::outTextXY(130, 70, session.settings.lessonFile.str());
    platform::delay_ms(2000);
  }
}

void retrieveScreen(MeldorState& state, char& done) {
  common::Session& session = state.session;
  const std::string fileName = session.settings.lessonFile.str();
  platform::clearDevice();
  clearCurrentScreen(state);
  platform::outTextXY(0, 40, "Enter number of the lesson screen:");
  int number = 0;
  bool backedOut = false;
  common::numberField(session, 0, 70, number, backedOut, 99, 2);
  if (backedOut)
    number = 0;

  bool found = false;
  RecordOperation look(fileName, common::LESSON_SCREEN_SIZE, platform::Needs::readingOnly);
  const platform::IoResult code = look.open();
  if (code == platform::IO_FILE_NOT_FOUND) {
    platform::outTextXY(0, 80, fileName);
    platform::outTextXY(0, 90, "file not found");
  } else if (code != platform::IO_OK) {
    common::showMessage(session, "  Disk Problems !");
  } else {
    // The last record with the number wins; its status is not looked at.
    while (!look.atEnd()) {
      const RecordBytes bytes = look.readNextOrEnd();
      const common::LessonScreen record = common::decodeLessonScreen(bytes.data());
      if (number != 0 && record.screenNumber == number) {
        state.currentScreen = record;
        found = true;
      }
    }
    look.closeOrEnd();
  }
  // Let go before the screen's characters are loaded and the answer awaited.
  look.finish();

  if (found) {
    loadDisplayCharacters(state);
    showCurrentScreen(state);
    // With --speak the retrieved screen's word is heard.
    common::sayChoice(state.currentScreen, 1, session.settings.lessonFile.str());
    platform::outTextXY(0, 190, "Is this correct (Y/N) ?");
  } else {
    platform::outTextXY(0, 100, "lesson screen not found; give up (Y/N)?");
  }
  if (common::readMenuKey(session, "YN", " not Y or N") == 'Y')
    done = 'Y';
}

}  // namespace lesson_editor
