/*
 * Builds a lesson file name from two entries: up to eight characters through textField, then one
 * method key that decides the extension. Backspace at the method key starts the name afresh, while
 * backspace in the first cell of the name gives up the whole entry. The settings get the new name
 * only once both parts are there.
 */
#include "common/lesson_name_entry.h"

#include <string>

#include "common/entry_fields.h"
#include "common/lesson_file.h"
#include "common/screen.h"
#include "common/session.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace common {

namespace {

constexpr int BACKSPACE = 8;

void drawNameInstructions() {
  platform::outTextXY(0, 95, "1..5 First 5 letters of file = first 5");
  platform::outTextXY(0, 105, "      letters of author's name");
  platform::outTextXY(0, 115, "     FOREI = Foreign Languages Press.");
  platform::outTextXY(0, 125, "6    What textbook series A..Z");
  platform::outTextXY(0, 135, "7..8 What lesson number 01..99");
  platform::outTextXY(0, 145, "9    What romanization method; ");
  platform::outTextXY(0, 155, "     P=PIN, W=WAD, Y=YAL, C=CAT ");
  // Starts at the same x as the name field ten pixels below, so the digits number its cells.
  platform::outTextXY(120, 170, "12345678.9");
}

}  // namespace

char readLessonMethodKey(Session& session, const std::string& complaint) {
  showCursor(session, LESSON_NAME_METHOD_X, LESSON_NAME_Y);
  for (;;) {
    const char key = upperCaseKey(platform::readKey());
    // The extension table doubles as the list of valid keys, so a method added there is accepted
    // here as well.
    if (!lessonFileExtension(key).empty() || key == BACKSPACE)
      return key;
    showMessage(session, complaint);
    showCursor(session, LESSON_NAME_METHOD_X, LESSON_NAME_Y);
  }
}

void eraseLessonName(const Session& session) {
  // Runs leftwards from the method cell, through the dot, to the second cell of the name.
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
    // The field returns 25 characters, of which the name is the first eight; a name ended early by
    // Enter keeps its blanks up to that length.
    const std::string name = text.substr(0, LESSON_NAME_LENGTH);
    // The field has already taken its cursor away at its final cell.
    platform::outTextXY(LESSON_NAME_DOT_X, LESSON_NAME_Y, ".");
    const char method = readLessonMethodKey(session, "  Must be P, Y, W, or C ");
    if (method != BACKSPACE) {
      // FOREIA01 and the key P give FOREIA01.PIN.
      session.settings.lessonFile.assign(name + "." + lessonFileExtension(method));
      return;
    }
    eraseLessonName(session);
  }
}

}  // namespace common
