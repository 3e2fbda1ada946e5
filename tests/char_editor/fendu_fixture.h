// Helpers for FENDU's tests: whole runs of the program in a fresh folder, a
// session for calling its steps directly, and character files made to order.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "char_editor/fendu.h"
#include "common/character_file.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/graphics.h"
#include "platform/headless.h"
#include "platform/program_end.h"
#include "tests/support/temp_dir.h"

namespace fendutest {

using platform::TraceEvent;

inline common::SettingsRecord fenduSettings(char characterForm = 'S') {
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::fendu);
  settings.characterForm = characterForm;
  return settings;
}

inline void writeSettingsFile(const common::SettingsRecord& settings) {
  const auto bytes = common::encodeSettings(settings);
  testsupport::writeFileBytes(common::SETTINGS_FILE_NAME,
                              std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

inline common::CharacterRecord character(int number, const std::string& pinyin = "") {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  std::string padded = pinyin;
  padded.resize(8, ' ');
  record.pinyin.assign(padded);
  return record;
}

// A character file: the header record, then these records as given.
inline void writeCharacterFile(const std::string& name,
                               const std::vector<common::CharacterRecord>& records) {
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const common::CharacterRecord& record) {
    const auto encoded = common::encodeCharacter(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  };
  add(common::headerCharacterRecord());
  for (const auto& record : records) add(record);
  testsupport::writeFileBytes(name, bytes);
}

inline std::vector<common::CharacterRecord> readCharacterFile(const std::string& name) {
  const std::vector<uint8_t> bytes = testsupport::readFileBytes(name);
  std::vector<common::CharacterRecord> records;
  for (size_t at = 0; at + common::CHARACTER_RECORD_SIZE <= bytes.size();
       at += common::CHARACTER_RECORD_SIZE) {
    records.push_back(common::decodeCharacter(bytes.data() + at));
  }
  return records;
}

inline std::vector<int> numbersIn(const std::string& name) {
  std::vector<int> numbers;
  for (const auto& record : readCharacterFile(name)) numbers.push_back(record.dictionaryNumber);
  return numbers;
}

// What a run or a call left in the trace.
struct Trace {
  std::vector<TraceEvent> events;

  bool hasText(int x, int y, const std::string& s) const { return findText(x, y, s) >= 0; }
  // Index of the first text event with these values at or after `from`, or -1.
  int findText(int x, int y, const std::string& s, int from = 0) const {
    for (int i = from; i < static_cast<int>(events.size()); ++i) {
      const TraceEvent& e = events[i];
      if (e.ev == platform::TraceKind::text && e.x == x && e.y == y && e.s == s)
        return i;
    }
    return -1;
  }
  int countText(const std::string& s) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const TraceEvent& e) {
      return e.ev == platform::TraceKind::text && e.s == s;
    }));
  }
  // The text events of one row, in order of drawing.
  std::vector<std::string> textsAt(int x, int y) const {
    std::vector<std::string> found;
    for (const TraceEvent& e : events)
      if (e.ev == platform::TraceKind::text && e.x == x && e.y == y)
        found.push_back(e.s);
    return found;
  }
  // Events from index `from` on, of these kinds only.
  std::vector<TraceEvent> only(const std::vector<platform::TraceKind>& kinds, int from = 0) const {
    std::vector<TraceEvent> found;
    for (int i = from; i < static_cast<int>(events.size()); ++i)
      if (std::find(kinds.begin(), kinds.end(), events[i].ev) != kinds.end())
        found.push_back(events[i]);
    return found;
  }
  int lastIndexOf(platform::TraceKind kind) const {
    for (int i = static_cast<int>(events.size()) - 1; i >= 0; --i)
      if (events[i].ev == kind)
        return i;
    return -1;
  }
};

// A whole run of FENDU in a fresh folder that holds a settings file.
class FenduRunTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  Trace trace;
  int exitCode = -1;

  void SetUp() override { writeSettingsFile(fenduSettings()); }

  // The keys after the title screen's key; the run should end with Q.
  int run(const std::string& keys) {
    platform::HeadlessOptions options;
    options.keys = " " + keys;
    platform::HeadlessMachine machine(options);
    exitCode = machine.run(fenduMain);
    trace.events = machine.events();
    return exitCode;
  }
};

// FENDU as start-up leaves it, for calling one step directly.
struct FenduSession {
  platform::HeadlessMachine machine;
  char_editor::FenduState fendu;

  explicit FenduSession(char characterForm = 'S') {
    common::openGraphicsScreen();
    fendu.session.program = common::ProgramId::fendu;
    fendu.session.settings = fenduSettings(characterForm);
    common::applyDisplaySettings(fendu.session.settings);
    platform::setViewport(0, 0, 319, 199, true);
    platform::getImage(1, 1, 8, 10, fendu.session.blankCell);
    machine.clearEvents();
  }

  // Runs a step with these keys; true when it returned by itself with every key
  // used (false when it asked for more keys than the script had).
  bool call(const std::string& keys, const std::function<void()>& step) {
    machine.addKeys(keys);
    try {
      step();
    } catch (const platform::ProgramEnd&) {
      return false;
    }
    return machine.keysLeft() == 0;
  }

  Trace trace() const { return Trace{machine.events()}; }
};

}  // namespace fendutest
