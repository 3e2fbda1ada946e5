// Lesson files: 235-byte screens, header record first, and lesson file names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/short_string.h"

namespace common {

struct Session;

constexpr int LESSON_SCREEN_SIZE = 235;

// Choice c (1..4) and slot s (1..4) are at index [c - 1][s - 1].
struct LessonScreen {
  int16_t screenNumber = 0;
  std::array<ShortString<25>, 4> meaning;
  std::array<ShortString<15>, 4> sound;
  std::array<std::array<uint8_t, 4>, 4> toneNumber{};
  std::array<std::array<uint8_t, 4>, 4> tonePlace{};
  std::array<std::array<int16_t, 4>, 4> characterNumber{};
  char statusFlag = ' ';
  bool operator==(const LessonScreen&) const = default;
};

std::array<uint8_t, LESSON_SCREEN_SIZE> encodeLessonScreen(const LessonScreen& screen);
LessonScreen decodeLessonScreen(const uint8_t* bytes);

void clearLessonScreen(LessonScreen& screen);
// Record 0 of every lesson file.
LessonScreen headerLessonScreen();

// The extension for the ninth character of a lesson file name: P PIN, W WAD,
// Y YAL, C CAT; empty for any other letter.
std::string lessonFileExtension(char method);

// Where a lesson file name is typed: eight cells from (120, 180), the dot,
// and the romanization method in the ninth cell.
constexpr int LESSON_NAME_X = 120;
constexpr int LESSON_NAME_Y = 180;
constexpr int LESSON_NAME_LENGTH = 8;
constexpr int LESSON_NAME_DOT_X = 184;
constexpr int LESSON_NAME_METHOD_X = 192;

// The ninth key of a lesson file name, asked under a cursor in its cell: a
// method letter P, W, Y or C (upper-cased), or backspace for a fresh name; any
// other key is answered with the complaint.
char readLessonMethodKey(Session& session, const std::string& complaint);
// Erases the method cell, the dot and the name's cells but the first, which
// the cursor of the fresh name covers.
void eraseLessonName(const Session& session);

// MELDOR's entry of a new lesson file name in the lower part of the screen; on
// success it replaces settings.lessonFile, on backing out it leaves it.
void enterLessonFileName(Session& session);

}  // namespace common
