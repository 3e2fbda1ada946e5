/*
 * Runs the procedures of the three programs on headless machines, using the files that
 * writeSettings, writeLesson and the caller have put in the scratch folder. Those files must be
 * written before a drive starts, because start-up and loading read them. Each drive calls started
 * first and gives up if that ends the program; rendererVariants needs neither files nor start-up.
 * The program state lives across the steps of a drive while every step gets a new machine, so what
 * one step loads is there for the next.
 */
#include "fuzz/program_drives.h"

#include <memory>

#include "char_editor/entry_form.h"
#include "char_editor/fendu.h"
#include "char_editor/file_listing.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "fuzz/fuzz_support.h"
#include "lesson_editor/meldor.h"
#include "lesson_editor/screen_display.h"
#include "platform/graphics.h"
#include "trainer/quiz.h"
#include "trainer/study.h"
#include "trainer/tibren.h"
#include "trainer/vocabulary.h"

namespace fuzzsupport {

namespace {

// Fixed, so that an input always takes the same path.
platform::HeadlessOptions seeded(const std::string& keys) {
  platform::HeadlessOptions options = unobserved();
  options.seed = 1;
  options.keys = keys;
  return options;
}

// One step of a program on a machine of its own, so that keys a step leaves
// unread never reach the next one. The screen is opened as the start-up leaves
// it, with the settings read at the start.
template <typename Step>
void onOwnMachine(const common::SettingsRecord& settings, const std::string& keys, Step step) {
  platform::HeadlessMachine machine(seeded(keys));
  try {
    common::openGraphicsScreen();
    common::applyDisplaySettings(settings);
    platform::setViewport(0, 0, platform::SCREEN_WIDTH - 1, platform::SCREEN_HEIGHT - 1, true);
    // A program end is a normal way out, for instance when the keys run out. It skips the rest of
    // this step only, and the drive goes on with the next one.
    step();
  } catch (const platform::ProgramEnd&) {
  }
}

// The start-up of a program on a machine of its own; false when it ended the program.
bool started(common::Session& session, common::ProgramId program) {
  platform::HeadlessMachine machine(seeded(""));
  // No keys are queued, so a start-up that stops to wait for one ends the program and gives false.
  return withKeys(machine, "", [&] { common::startUp(session, program); });
}

}  // namespace

void writeSettings(const common::SettingsRecord& settings) {
  const auto bytes = common::encodeSettings(settings);
  putFile(common::SETTINGS_FILE_NAME, std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

void writeLesson(const std::string& name, const std::vector<common::LessonScreen>& screens) {
  // Screens are joined in the given order with nothing added, so a caller that wants a header
  // screen has to put it first.
  std::vector<uint8_t> bytes;
  for (const auto& screen : screens) {
    const auto encoded = common::encodeLessonScreen(screen);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  }
  putFile(name, bytes);
}

void trainerStudyAndTest() {
  auto state = std::make_unique<trainer::TibrenState>();
  if (!started(state->session, common::ProgramId::tibren))
    return;
  // A copy, so that every step opens its display with the settings read at start-up although the
  // loop below changes the kinds in the session.
  const common::SettingsRecord settings = state->session.settings;
  // Stays false when loading ends the program, so the study and test steps never run on a
  // vocabulary that was not loaded.
  bool loaded = false;
  onOwnMachine(settings, "", [&] { trainer::loadVocabulary(*state, loaded); });
  if (!loaded)
    return;
  common::DialogState done = common::DialogState::open;
  onOwnMachine(settings, repeatKeys("N", trainer::LESSON_SLOTS),
               [&] { trainer::studyScreens(*state, done); });
  const char kinds[][2] = {{'C', 'E'}, {'E', 'C'}, {'R', 'C'}};
  for (const auto& kind : kinds) {
    // Each pair is the given kind, then the selected kind. They are set in the session because the
    // test receives the state, not the settings copy.
    state->session.settings.givenKind = kind[0];
    state->session.settings.selectKind = kind[1];
    done = common::DialogState::open;
    // One answer, then Q; a missed screen is then studied.
    onOwnMachine(settings, "1QN", [&] { trainer::runTest(*state, done); });
  }
}

void editorShowScreens(const std::vector<common::LessonScreen>& screens) {
  lesson_editor::MeldorState state;
  if (!started(state.session, common::ProgramId::meldor))
    return;
  lesson_editor::clearCurrentScreen(state);
  for (const auto& screen : screens) {
    // The screen is placed in the state directly, without reading a lesson file. Its characters
    // have to be loaded before it is shown, and both calls share a step so that a program end
    // while loading also skips the drawing.
    state.currentScreen = screen;
    onOwnMachine(state.session.settings, "", [&] {
      lesson_editor::loadDisplayCharacters(state);
      lesson_editor::showCurrentScreen(state);
    });
  }
}

void characterEditorListAndForms(const std::vector<common::CharacterRecord>& records) {
  char_editor::FenduState state;
  if (!started(state.session, common::ProgramId::fendu))
    return;
  const common::SettingsRecord settings = state.session.settings;
  common::DialogState done = common::DialogState::open;
  // To the end and past it, then two records on and back past the start.
  const int pages = static_cast<int>(records.size()) + 1;
  // One key more than there are records: 3 records give four N keys. An empty list still sends
  // one.
  onOwnMachine(settings, repeatKeys("N", pages),
               [&] { char_editor::listCharacterFile(state, done); });
  done = common::DialogState::open;
  onOwnMachine(settings, "NNBBB", [&] { char_editor::listCharacterFile(state, done); });
  for (const auto& record : records) {
    state.currentCharacter = record;
    onOwnMachine(settings, "", [&] { char_editor::drawCharacterForm(state); });
  }
}

void rendererVariants(const std::vector<common::CharacterRecord>& records) {
  if (records.empty())
    return;
  const common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  const int count = static_cast<int>(records.size());
  onOwnMachine(settings, "", [&] {
    for (const bool pauseBefore : {true, false}) {
      // Points into records without owning them, so the vector must stay unchanged while the
      // source is in use.
      const common::CharacterSource source{records.data(), count, pauseBefore, 100};
      // With both pause rules and both thicknesses, the four scales make 2 * 4 * 2 = 16 drawings
      // of each record.
      for (const double scale : {1.0, 1.15, 0.5, 0.45}) {
        for (int thickness : {1, 3}) {
          platform::setLineThickness(thickness);
          for (const auto& record : records)
            common::drawCharacter(source, 150, 40, record.dictionaryNumber, scale);
        }
      }
    }
    for (const auto& record : records) {
      common::drawToneMark(100, 100, record.toneNumber);
      // The place is a raw byte from the file, so x can be anything from 0 to 255 * 8 = 2040; the
      // call above keeps a fixed position and varies only the tone.
      common::drawToneMark(record.tonePlace * 8, 100, record.toneNumber);
      common::drawFormToneMark(record);
      common::drawFormLines(record, 0);
      common::drawListingLines(record, 0);
    }
  });
}

}  // namespace fuzzsupport
