#include "common/lesson_file.h"

#include <string>

#include "common/entry_fields.h"
#include "common/record_bytes.h"
#include "common/screen.h"
#include "common/session.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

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

constexpr int BACKSPACE = 8;

void drawNameInstructions() {
  platform::outTextXY(0, 95, "1..5 First 5 letters of file = first 5");
  platform::outTextXY(0, 105, "      letters of author's name");
  platform::outTextXY(0, 115, "     FOREI = Foreign Languages Press.");
  platform::outTextXY(0, 125, "6    What textbook series A..Z");
  platform::outTextXY(0, 135, "7..8 What lesson number 01..99");
  platform::outTextXY(0, 145, "9    What romanization method; ");
  platform::outTextXY(0, 155, "     P=PIN, W=WAD, Y=YAL, C=CAT ");
  platform::outTextXY(120, 170, "12345678.9");
}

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

char readLessonMethodKey(Session& session, const std::string& complaint) {
  showCursor(session, LESSON_NAME_METHOD_X, LESSON_NAME_Y);
  for (;;) {
    const char key = upperCaseKey(platform::readKey());
    if (!lessonFileExtension(key).empty() || key == BACKSPACE)
      return key;
    showMessage(session, complaint);
    showCursor(session, LESSON_NAME_METHOD_X, LESSON_NAME_Y);
  }
}

void eraseLessonName(const Session& session) {
  for (int cellX = LESSON_NAME_METHOD_X; cellX >= LESSON_NAME_X + CELL_WIDTH; cellX -= CELL_WIDTH)
    eraseCell(session, cellX, LESSON_NAME_Y);
}

void enterLessonFileName(Session& session) {
  const ShortString<15> oldName = session.settings.lessonFile;
  drawNameInstructions();
  for (;;) {
    int x = LESSON_NAME_X;
    int position = 0;
    std::string text;
    bool backedOut = false;
    textField(session, x, LESSON_NAME_Y, position, text, backedOut, LESSON_NAME_LENGTH, true);
    if (backedOut) {
      session.settings.lessonFile = oldName;
      return;
    }
    const std::string name = text.substr(0, LESSON_NAME_LENGTH);
    // The field has already taken its cursor away at its final cell.
    platform::outTextXY(LESSON_NAME_DOT_X, LESSON_NAME_Y, ".");
    const char method = readLessonMethodKey(session, "  Must be P, Y, W, or C ");
    if (method != BACKSPACE) {
      session.settings.lessonFile.assign(name + "." + lessonFileExtension(method));
      return;
    }
    eraseLessonName(session);
  }
}

}  // namespace common
