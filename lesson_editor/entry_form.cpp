#include "lesson_editor/entry_form.h"

#include <array>
#include <initializer_list>
#include <string>

#include "common/entry_fields.h"
#include "common/screen.h"
#include "lesson_editor/screen_display.h"
#include "platform/graphics.h"

namespace lesson_editor {

namespace {

constexpr int MEANING_LENGTH = 25;
constexpr int SOUND_LENGTH = 15;
constexpr int CELL_WIDTH = 8;

// The form's steps, 1..16, in the order they are asked.
constexpr int CHOICE_STEP = 1;
constexpr int MEANING_STEP = 2;
constexpr int SOUND_STEP = 3;
constexpr int FIRST_TONE_STEP = 4;
constexpr int FIRST_PLACE_STEP = 8;
constexpr int FIRST_CHARACTER_STEP = 12;
constexpr int DONE_STEP = 16;

// x of the number fields of slots 1..4; the rows of tone numbers, tone places
// and character numbers.
constexpr std::array<int, SLOT_COUNT + 1> SLOT_X = {0, 160, 200, 240, 280};
constexpr int TONE_Y = 90;
constexpr int PLACE_Y = 120;
constexpr int CHARACTER_Y = 150;
constexpr int MEANING_Y = 40;
constexpr int SOUND_Y = 70;
constexpr int DONE_X = 190;
constexpr int DONE_Y = 190;

void drawFormLabels() {
  platform::clearDevice();
  platform::outTextXY(0, 0, "Enter Choice Number  ");
  platform::outTextXY(0, 30, "English Meaning");
  platform::outTextXY(0, 60, "Chinese Sound");
  platform::outTextXY(0, 90, "Tone numbers ");
  platform::outTextXY(0, 120, "Place for tones");
  platform::outTextXY(0, 150, "Character Numbers ");
  platform::outTextXY(0, 190, "  Are you done? # (Y/N)");
  platform::drawLine(150, 80, 150, 180);
  platform::drawLine(150, 80, 320, 80);
}

// Erases `count` cells of a line from x downwards (x, x - 8, ...).
void eraseCellsDown(const common::Session& session, int x, int y, int count) {
  for (int k = 0; k < count; ++k) common::eraseCell(session, x - CELL_WIDTH * k, y);
}

void clearChoice(common::LessonScreen& screen, int c) {
  screen.meaning[c - 1].assign(std::string(MEANING_LENGTH, ' '));
  screen.sound[c - 1].assign(std::string(SOUND_LENGTH, ' '));
  for (int s = 1; s <= SLOT_COUNT; ++s) {
    screen.toneNumber[c - 1][s - 1] = 5;
    screen.tonePlace[c - 1][s - 1] = 0;
    screen.characterNumber[c - 1][s - 1] = 0;
  }
}

// Erases the cells at these x positions of one line, in the order given.
void eraseCells(const common::Session& session, std::initializer_list<int> xs, int y) {
  for (int x : xs) common::eraseCell(session, x, y);
}

// Backing out of a step: the cells of the previous field are erased, except its
// first one, which that field's cursor covers when it is asked again (the meaning
// and sound lines are erased whole), and the value of this step is reset.
// Returns the step to go back to, or 0 when the form ends with "Y".
int backOut(MeldorState& state, int c, int step) {
  const common::Session& session = state.session;
  common::LessonScreen& screen = state.currentScreen;
  switch (step) {
    case 1:
    case 2:
      return 0;
    case 3:
      eraseCellsDown(session, CELL_WIDTH * (MEANING_LENGTH - 1), MEANING_Y, MEANING_LENGTH);
      screen.sound[c - 1].assign(std::string(SOUND_LENGTH, ' '));
      return 2;
    case 4:
      eraseCellsDown(session, CELL_WIDTH * (SOUND_LENGTH - 1), SOUND_Y, SOUND_LENGTH);
      screen.toneNumber[c - 1][0] = 0;
      return 3;
    case 5:
    case 6:
    case 7:
      screen.toneNumber[c - 1][step - FIRST_TONE_STEP] = 0;
      return step - 1;
    case 8:
      screen.tonePlace[c - 1][0] = 0;
      return 7;
    case 9:
      eraseCells(session, {168}, PLACE_Y);
      break;
    case 10:
      eraseCells(session, {208}, PLACE_Y);
      break;
    case 11:
      eraseCells(session, {248}, PLACE_Y);
      break;
    case 12:
      eraseCells(session, {288}, PLACE_Y);
      break;
    case 13:
      eraseCells(session, {168, 176, 184}, CHARACTER_Y);
      break;
    case 14:
      eraseCells(session, {224, 216, 208}, CHARACTER_Y);
      break;
    case 15:
      eraseCells(session, {264, 256, 248}, CHARACTER_Y);
      break;
    default:  // the closing question
      eraseCells(session, {304, 296, 288}, CHARACTER_Y);
      return 15;
  }
  if (step < FIRST_CHARACTER_STEP) {
    screen.tonePlace[c - 1][step - FIRST_PLACE_STEP] = 0;
  } else {
    screen.characterNumber[c - 1][step - FIRST_CHARACTER_STEP] = 0;
  }
  return step - 1;
}

}  // namespace

void editScreenMenu(MeldorState& state, char& subMenuKey) {
  platform::clearDevice();
  showCurrentScreen(state);
  platform::outTextXY(0, 190, "   Quit     Screen-number    Data-entry  ");
  subMenuKey = common::readMenuKey(state.session, "QDS ", " must be Q, D, S");
  if (subMenuKey == 'S') {
    platform::clearDevice();
    platform::outTextXY(0, 32, "  What is the number of this screen?");
    int value = 0;
    bool backedOut = false;
    common::numberField(state.session, 20, 50, value, backedOut, 99, 2);
    if (backedOut) {
      state.currentScreen.screenNumber = 0;
    } else {
      state.currentScreen.screenNumber = static_cast<int16_t>(value);
      platform::outTextXY(0, 190, "Press any key");
      common::pressAnyKey();
    }
  } else if (subMenuKey == 'D') {
    char result = 'N';
    do {
      enterChoice(state, result);
      loadDisplayCharacters(state);
    } while (result == 'N');
  }
}

void enterChoice(MeldorState& state, char& result) {
  common::Session& session = state.session;
  common::LessonScreen& screen = state.currentScreen;
  drawFormLabels();
  int c = 1;
  int step = CHOICE_STEP;
  for (;;) {
    bool backedOut = false;
    int value = 0;
    std::string text;
    if (step == CHOICE_STEP) {
      common::numberField(session, 0, 10, value, backedOut, 4, 1);
      if (!backedOut)
        c = value == 0 ? 1 : value;
    } else if (step == MEANING_STEP) {
      int x = 0;
      int position = 0;
      common::textField(session, x, MEANING_Y, position, text, backedOut, MEANING_LENGTH, false);
      if (!backedOut)
        screen.meaning[c - 1].assign(text.substr(0, MEANING_LENGTH));
    } else if (step == SOUND_STEP) {
      int x = 0;
      int position = 0;
      common::textField(session, x, SOUND_Y, position, text, backedOut, SOUND_LENGTH, false);
      if (!backedOut)
        screen.sound[c - 1].assign(text.substr(0, SOUND_LENGTH));
    } else if (step < FIRST_PLACE_STEP) {
      const int s = step - FIRST_TONE_STEP + 1;
      common::numberField(session, SLOT_X[s], TONE_Y, value, backedOut, 7, 1);
      if (!backedOut)
        screen.toneNumber[c - 1][s - 1] = static_cast<uint8_t>(value == 0 ? 5 : value);
    } else if (step < FIRST_CHARACTER_STEP) {
      const int s = step - FIRST_PLACE_STEP + 1;
      common::numberField(session, SLOT_X[s], PLACE_Y, value, backedOut, 15, 2);
      if (!backedOut)
        screen.tonePlace[c - 1][s - 1] = static_cast<uint8_t>(value);
    } else if (step < DONE_STEP) {
      const int s = step - FIRST_CHARACTER_STEP + 1;
      common::numberField(session, SLOT_X[s], CHARACTER_Y, value, backedOut, 9999, 4);
      if (!backedOut)
        screen.characterNumber[c - 1][s - 1] = static_cast<int16_t>(value);
    } else {
      int x = DONE_X;
      int position = 0;
      common::textField(session, x, DONE_Y, position, text, backedOut, 1, true);
      if (!backedOut) {
        if (text[0] == 'Y') {
          result = 'Y';
          return;
        }
        if (text[0] == 'N') {
          clearChoice(screen, c);
          result = 'N';
          return;
        }
        common::showMessage(session, "Must be Y or N");
        continue;  // the question is asked again
      }
    }

    if (backedOut) {
      step = backOut(state, c, step);
      if (step == 0) {
        result = 'Y';
        return;
      }
    } else {
      ++step;
    }
  }
}

}  // namespace lesson_editor
