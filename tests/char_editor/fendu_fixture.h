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
#include "char_editor/fendu_options.h"
#include "common/character_file.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace.h"

namespace fendutest {

using platform::TraceEvent;
using testsupport::readCharacterFile;
using testsupport::Trace;
using testsupport::writeCharacterFile;
using testsupport::writeSettingsFile;

inline common::SettingsRecord fenduSettings(char characterForm = 'S') {
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::fendu);
  settings.characterForm = characterForm;
  return settings;
}

inline common::CharacterRecord character(int number, const std::string& pinyin = "") {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  std::string padded = pinyin;
  padded.resize(8, ' ');
  record.pinyin.assign(padded);
  return record;
}

inline std::vector<int> numbersIn(const std::string& name) {
  std::vector<int> numbers;
  for (const auto& record : readCharacterFile(name)) numbers.push_back(record.dictionaryNumber);
  return numbers;
}

// A whole run of FENDU in a fresh folder that holds a settings file.
class FenduRunTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  Trace trace;
  int exitCode = -1;

  void SetUp() override { writeSettingsFile(fenduSettings()); }

  // The keys after the title screen's key; the run should end with Q. With a
  // device's name, as FENDU --device NAME.
  int run(const std::string& keys, const std::string& device = "") {
    platform::HeadlessOptions options;
    options.keys = " " + keys;
    if (!device.empty())
      options.own = char_editor::FenduOptions{false, device};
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
