#include "trainer/vocabulary.h"

#include <array>
#include <string>
#include <vector>

#include "common/record_operation.h"
#include "common/screen.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"
#include "platform/timer.h"
#include "trainer/screen_reading.h"
#include "trainer/study_components.h"

namespace trainer {

namespace {

constexpr int TOO_MANY_PAUSE_MS = 5000;

// Reads the screens of the lesson file into a table of its own first, so that
// a lesson that cannot be read leaves the vocabulary loaded before untouched.
bool readLesson(TibrenState& state) {
  platform::RecordFile file;
  state.ioStatus = common::openDataFile(file, state.session.settings.lessonFile.str(),
                                        common::LESSON_SCREEN_SIZE, platform::Needs::readingOnly);
  if (state.ioStatus == platform::IO_FILE_NOT_FOUND) {
    common::showMessage(state.session, "   Lesson file not found");
    return false;
  }
  if (state.ioStatus != platform::IO_OK) {
    common::showMessage(state.session, "    Disk problems!");
    return false;
  }
  // A lesson must hold a screen after its header record; with none, the test
  // and study mode would have nothing to show.
  if (file.count() < 2) {
    file.close();
    common::showMessage(state.session, "   No screens in this lesson");
    return false;
  }

  std::array<uint8_t, common::LESSON_SCREEN_SIZE> bytes{};
  // The header record is set aside unread.
  if (file.readNext(bytes.data()) != platform::IO_OK) {
    file.close();
    common::showMessage(state.session, "    Disk problems!");
    return false;
  }
  std::vector<common::LessonScreen> screens;
  while (!file.atEnd() && static_cast<int>(screens.size()) < MAX_SCREENS) {
    if (file.readNext(bytes.data()) != platform::IO_OK) {
      file.close();
      common::showMessage(state.session, "    Disk problems!");
      return false;
    }
    screens.push_back(common::decodeLessonScreen(bytes.data()));
  }
  // Only 69 screens fit beside END_MARK in studyList; the rest are left out.
  const bool cut = !file.atEnd();
  file.close();

  resetCharacterTable(state);
  for (size_t n = 0; n < screens.size(); ++n) state.lessonTable[n + 1] = screens[n];
  state.screenCount = static_cast<uint8_t>(screens.size());
  if (cut)
    common::showMessage(state.session, "Lesson cut to first 69 screens");
  return true;
}

void collectNeededCharacters(TibrenState& state) {
  auto& needed = state.neededCharacters;
  needed.fill(0);
  needed[1] = state.lessonTable[1].characterNumber[0][0];
  needed[2] = END_MARK;
  for (int k = 1; k <= state.screenCount; ++k) {
    for (int c = 1; c <= 4; ++c) {
      for (int s = 1; s <= 4; ++s) {
        const int16_t d = state.lessonTable[k].characterNumber[c - 1][s - 1];
        if (d == 0)
          continue;
        bool found = false;
        int e = 0;
        noteNeededCharacter(state, d, found, e);
        if (!found) {
          needed[e] = d;
          needed[e + 1] = END_MARK;
        }
      }
    }
  }

  int e = 1;
  while (needed[e] != END_MARK) ++e;
  for (int pass = 1; pass <= e; ++pass) {
    for (int j = 1; j <= e - 1; ++j) {
      if (needed[j] > needed[j + 1]) {
        const int16_t held = needed[j];
        needed[j] = needed[j + 1];
        needed[j + 1] = held;
      }
    }
  }
}

// One pass over the ascending character file beside the ascending list of
// needed numbers. A needed number that the file lacks is passed over, so that
// the numbers after it are still found.
bool readCharacters(TibrenState& state) {
  platform::RecordFile file;
  state.ioStatus =
      common::openDataFile(file, state.session.settings.characterFile.str(),
                           common::CHARACTER_RECORD_SIZE, platform::Needs::readingOnly);
  if (state.ioStatus == platform::IO_FILE_NOT_FOUND) {
    common::showMessage(state.session, "     Character file not found");
    return false;
  }
  if (state.ioStatus != platform::IO_OK) {
    common::showMessage(state.session, "Disk problems!");
    return false;
  }

  const auto& needed = state.neededCharacters;
  std::array<uint8_t, common::CHARACTER_RECORD_SIZE> bytes{};
  int i = 1;
  while (needed[i] != END_MARK && !file.atEnd()) {
    if (file.readNext(bytes.data()) != platform::IO_OK) {
      file.close();
      // Half a table would look like a whole one; keep none of it.
      resetCharacterTable(state);
      common::showMessage(state.session, "Disk problems!");
      return false;
    }
    const common::CharacterRecord record = common::decodeCharacter(bytes.data());
    while (needed[i] != END_MARK && record.dictionaryNumber > needed[i]) ++i;
    if (needed[i] != END_MARK && record.dictionaryNumber == needed[i]) {
      state.characterTable[i] = record;
      ++i;
    }
  }
  file.close();
  return true;
}

}  // namespace

void loadVocabulary(TibrenState& state, bool& loaded) {
  platform::clearDevice();
  common::drawCornerFrame();
  platform::outTextXY(30, 60, "Loading Characters and Lessons");
  platform::outTextXY(30, 90, "       Please be patient");

  loaded = false;
  if (readLesson(state)) {
    collectNeededCharacters(state);
    loaded = readCharacters(state);
    loadCharacterNames(state);
    loadStudyComponents(state);
  }

  for (int j = 1; j <= LESSON_SLOTS; ++j) state.studyList[j] = static_cast<int16_t>(j);
  state.studyList[state.screenCount + 1] = END_MARK;
}

void resetCharacterTable(TibrenState& state) {
  for (int i = 1; i <= CHARACTER_SLOTS; ++i) state.characterTable[i] = common::newCharacter();
}

void noteNeededCharacter(TibrenState& state, int16_t number, bool& found, int& endPosition) {
  const auto& needed = state.neededCharacters;
  int i = 0;
  do {
    ++i;
    if (needed[i] == number)
      found = true;
  } while (needed[i] != END_MARK && i < CHARACTER_SLOTS);
  if (i >= CHARACTER_SLOTS) {
    common::showMessage(state.session, "   To Many Characters in this Set");
    platform::delay_ms(TOO_MANY_PAUSE_MS);
    platform::endProgram(1);
  }
  endPosition = i;
}

void studyWholeLesson(TibrenState& state) {
  for (int j = 1; j <= state.screenCount; ++j) state.studyList[j] = static_cast<int16_t>(j);
  state.studyList[state.screenCount + 1] = END_MARK;
}

}  // namespace trainer
