// Lesson files: 235-byte screens, header record first, and lesson file names.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/record_layout.h"
#include "common/short_string.h"

namespace common {

constexpr int LESSON_SCREEN_SIZE = lesson_layout::SIZE;

// Choice c (1..4) and slot s (1..4) are at index [c - 1][s - 1].
struct LessonScreen {
  int16_t screenNumber = 0;
  std::array<ShortString<lesson_layout::MEANING_LETTERS>, lesson_layout::CHOICES> meaning;
  std::array<ShortString<lesson_layout::SOUND_LETTERS>, lesson_layout::CHOICES> sound;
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

}  // namespace common
