// ZUZO.SHU as any bytes at all: each program's start-up reads it with
// loadSettings, then the dialogs draw their menus from the values read. The
// record must decode, encode and decode to the same values, agree field by
// field with a second reading of its bytes from the layout table, and a dialog that
// writes the record back unchanged must write exactly those bytes.
#include <memory>

#include "char_editor/fendu.h"
#include "common/display_defaults.h"
#include "common/screen.h"
#include "common/settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/layout_reading.h"
#include "lesson_editor/meldor.h"
#include "lesson_editor/screen_display.h"
#include "trainer/quiz_defaults.h"
#include "trainer/tibren.h"
#include "trainer/vocabulary_set.h"

namespace {

using fuzzsupport::withKeys;

void checkRoundTrip(const uint8_t* data, size_t size) {
  if (size < static_cast<size_t>(common::SETTINGS_RECORD_SIZE))
    return;
  const common::SettingsRecord once = common::decodeSettings(data);
  fuzzsupport::checkAgainstLayout(data, once);
  const auto encoded = common::encodeSettings(once);
  const common::SettingsRecord twice = common::decodeSettings(encoded.data());
  FUZZ_CHECK(once == twice);
  FUZZ_CHECK(common::encodeSettings(twice) == encoded);
}

// Start-up of a program over the input; false when the start-up ended it.
bool startWith(platform::HeadlessMachine& machine, common::Session& session,
               common::ProgramId program, const uint8_t* data, size_t size) {
  fuzzsupport::clearScratchFolder();
  fuzzsupport::putFile(common::SETTINGS_FILE_NAME, data, size);
  return withKeys(machine, "", [&] { common::startUp(session, program); });
}

void trainerDialogs(const uint8_t* data, size_t size) {
  platform::HeadlessMachine machine(fuzzsupport::unobserved());
  auto state = std::make_unique<trainer::TibrenState>();
  if (!startWith(machine, state->session, common::ProgramId::tibren, data, size))
    return;
  const common::SettingsRecord read = state->session.settings;
  common::DialogState done = common::DialogState::open;
  withKeys(machine, "Q", [&] { trainer::testDefaultsDialog(*state, done); });
  // Q rewrote the settings as they were read.
  if (done == common::DialogState::done) {
    const auto expected = common::encodeSettings(read);
    const auto written = fuzzsupport::fileBytes(common::SETTINGS_FILE_NAME);
    FUZZ_CHECK(written.size() == expected.size());
    FUZZ_CHECK(std::equal(written.begin(), written.end(), expected.begin()));
  }
  done = common::DialogState::open;
  withKeys(machine, "Q", [&] { common::changeDisplayDefaults(state->session, done); });
  done = common::DialogState::open;
  withKeys(machine, "N", [&] { trainer::vocabularySetDialog(*state, done); });
  withKeys(machine, "Q", [&] { trainer::mainMenu(*state, state->command); });
}

void editorDialogs(const uint8_t* data, size_t size) {
  {
    platform::HeadlessMachine machine(fuzzsupport::unobserved());
    lesson_editor::MeldorState state;
    if (startWith(machine, state.session, common::ProgramId::meldor, data, size)) {
      common::DialogState done = common::DialogState::open;
      // C shows the file of characters, N the lesson file; both then rewrite.
      withKeys(machine, "Q", [&] { common::changeDisplayDefaults(state.session, done); });
      withKeys(machine, "", [&] { lesson_editor::showCurrentScreen(state); });
      withKeys(machine, "", [&] { lesson_editor::loadDisplayCharacters(state); });
    }
  }
  {
    platform::HeadlessMachine machine(fuzzsupport::unobserved());
    char_editor::FenduState state;
    if (startWith(machine, state.session, common::ProgramId::fendu, data, size)) {
      common::DialogState done = common::DialogState::open;
      withKeys(machine, "Q", [&] { common::changeDisplayDefaults(state.session, done); });
      withKeys(machine, "", [&] { char_editor::mainMenu(state); });
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InScratchFolder folder;
  checkRoundTrip(data, size);
  trainerDialogs(data, size);
  editorDialogs(data, size);
  return 0;
}
