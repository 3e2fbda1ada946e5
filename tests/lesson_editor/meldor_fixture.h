// Running MELDOR, or parts of it, on a headless machine in a fresh directory,
// and reading back what it drew and wrote.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/screen.h"
#include "common/settings.h"
#include "lesson_editor/meldor.h"
#include "lesson_editor/meldor_options.h"
#include "platform/backends/headless/headless.h"
#include "platform/program_end.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace.h"

namespace meldortest {

using testsupport::Trace;

constexpr const char* LESSON = "FOREIA01.PIN";

inline common::LessonScreen clearedScreen(int number = 0) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  screen.screenNumber = static_cast<int16_t>(number);
  return screen;
}

inline std::string padded(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

inline common::LessonScreen screenWithMeaning(int number, const std::string& meaning,
                                              char status = ' ') {
  common::LessonScreen screen = clearedScreen(number);
  screen.meaning[0].assign(padded(meaning, 25));
  screen.statusFlag = status;
  return screen;
}

// A lesson file made by other means: the header, then these screens.
inline void writeLesson(const std::vector<common::LessonScreen>& screens,
                        const std::string& name = LESSON) {
  testsupport::writeLessonFile(name, screens);
}

inline std::vector<common::LessonScreen> readLesson(const std::string& name = LESSON) {
  return testsupport::readLessonFile(name);
}

// A character whose strokes are the given lines, all ending a stroke.
inline common::CharacterRecord character(int number, std::vector<common::StrokeLine> lines) {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  for (size_t j = 0; j < lines.size(); ++j) record.lines[j] = lines[j];
  return record;
}

inline void writeCharacters(const std::vector<common::CharacterRecord>& records,
                            const std::string& name = "SHORT.FRM") {
  testsupport::writeCharacterFile(name, records);
}

// ZUZO.SHU with MELDOR's defaults, silent and without stroke pauses, so that the
// traces stay short; `change` adjusts the record before it is written.
template <typename Change>
void writeSettings(Change change) {
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::meldor);
  settings.soundOn = 0;
  settings.strokeDelay = 0;
  change(settings);
  testsupport::writeSettingsFile(settings);
}
inline void writeSettings() {
  writeSettings([](common::SettingsRecord&) {});
}

// MELDOR run whole, from its start, with a key script.
struct MeldorRun {
  testsupport::TempDir dir;
  std::unique_ptr<platform::HeadlessMachine> machine;
  int exitCode = -1;
  Trace trace;

  MeldorRun() { writeSettings(); }

  // With a device's name, as MELDOR --device NAME.
  int run(const std::string& keys, bool speak = false, const std::string& device = "") {
    platform::HeadlessOptions options;
    options.keys = keys;
    options.speak = speak;
    if (!device.empty())
      options.own = lesson_editor::MeldorOptions{device};
    machine = std::make_unique<platform::HeadlessMachine>(options);
    exitCode = machine->run(meldorMain);
    trace.events = machine->events();
    return exitCode;
  }
};

// MELDOR's state after its start-up, for calling its procedures directly.
struct MeldorParts {
  testsupport::TempDir dir;
  std::unique_ptr<platform::HeadlessMachine> machine;
  lesson_editor::MeldorState state;

  explicit MeldorParts(const platform::HeadlessOptions& options = {}) {
    writeSettings();
    machine = std::make_unique<platform::HeadlessMachine>(options);
    common::startUp(state.session, common::ProgramId::meldor);
    lesson_editor::clearCurrentScreen(state);
    machine->clearEvents();
  }

  // Runs `call` with these keys; false when it asked for more keys than given.
  template <typename Call>
  bool withKeys(const std::string& keys, Call call) {
    machine->addKeys(keys);
    try {
      call();
    } catch (const platform::ProgramEnd&) {
      return false;
    }
    return true;
  }

  Trace trace() const { return Trace{machine->events()}; }
};

}  // namespace meldortest
