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
#include "platform/headless.h"
#include "platform/program_end.h"
#include "tests/support/temp_dir.h"

namespace meldortest {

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
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const common::LessonScreen& screen) {
    const auto record = common::encodeLessonScreen(screen);
    bytes.insert(bytes.end(), record.begin(), record.end());
  };
  add(common::headerLessonScreen());
  for (const auto& screen : screens) add(screen);
  testsupport::writeFileBytes(name, bytes);
}

inline std::vector<common::LessonScreen> readLesson(const std::string& name = LESSON) {
  const std::vector<uint8_t> bytes = testsupport::readFileBytes(name);
  std::vector<common::LessonScreen> screens;
  for (size_t at = 0; at + common::LESSON_SCREEN_SIZE <= bytes.size();
       at += common::LESSON_SCREEN_SIZE) {
    screens.push_back(common::decodeLessonScreen(&bytes[at]));
  }
  return screens;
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
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const common::CharacterRecord& record) {
    const auto encoded = common::encodeCharacter(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  };
  add(common::headerCharacterRecord());
  for (const auto& record : records) add(record);
  testsupport::writeFileBytes(name, bytes);
}

// ZUZO.SHU with MELDOR's defaults, silent and without stroke pauses, so that the
// traces stay short; `change` adjusts the record before it is written.
template <typename Change>
void writeSettings(Change change) {
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::meldor);
  settings.soundOn = 0;
  settings.strokeDelay = 0;
  change(settings);
  const auto bytes = common::encodeSettings(settings);
  testsupport::writeFileBytes(common::SETTINGS_FILE_NAME,
                              std::vector<uint8_t>(bytes.begin(), bytes.end()));
}
inline void writeSettings() {
  writeSettings([](common::SettingsRecord&) {});
}

// Reading a trace.
struct Trace {
  std::vector<platform::TraceEvent> events;

  bool hasText(int x, int y, const std::string& s) const { return countText(x, y, s) > 0; }
  bool hasText(const std::string& s) const {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.ev == platform::TraceKind::text && e.s == s;
    });
  }
  int countText(int x, int y, const std::string& s) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
      return e.ev == platform::TraceKind::text && e.x == x && e.y == y && e.s == s;
    }));
  }
  // Index of the first event at or after `from` that satisfies pred, or -1.
  template <typename Pred>
  int find(int from, Pred pred) const {
    for (int i = std::max(from, 0); i < static_cast<int>(events.size()); ++i)
      if (pred(events[i]))
        return i;
    return -1;
  }
  int findText(const std::string& s, int from = 0) const {
    return find(from, [&](const auto& e) { return e.ev == platform::TraceKind::text && e.s == s; });
  }
  bool hasLine(int x1, int y1, int x2, int y2) const {
    return std::any_of(events.begin(), events.end(), [&](const auto& e) {
      return e.ev == platform::TraceKind::line && e.x1 == x1 && e.y1 == y1 && e.x2 == x2 &&
             e.y2 == y2;
    });
  }
};

// MELDOR run whole, from its start, with a key script.
struct MeldorRun {
  testsupport::TempDir dir;
  std::unique_ptr<platform::HeadlessMachine> machine;
  int exitCode = -1;
  Trace trace;

  MeldorRun() { writeSettings(); }

  int run(const std::string& keys) {
    platform::HeadlessOptions options;
    options.keys = keys;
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

  MeldorParts() {
    writeSettings();
    machine = std::make_unique<platform::HeadlessMachine>();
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
