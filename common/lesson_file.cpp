#include "common/lesson_file.h"

#include <string>

#include "common/record_bytes.h"

namespace common {

namespace {

constexpr int MEANING_OFFSET = 2;
constexpr int MEANING_SIZE = 26;
constexpr int SOUND_OFFSET = 106;
constexpr int SOUND_SIZE = 16;
constexpr int TONE_NUMBER_OFFSET = 170;
constexpr int TONE_PLACE_OFFSET = 186;
constexpr int CHARACTER_NUMBER_OFFSET = 202;
constexpr int STATUS_OFFSET = 234;

}  // namespace

std::array<uint8_t, LESSON_SCREEN_SIZE> encodeLessonScreen(const LessonScreen& screen) {
  std::array<uint8_t, LESSON_SCREEN_SIZE> bytes{};
  putInt16(&bytes[0], screen.screenNumber);
  for (int c = 0; c < 4; ++c) {
    screen.meaning[c].encode(&bytes[MEANING_OFFSET + MEANING_SIZE * c]);
    screen.sound[c].encode(&bytes[SOUND_OFFSET + SOUND_SIZE * c]);
    for (int s = 0; s < 4; ++s) {
      bytes[TONE_NUMBER_OFFSET + 4 * c + s] = screen.toneNumber[c][s];
      bytes[TONE_PLACE_OFFSET + 4 * c + s] = screen.tonePlace[c][s];
      putInt16(&bytes[CHARACTER_NUMBER_OFFSET + 8 * c + 2 * s], screen.characterNumber[c][s]);
    }
  }
  bytes[STATUS_OFFSET] = static_cast<uint8_t>(screen.statusFlag);
  return bytes;
}

LessonScreen decodeLessonScreen(const uint8_t* bytes) {
  LessonScreen screen;
  screen.screenNumber = getInt16(&bytes[0]);
  for (int c = 0; c < 4; ++c) {
    screen.meaning[c].decode(&bytes[MEANING_OFFSET + MEANING_SIZE * c]);
    screen.sound[c].decode(&bytes[SOUND_OFFSET + SOUND_SIZE * c]);
    for (int s = 0; s < 4; ++s) {
      screen.toneNumber[c][s] = bytes[TONE_NUMBER_OFFSET + 4 * c + s];
      screen.tonePlace[c][s] = bytes[TONE_PLACE_OFFSET + 4 * c + s];
      screen.characterNumber[c][s] = getInt16(&bytes[CHARACTER_NUMBER_OFFSET + 8 * c + 2 * s]);
    }
  }
  screen.statusFlag = static_cast<char>(bytes[STATUS_OFFSET]);
  return screen;
}

void clearLessonScreen(LessonScreen& screen) {
  screen.screenNumber = 0;
  for (int c = 0; c < 4; ++c) {
    screen.meaning[c].assign(std::string(25, ' '));
    screen.sound[c].assign(std::string(15, ' '));
    for (int s = 0; s < 4; ++s) {
      screen.toneNumber[c][s] = 5;
      screen.tonePlace[c][s] = 0;
      screen.characterNumber[c][s] = 0;
    }
  }
  screen.statusFlag = ' ';
}

LessonScreen headerLessonScreen() {
  LessonScreen screen;
  clearLessonScreen(screen);
  screen.meaning[0].assign("This lesson file is   ");
  screen.meaning[1].assign("TIBREN compatible     ");
  screen.meaning[2].assign(std::string(22, ' '));
  return screen;
}

std::string lessonFileExtension(char method) {
  switch (method) {
    case 'P':
      return "PIN";
    case 'W':
      return "WAD";
    case 'Y':
      return "YAL";
    case 'C':
      return "CAT";
    default:
      return "";
  }
}

}  // namespace common
