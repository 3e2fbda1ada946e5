/*
 * Converts lesson screens to and from fixed-size records and supplies blank and header screens.
 * Encoding and decoding walk the same field table beside the same tuple of members, so the two
 * directions share one layout.
 */
#include "common/lesson_file.h"

#include <string>

#include "common/record_bytes.h"
#include "common/record_fields.h"

namespace common {

using namespace lesson_layout;

namespace {

// The members in the order of LESSON_FIELDS: the choices' and the slots' as
// their arrays.
template <typename Screen>
auto members(Screen& s) {
  // std::tie holds references, so decoding writes straight into the screen, while a const screen
  // gives read-only ones for encoding.
  return std::tie(s.screenNumber, s.meaning, s.sound, s.toneNumber, s.tonePlace, s.characterNumber,
                  s.statusFlag);
}
// This catches a differing count only; members in the wrong order can still pass.
static_assert(std::tuple_size_v<decltype(members(std::declval<LessonScreen&>()))> ==
              std::size(LESSON_FIELDS));

}  // namespace

std::array<uint8_t, LESSON_SCREEN_SIZE> encodeLessonScreen(const LessonScreen& screen) {
  // Starting from zeros gives bytes that no field writes a fixed value.
  std::array<uint8_t, LESSON_SCREEN_SIZE> bytes{};
  forEachField(LESSON_FIELDS, members(screen), [&](const FieldSpec& field, const auto& member) {
    putMember(bytes.data(), field, member);
  });
  return bytes;
}

LessonScreen decodeLessonScreen(const uint8_t* bytes) {
  LessonScreen screen;
  forEachField(LESSON_FIELDS, members(screen),
               [&](const FieldSpec& field, auto& member) { getMember(bytes, field, member); });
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
  // Clearing leaves screenNumber 0, the number that marks a header record.
  clearLessonScreen(screen);
  screen.meaning[0].assign("This lesson file is   ");
  screen.meaning[1].assign("TIBREN compatible     ");
  screen.meaning[2].assign(std::string(22, ' '));
  return screen;
}

std::string lessonFileExtension(char method) {
  // Capitals only, and no dot in the result: 'P' gives "PIN", but 'p' gives "".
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
