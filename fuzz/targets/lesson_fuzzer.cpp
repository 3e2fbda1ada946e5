// A lesson file as any bytes at all: TIBREN loads it with the characters it
// needs, goes through it in study mode and asks it in tests with each kind of
// given and selected item, and MELDOR loads and shows each of its screens. The
// character file holds a drawing for every number the lesson names, so that the
// characters are really drawn. Each whole screen must decode, encode and decode
// to the same values, and agree field by field with a second reading of its
// bytes from the layout table.
#include <algorithm>
#include <set>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "fuzz/fuzz_support.h"
#include "fuzz/layout_reading.h"
#include "fuzz/program_drives.h"

namespace {

std::vector<common::LessonScreen> decodeAll(const uint8_t* data, size_t size) {
  std::vector<common::LessonScreen> screens;
  for (const auto& bytes : fuzzsupport::wholeRecords(data, size, common::LESSON_SCREEN_SIZE)) {
    const common::LessonScreen once = common::decodeLessonScreen(bytes.data());
    const auto encoded = common::encodeLessonScreen(once);
    const common::LessonScreen twice = common::decodeLessonScreen(encoded.data());
    fuzzsupport::checkAgainstLayout(bytes.data(), once);
    FUZZ_CHECK(once == twice);
    FUZZ_CHECK(common::encodeLessonScreen(twice) == encoded);
    screens.push_back(once);
  }
  return screens;
}

// A small drawing of its own for each number: a few strokes that depend on it.
common::CharacterRecord drawingFor(int16_t number) {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = number;
  record.pinyin.assign("PIN     ");
  record.toneNumber = static_cast<uint8_t>(1 + static_cast<uint16_t>(number) % 7);
  record.tonePlace = 1;
  const auto u = static_cast<uint16_t>(number);
  for (int j = 0; j < 4; ++j) {
    common::StrokeLine& line = record.lines[j];
    line.strokePart = static_cast<uint8_t>(j % 2);
    line.x1 = static_cast<uint8_t>(1 + (u + 7 * j) % 49);
    line.y1 = static_cast<uint8_t>((u / 3 + 11 * j) % 50);
    line.x2 = static_cast<uint8_t>((u / 5 + 13 * j) % 50);
    line.y2 = static_cast<uint8_t>((u / 7 + 17 * j) % 50);
  }
  return record;
}

void writeCharacters(const std::vector<common::LessonScreen>& screens) {
  std::set<int16_t> numbers;
  for (const auto& screen : screens)
    for (const auto& choice : screen.characterNumber)
      for (int16_t number : choice)
        if (number > 0)
          numbers.insert(number);
  std::vector<uint8_t> bytes;
  auto add = [&bytes](const common::CharacterRecord& record) {
    const auto encoded = common::encodeCharacter(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  };
  add(common::headerCharacterRecord());
  for (int16_t number : numbers) add(drawingFor(number));
  fuzzsupport::putFile("SHORT.FRM", bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::InScratchFolder folder;
  fuzzsupport::clearScratchFolder();
  const std::vector<common::LessonScreen> screens = decodeAll(data, size);
  fuzzsupport::putFile("FOREIA01.PIN", data, size);
  writeCharacters(screens);

  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  settings.strokeDelay = 100;
  settings.lineWidth = size % 2 == 0 ? 'N' : 'W';
  fuzzsupport::writeSettings(settings);

  fuzzsupport::trainerStudyAndTest();
  fuzzsupport::editorShowScreens(screens);
  return 0;
}
