// Running TIBREN, or parts of it, on a headless machine in a fresh directory,
// with small lesson and character files built through the record codecs.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace.h"
#include "trainer/tibren.h"
#include "trainer/vocabulary.h"

namespace trainertest {

using Numbers = std::array<int16_t, 4>;

inline std::string padded(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// A screen whose choice c has the meaning "S<number> C<c>", the sound
// "SOUND<number>-<c>" and the given characters.
inline common::LessonScreen lessonScreen(int number,
                                         const std::array<Numbers, 4>& characters = {}) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  screen.screenNumber = static_cast<int16_t>(number);
  for (int c = 1; c <= 4; ++c) {
    screen.meaning[c - 1].assign(
        padded("S" + std::to_string(number) + " C" + std::to_string(c), 25));
    screen.sound[c - 1].assign(
        padded("SOUND" + std::to_string(number) + "-" + std::to_string(c), 15));
    screen.characterNumber[c - 1] = characters[c - 1];
  }
  return screen;
}

// Screens 1..count, choice 1 of screen k using the character 10 k.
inline std::vector<common::LessonScreen> numberedScreens(int count) {
  std::vector<common::LessonScreen> screens;
  for (int k = 1; k <= count; ++k)
    screens.push_back(lessonScreen(k, {Numbers{static_cast<int16_t>(10 * k), 0, 0, 0}}));
  return screens;
}

inline void writeLesson(const std::string& name, const std::vector<common::LessonScreen>& screens,
                        bool withHeader = true) {
  testsupport::writeLessonFile(name, screens, withHeader);
}

// A character of one line from (x1,5) to (x1,40), its number in its pinyin.
inline common::CharacterRecord character(int number, uint8_t x1 = 20) {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  record.pinyin.assign(padded("C" + std::to_string(number), 8));
  record.lines[0] = common::StrokeLine{0, x1, 5, x1, 40};
  return record;
}

// The header record, then characters with these numbers, as given.
inline void writeCharacters(const std::string& name, const std::vector<int>& numbers,
                            bool withHeader = true) {
  std::vector<common::CharacterRecord> records;
  for (int number : numbers) records.push_back(character(number));
  testsupport::writeCharacterFile(name, records, withHeader);
}

inline void writeSettings(const common::SettingsRecord& settings) {
  testsupport::writeSettingsFile(settings);
}

inline common::SettingsRecord readSettings() {
  return testsupport::readSettingsFile();
}

using testsupport::drew;
using testsupport::drewAt;

inline std::vector<platform::TraceEvent> eventsOf(const platform::HeadlessMachine& machine,
                                                  platform::TraceKind kind) {
  return testsupport::traceOf(machine).eventsOf(kind);
}

inline std::vector<std::string> textsOf(const platform::HeadlessMachine& machine) {
  return testsupport::traceOf(machine).texts();
}

// The messages shown through showMessage or showWrongAnswer: the texts at
// (20,100) while the screen is saved away.
inline std::vector<std::string> messagesOf(const platform::HeadlessMachine& machine) {
  std::vector<std::string> found;
  bool screenSaved = false;
  for (const auto& event : machine.events()) {
    if (event.ev == platform::TraceKind::get && event.x1 == 0 && event.y1 == 0 && event.x2 == 319 &&
        event.y2 == 199)
      screenSaved = true;
    if (event.ev == platform::TraceKind::put && event.op == "copy" && event.x == 0 && event.y == 0)
      screenSaved = false;
    if (screenSaved && event.ev == platform::TraceKind::text && event.x == 20 && event.y == 100)
      found.push_back(event.s);
  }
  return found;
}

// A headless machine and TIBREN's state as start-up leaves it (graphics open,
// settings applied, the two images), in a fresh current directory, with the
// default settings and the sound off so that messages make no tones.
struct TrainerFixture {
  testsupport::TempDir dir;
  std::unique_ptr<platform::HeadlessMachine> machine;
  std::unique_ptr<trainer::TibrenState> state;

  explicit TrainerFixture(const platform::HeadlessOptions& options = {}) {
    machine = std::make_unique<platform::HeadlessMachine>(options);
    state = std::make_unique<trainer::TibrenState>();
    common::openGraphicsScreen();
    state->session.program = common::ProgramId::tibren;
    state->session.settings = common::defaultSettings(common::ProgramId::tibren);
    state->session.settings.soundOn = 0;
    state->session.settings.strokeDelay = 0;
    common::applyDisplaySettings(state->session.settings);
    platform::setViewport(0, 0, 319, 199, true);
    platform::getImage(1, 1, 8, 10, state->session.blankCell);
    machine->clearEvents();
  }

  common::SettingsRecord& settings() { return state->session.settings; }

  void useFiles(const std::string& lessonFile, const std::string& characterFile = "SHORT.FRM") {
    settings().lessonFile.assign(padded(lessonFile, 15));
    settings().characterFile.assign(padded(characterFile, 15));
  }

  // loadVocabulary; -1 when it ended the program, otherwise 1 or 0 for its result.
  int load(int* exitCode = nullptr) {
    bool loaded = false;
    try {
      trainer::loadVocabulary(*state, loaded);
    } catch (const platform::ProgramEnd& end) {
      if (exitCode)
        *exitCode = end.code;
      return -1;
    }
    return loaded ? 1 : 0;
  }

  // Runs a step that reads keys; returns the exit code when the program ended
  // inside it (99: the keys ran out), otherwise -1.
  template <typename Step>
  int run(const std::string& keys, Step step) {
    machine->addKeys(keys);
    try {
      step();
    } catch (const platform::ProgramEnd& end) {
      return end.code;
    }
    return -1;
  }

  testing::AssertionResult allPixels(int x1, int y1, int x2, int y2, uint8_t value) const {
    return testsupport::allPixels(*machine, x1, y1, x2, y2, value);
  }

  std::vector<int16_t> studyList() const {
    std::vector<int16_t> list;
    for (int j = 1; j <= trainer::LESSON_SLOTS; ++j) {
      list.push_back(state->studyList[j]);
      if (state->studyList[j] == trainer::END_MARK)
        break;
    }
    return list;
  }

  std::vector<int16_t> neededCharacters() const {
    std::vector<int16_t> list;
    for (int i = 1; i <= trainer::CHARACTER_SLOTS; ++i) {
      list.push_back(state->neededCharacters[i]);
      if (state->neededCharacters[i] == trainer::END_MARK)
        break;
    }
    return list;
  }
};

// 1, 2, ..., n, END_MARK.
inline std::vector<int16_t> wholeLesson(int n) {
  std::vector<int16_t> list;
  for (int j = 1; j <= n; ++j) list.push_back(static_cast<int16_t>(j));
  list.push_back(trainer::END_MARK);
  return list;
}

// While it lives, the current folder cannot be written: ZUZO.SHU cannot be
// created. Root may write anywhere, so root acts as an ordinary user meanwhile.
class WriteProtectedFolder {
 public:
  WriteProtectedFolder() {
    ::chmod(".", 0555);
    if (::geteuid() == 0) {
      if (::setegid(65534) != 0 || ::seteuid(65534) != 0)
        std::abort();
      dropped_ = true;
    }
  }
  ~WriteProtectedFolder() {
    if (dropped_ && (::seteuid(0) != 0 || ::setegid(0) != 0))
      std::abort();
    ::chmod(".", 0755);
  }
  WriteProtectedFolder(const WriteProtectedFolder&) = delete;
  WriteProtectedFolder& operator=(const WriteProtectedFolder&) = delete;

 private:
  bool dropped_ = false;
};

}  // namespace trainertest
