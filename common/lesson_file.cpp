/*
 * Converts a lesson screen between its struct and its 235 bytes on disk, and builds the blank and
 * header screens. The encoder and the decoder go through the same fields at the same lesson_layout
 * offsets, so a change to one needs the matching change in the other, or screens no longer read
 * back as they were written.
 */
#include "common/lesson_file.h"

#include <string>

#include "common/record_bytes.h"

namespace common {

using namespace lesson_layout;

std::array<uint8_t, LESSON_SCREEN_SIZE> encodeLessonScreen(const LessonScreen& screen) {
  std::array<uint8_t, LESSON_SCREEN_SIZE> bytes{};
  putInt16(&bytes[SCREEN_NUMBER], screen.screenNumber);
  for (int c = 0; c < CHOICES; ++c) {
    screen.meaning[c].encode(&bytes[meaningAt(c)]);
    screen.sound[c].encode(&bytes[soundAt(c)]);
    for (int s = 0; s < SLOTS; ++s) {
      bytes[toneNumberAt(c, s)] = screen.toneNumber[c][s];
      bytes[tonePlaceAt(c, s)] = screen.tonePlace[c][s];
      // Two bytes per number: c = 1, s = 2 lands at 202 + 2 * (4 + 2) = 214.
      putInt16(&bytes[characterNumberAt(c, s)], screen.characterNumber[c][s]);
    }
  }
  bytes[STATUS] = static_cast<uint8_t>(screen.statusFlag);
  return bytes;
}

// The length is not checked here: `bytes` must hold a whole record, since the status is read from
// byte 234.
LessonScreen decodeLessonScreen(const uint8_t* bytes) {
  LessonScreen screen;
  screen.screenNumber = getInt16(&bytes[SCREEN_NUMBER]);
  for (int c = 0; c < CHOICES; ++c) {
    screen.meaning[c].decode(&bytes[meaningAt(c)]);
    screen.sound[c].decode(&bytes[soundAt(c)]);
    for (int s = 0; s < SLOTS; ++s) {
      screen.toneNumber[c][s] = bytes[toneNumberAt(c, s)];
      screen.tonePlace[c][s] = bytes[tonePlaceAt(c, s)];
      screen.characterNumber[c][s] = getInt16(&bytes[characterNumberAt(c, s)]);
    }
  }
  screen.statusFlag = static_cast<char>(bytes[STATUS]);
  return screen;
}

void clearLessonScreen(LessonScreen& screen) {
  screen.screenNumber = 0;
  for (int c = 0; c < CHOICES; ++c) {
    screen.meaning[c].assign(std::string(25, ' '));
    screen.sound[c].assign(std::string(15, ' '));
    for (int s = 0; s < SLOTS; ++s) {
      screen.toneNumber[c][s] = 5;
      screen.tonePlace[c][s] = 0;
      screen.characterNumber[c][s] = 0;
    }
  }
  screen.statusFlag = ' ';
}

LessonScreen headerLessonScreen() {
  LessonScreen screen;
  // Cleared first, so that everything not set below has its blank value, screen number 0 included.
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
    // Lower-case letters end up here too. readLessonMethodKey takes the empty string as the sign
    // of a key that is no method.
    default:
      return "";
  }
}

}  // namespace common
