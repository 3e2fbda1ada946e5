// A character file as any bytes at all, as SHORT.FRM and LONG.FRM: TIBREN loads
// the characters that a lesson made of the file's own numbers needs and draws
// them in study mode and in tests, MELDOR shows those screens, FENDU lists the
// file and draws each record in its entry form, and every renderer variant
// draws each record. Each whole record must decode, encode and decode to the
// same values, and agree field by field with a second reading of its bytes
// from the layout table.
#include <algorithm>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/layout_reading.h"
#include "fuzz/program_drives.h"

namespace {

std::vector<common::CharacterRecord> decodeAll(const uint8_t* data, size_t size) {
  std::vector<common::CharacterRecord> records;
  for (const auto& bytes : fuzzsupport::wholeRecords(data, size, common::CHARACTER_RECORD_SIZE)) {
    const common::CharacterRecord once = common::decodeCharacter(bytes.data());
    const auto encoded = common::encodeCharacter(once);
    const common::CharacterRecord twice = common::decodeCharacter(encoded.data());
    fuzzsupport::checkAgainstLayout(bytes.data(), once);
    FUZZ_CHECK(once == twice);
    FUZZ_CHECK(common::encodeCharacter(twice) == encoded);
    records.push_back(once);
  }
  return records;
}

// Screens whose sixteen slots name the numbers of the file in turn: as many
// screens as it takes to name each record once, and one at least.
std::vector<common::LessonScreen> lessonOf(const std::vector<common::CharacterRecord>& records) {
  std::vector<common::LessonScreen> lesson{common::headerLessonScreen()};
  if (records.empty())
    return lesson;
  constexpr size_t SLOTS = 16;
  const size_t screens = (records.size() + SLOTS - 1) / SLOTS;
  size_t next = 0;
  for (size_t k = 1; k <= screens; ++k) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(k);
    for (int c = 0; c < 4; ++c) {
      screen.meaning[c].assign("MEANING " + std::to_string(c + 1));
      for (int s = 0; s < 4; ++s) {
        const common::CharacterRecord& record = records[next++ % records.size()];
        screen.characterNumber[c][s] = record.dictionaryNumber;
        screen.toneNumber[c][s] = record.toneNumber;
        screen.tonePlace[c][s] = record.tonePlace;
      }
    }
    lesson.push_back(screen);
  }
  return lesson;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InScratchFolder folder;
  fuzzsupport::clearScratchFolder();
  const std::vector<common::CharacterRecord> records = decodeAll(data, size);
  fuzzsupport::putFile("SHORT.FRM", data, size);
  fuzzsupport::putFile("LONG.FRM", data, size);
  const std::vector<common::LessonScreen> lesson = lessonOf(records);
  fuzzsupport::writeLesson("FOREIA01.PIN", lesson);

  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  settings.strokeDelay = 100;
  settings.lineWidth = size % 2 == 0 ? 'N' : 'W';
  if (size % 3 == 0)
    settings.characterFile.assign("LONG.FRM     ");
  fuzzsupport::writeSettings(settings);

  fuzzsupport::trainerStudyAndTest();
  fuzzsupport::editorShowScreens(
      std::vector<common::LessonScreen>(lesson.begin() + 1, lesson.end()));
  fuzzsupport::characterEditorListAndForms(records);
  fuzzsupport::rendererVariants(records);
  return 0;
}
