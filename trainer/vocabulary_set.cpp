/*
 * Runs one pass of a dialog that can swap the vocabulary in memory for that of another lesson
 * file. After a Y, a name is typed key by key, put into the session's settings, confirmed and
 * loaded from there. The old name and tables are copied beforehand, so a refusal, an abandoned
 * entry or a failed load ends with the old lesson still in force. The settings are written to disk
 * only once the outcome is known.
 */
#include "trainer/vocabulary_set.h"

#include <array>
#include <cstdint>
#include <string>

#include "common/entry_fields.h"
#include "common/lesson_file.h"
#include "common/lesson_name_entry.h"
#include "common/screen.h"
#include "common/settings.h"
#include "common/short_string.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"
#include "trainer/vocabulary.h"

namespace trainer {

namespace {

constexpr char BACKSPACE = 8;

const std::string YES_NO_COMPLAINT = "    Must be Y or N ";

// Clears the device first, so it must run before drawGuidance, which adds its lines below the rule
// at y = 85 and leaves the question visible.
void drawQuestion(const common::SettingsRecord& settings) {
  platform::clearDevice();
  drawVocabularyBorder();
  platform::outTextXY(0, 30, "The Vocabulary from file:");
  platform::outTextXY(0, 40, settings.lessonFile.str());
  platform::outTextXY(0, 50, "is now loaded into TIBREN");
  platform::outTextXY(0, 60, "do you want to change that? ");
  platform::outTextXY(0, 70, "Yes or No  (Y/N)");
  platform::drawLine(0, 85, 310, 85);
}

void drawGuidance() {
  platform::outTextXY(0, 90, "1..5 First 5 letters of file = first 5 ");
  platform::outTextXY(0, 100, "     letters of author's name ");
  platform::outTextXY(0, 110, "     FOREI = Foreign Languages Press.");
  platform::outTextXY(0, 120, "6    What textbook series A..Z");
  platform::outTextXY(0, 130, "7..8 What lesson number 01..99");
  platform::outTextXY(0, 140, "9    What romanization method; ");
  platform::outTextXY(0, 150, "     P=PIN, W=WAD, Y=YAL, C=CAT ");
  platform::outTextXY(120, 170, "12345678.9");
}

// The eight characters of a name, each a letter, a digit or "-". False when
// the student backs out with Backspace at the first position.
bool enterName(common::Session& session, std::string& name) {
  // Backspace is in the list because the entry loop has to receive it as a key, to correct the
  // field or to back out.
  static const std::string NAME_KEYS =
      std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") + BACKSPACE;
  // Filling the string with blanks first gives each position from 1 to 8 an existing element to
  // write to.
  name.assign(common::LESSON_NAME_LENGTH, ' ');  // name[position - 1]
  int position = 1;
  int x = common::LESSON_NAME_X;
  common::showCursor(session, x, common::LESSON_NAME_Y);
  // Only takeFieldKey moves `position`; the loop ends when it passes the last character, or
  // earlier through `backedOut`.
  while (position <= common::LESSON_NAME_LENGTH) {
    const char key = common::readMenuKey(session, NAME_KEYS, "   Not a valid character ");
    bool backedOut = false;
    common::takeFieldKey(session, key, x, common::LESSON_NAME_Y, position, name, backedOut);
    if (backedOut)
      return false;
  }
  return true;
}

// The name and its ninth key; false when the entry was abandoned.
bool enterLessonName(common::Session& session, std::string& lessonName) {
  // Backspace at the ninth key erases the name and starts again from an empty one; only Backspace
  // at the first position leaves without a name.
  for (;;) {
    std::string name;
    if (!enterName(session, name))
      return false;
    // The name's field leaves its cursor on the dot's cell.
    common::eraseCell(session, common::LESSON_NAME_DOT_X, common::LESSON_NAME_Y);
    platform::outTextXY(common::LESSON_NAME_DOT_X, common::LESSON_NAME_Y, ".");
    const char method = common::readLessonMethodKey(session, "    Must be P,Y,W,or C ");
    if (method != BACKSPACE) {
      lessonName = name + "." + common::lessonFileExtension(method);
      return true;
    }
    common::eraseLessonName(session);
  }
}

// A failed save only shows the message: the settings in memory stay as they are and the dialog
// carries on.
void saveOrComplain(common::Session& session, const std::string& complaint) {
  if (common::saveSettings(session.settings) != platform::IO_OK)
    common::showMessage(session, complaint);
}

// The tables a load can overwrite. studyList is left out because restoreVocabulary rebuilds it
// from screenCount.
struct VocabularyTables {
  std::array<common::LessonScreen, LESSON_SLOTS + 1> lessonTable;
  uint8_t screenCount;
  std::array<common::CharacterRecord, CHARACTER_SLOTS + 1> characterTable;
  std::array<int16_t, CHARACTER_SLOTS + 1> neededCharacters;
};

// The initializers follow the member order of VocabularyTables, so the two must change together.
VocabularyTables keptVocabulary(const TibrenState& state) {
  return {state.lessonTable, state.screenCount, state.characterTable, state.neededCharacters};
}

// screenCount has to be back before studyWholeLesson runs, since the list is built from it: a
// count of 3 gives 1, 2, 3, END_MARK. A narrower selection made before the load does not come
// back.
void restoreVocabulary(TibrenState& state, const VocabularyTables& kept) {
  state.lessonTable = kept.lessonTable;
  state.screenCount = kept.screenCount;
  state.characterTable = kept.characterTable;
  state.neededCharacters = kept.neededCharacters;
  studyWholeLesson(state);
}

}  // namespace

void vocabularySetDialog(TibrenState& state, common::DialogState& done) {
  common::Session& session = state.session;
  drawQuestion(session.settings);
  const char answer = common::readMenuKey(session, "YN", YES_NO_COMPLAINT);
  // A copy, not a reference, because the setting itself is overwritten below.
  const common::ShortString<15> oldName = session.settings.lessonFile;
  if (answer == 'N') {
    done = common::DialogState::done;
    return;
  }

  drawGuidance();
  bool loaded = false;
  std::string lessonName;
  if (enterLessonName(session, lessonName)) {
    // The name goes into the settings before the load, which receives only `state`; from here each
    // way out without a loaded lesson must put oldName back.
    session.settings.lessonFile.assign(lessonName);
    platform::clearDevice();
    drawVocabularyBorder();
    platform::outTextXY(10, 70, "Do you want to load file:");
    platform::outTextXY(10, 90, session.settings.lessonFile.str());
    platform::outTextXY(10, 110, "     Yes or No (Y/N)");
    // N here restores the name in memory and writes nothing to disk; `done` stays untouched.
    if (common::readMenuKey(session, "YN", YES_NO_COMPLAINT) == 'N') {
      session.settings.lessonFile = oldName;
      return;
    }
    // The old vocabulary is kept whole when the new one does not load: a
    // character file that fails after the new lesson was read would otherwise
    // leave the new screens with no characters under the old lesson's name.
    const VocabularyTables kept = keptVocabulary(state);
    loadVocabulary(state, loaded);
    if (!loaded)
      restoreVocabulary(state, kept);
  }

  // `loaded` is still false both after an abandoned entry and after a failed load, so both take
  // the path below that keeps the old lesson.
  if (loaded) {
    saveOrComplain(session, "could not write file");
    return;
  }
  session.settings.lessonFile = oldName;
  saveOrComplain(session, "problems writing file");
  platform::clearDevice();
  common::showMessage(session, "Keeping old lesson file");
}

void drawVocabularyBorder() {
  platform::drawLine(0, 0, 288, 0);
  platform::drawLine(288, 0, 288, 24);
  platform::drawLine(288, 24, 0, 24);
  platform::drawLine(0, 24, 0, 0);
  for (int j = 0; j < 9; ++j) {
    // Each repeat of the pattern is 32 wide, so nine fill the 288 of the frame; the last, at dx =
    // 256, ends its upright at x = 288, on the right edge.
    const int dx = 32 * j;
    platform::drawLine(0 + dx, 16, 8 + dx, 16);
    platform::drawLine(8 + dx, 8, 8 + dx, 16);
    platform::drawLine(8 + dx, 8, 24 + dx, 8);
    platform::drawLine(16 + dx, 8, 16 + dx, 24);
    platform::drawLine(24 + dx, 8, 24 + dx, 16);
    platform::drawLine(24 + dx, 16, 32 + dx, 16);
    platform::drawLine(32 + dx, 0, 32 + dx, 16);
  }
}

}  // namespace trainer
