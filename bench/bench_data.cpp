/*
 * Builds the benchmark files in memory as byte vectors and moves such vectors to and from disk.
 * Records are filled field by field, passed through the common encoders and joined behind a header
 * record. The lesson takes its character numbers from lessonNumbers, so a character file built
 * with the same highest and no gap holds each number the lesson asks for. The builders use no
 * random values or clock, so equal arguments give equal fields.
 */
#include "bench/bench_data.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace bench {

namespace {

// Fills with spaces on the right, but also cuts text longer than width: "C12" at width 8 gains
// five spaces.
std::string padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

void append(std::vector<uint8_t>& bytes, const uint8_t* record, size_t size) {
  bytes.insert(bytes.end(), record, record + size);
}

}  // namespace

common::CharacterRecord benchCharacter(int number) {
  common::CharacterRecord record = common::newCharacter();
  record.dictionaryNumber = static_cast<int16_t>(number);
  record.pinyin.assign(padded("C" + std::to_string(number), 8));
  // Cycles through 1..4: number 3 gives 4 and number 4 gives 1 again.
  record.toneNumber = static_cast<uint8_t>(1 + number % 4);
  record.tonePlace = 1;
  for (int j = 1; j <= 10; ++j) {
    // Each stroke sits 4 further along than the last: x is 4 for the first and 40 for the tenth.
    const auto x = static_cast<uint8_t>(4 * j);
    record.lines[j - 1] = common::StrokeLine{0, x, 5, static_cast<uint8_t>(x + 1), 45};
  }
  return record;
}

std::vector<uint8_t> characterFileBytes(int highest, int gap) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(highest + 1) * common::CHARACTER_RECORD_SIZE);
  const auto header = common::encodeCharacter(common::headerCharacterRecord());
  append(bytes, header.data(), header.size());
  for (int number = 1; number <= highest; ++number) {
    // Later records move up one place: with gap 5000, character 5001 lands at record index 5000,
    // counting the header as 0.
    if (number == gap)
      continue;
    const auto record = common::encodeCharacter(benchCharacter(number));
    append(bytes, record.data(), record.size());
  }
  return bytes;
}

std::vector<int16_t> lessonNumbers(int highest) {
  if (highest < LESSON_CHARACTERS)
    throw std::invalid_argument("too few characters for the bench lesson");
  std::vector<int16_t> numbers;
  for (int i = 0; i < LESSON_CHARACTERS; ++i) {
    // Evenly from 1 to highest; the steps are at least 1, so all are distinct.
    const long spread = 1 + static_cast<long>(i) * (highest - 1) / (LESSON_CHARACTERS - 1);
    // With highest 9998, i = 1 gives 1 + 9997 / 188 = 54, and i = 188 gives exactly 9998.
    numbers.push_back(static_cast<int16_t>(spread));
  }
  return numbers;
}

std::vector<uint8_t> lessonFileBytes(int highest) {
  const std::vector<int16_t> numbers = lessonNumbers(highest);
  std::vector<uint8_t> bytes;
  const auto header = common::encodeLessonScreen(common::headerLessonScreen());
  append(bytes, header.data(), header.size());
  const int slots = LESSON_SCREENS * 16;
  int slot = 0;
  for (int k = 1; k <= LESSON_SCREENS; ++k) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(k);
    for (int c = 1; c <= 4; ++c) {
      const std::string tag = std::to_string(k) + "-" + std::to_string(c);
      screen.meaning[c - 1].assign(padded("MEANING " + tag, 25));
      screen.sound[c - 1].assign(padded("SOUND" + tag, 15));
      for (int s = 1; s <= 4; ++s, ++slot) {
        // Indexes 0..187 repeat, so slot 188 starts again at 0. Slot 1103, the last, would fall on
        // 163 by the remainder and is set to 188 instead, which brings in the highest number.
        const int index =
            slot == slots - 1 ? LESSON_CHARACTERS - 1 : slot % (LESSON_CHARACTERS - 1);
        screen.characterNumber[c - 1][s - 1] = numbers[static_cast<size_t>(index)];
        screen.toneNumber[c - 1][s - 1] = static_cast<uint8_t>(1 + (k + c + s) % 4);
        screen.tonePlace[c - 1][s - 1] = static_cast<uint8_t>(s);
      }
    }
    const auto record = common::encodeLessonScreen(screen);
    append(bytes, record.data(), record.size());
  }
  return bytes;
}

common::SettingsRecord benchSettings(char givenKind, char selectKind, int16_t strokeDelay) {
  // Fields not set below keep the defaults for this program.
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  settings.characterFile.assign(padded(CHARACTER_FILE, 15));
  settings.lessonFile.assign(padded(LESSON_FILE, 15));
  settings.givenKind = givenKind;
  settings.selectKind = selectKind;
  settings.soundOn = 1;
  settings.strokeDelay = strokeDelay;
  return settings;
}

std::vector<uint8_t> settingsFileBytes(const common::SettingsRecord& settings) {
  const auto record = common::encodeSettings(settings);
  return std::vector<uint8_t>(record.begin(), record.end());
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path);
}

std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path);
  // Stream buffer iterators copy bytes unformatted, so whitespace values are kept; an empty file
  // gives an empty vector.
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace bench
