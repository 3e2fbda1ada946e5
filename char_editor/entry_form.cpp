/*
 * Shows the current character as a form and lets the user change its dictionary number, its pinyin
 * and tone, or one stroke line at a time. editMenu draws the form, takes one key and repeats the
 * chosen entry screen until that screen's answer ends the loop. Each entry screen is a constexpr
 * table of steps run by common::runForm, with two lambdas: take stores or refuses a value, undo
 * handles backing out. Values go straight into fendu.currentCharacter as they are entered; there
 * is no working copy, and nothing here touches the disk.
 */
#include "char_editor/entry_form.h"

#include <string>
#include <string_view>
#include <vector>

#include "char_editor/fendu_options.h"
#include "char_editor/pointed_lines.h"
#include "common/entry_fields.h"
#include "common/form_steps.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "common/tap_areas.h"
#include "platform/graphics.h"
#include "platform/pointer.h"

namespace char_editor {

namespace {

using common::CELL_WIDTH;
constexpr int PINYIN_LENGTH = 8;
constexpr int MAX_DICTIONARY_NUMBER = common::LAST_DICTIONARY_NUMBER;

const std::string GRID_SCALE = "0   50";
const std::string LINE_TABLE_HEADING = "InSt x1 y1 x2 y2";
const std::string EDIT_MENU_LINE = "          Quit  Number  PinYin  Index";
// The row of the edit menu's keys at the bottom: room for a finger above it.
constexpr int EDIT_MENU_TAP_MARGIN = 4;
const std::string EDIT_MENU_WRONG_KEY = "  Response must be Q N P or I ";
const std::string NO_UNUSED_LINE = "  No unused line is left  ";

const std::string NUMBER_LINES[] = {"The number of this character ",
                                    "as numbered by A NEW PRACTICAL", "CHINESE-DICTIONARY, by the ",
                                    "Far East Book Co, Ltd"};
const std::string NUMBER_OKAY = "Is this okay (Y/N) ?";
const std::string NUMBER_ZERO = "  Number must not be 0 ";
const std::string NUMBER_Y_OR_N = "Must be Y or N";

const std::string PINYIN_PROMPT = "Enter next letter or end with space";
const std::string TONE_LEGEND_1 = "TONE OF THIS CHAR IS 1= -     2= /";
const std::string TONE_LEGEND_2 = "3= V     4= \\";
const std::string TONE_LEGEND_3 = "5=       6=.V.";
const std::string TONE_LEGEND_4 = "7=..";
const std::string PLACE_PROMPT = "This tone is above character # ";
const std::string PINYIN_CORRECT = "Is this correct (Y/N)  ? ";
const std::string PINYIN_Y_OR_N = "    Only Y or N are valid   ";

const std::string LINE_INDEX = "Index";
const std::string LINE_STROKE_PART = "Strock Part";
const std::string LINE_COORDINATES = "x1 y1 x2 y2";
const std::string LINE_ANOTHER = "Do another line? (Y/N)";
const std::string LINE_INDEX_ZERO = "    can not be 0    ";
const std::string LINE_Y_OR_N = "     Only  Y or N are valid   ";

// The x of the five bytes of a line in the left and right column of the table.
constexpr int LEFT_BYTE_X[5] = {65, 88, 111, 134, 157};
constexpr int RIGHT_BYTE_X[5] = {200, 223, 246, 269, 292};

// Writes one row of the line table, each value right-aligned in two cells. The byte order must
// stay that of the heading, which shows the stroke part first and then the coordinates.
void writeLineRow(const common::StrokeLine& line, int index, int indexX, const int (&byteX)[5],
                  int y) {
  platform::outTextXY(indexX, y, common::rightAligned(index, 2));
  const int bytes[5] = {line.strokePart, line.x1, line.y1, line.x2, line.y2};
  for (int b = 0; b < 5; ++b) platform::outTextXY(byteX[b], y, common::rightAligned(bytes[b], 2));
}

// The blank state that a rejected entry falls back to: eight blanks, tone 5 and place 0. The undo
// steps of the pinyin screen reset to the same values.
void clearPinyinAndTone(common::CharacterRecord& character) {
  character.pinyin.assign(std::string(PINYIN_LENGTH, ' '));
  character.toneNumber = 5;
  character.tonePlace = 0;
}

using common::BackOut;
using common::FieldAnswer;
using common::FormField;
using common::FormStep;
using common::StepAnswer;

enum class NumberValue { number, okay };
// Four digits hold at most 9999, so the number fits the int16_t it is later cast to.
constexpr FormField NUMBER_FIELD = FormField::number(80, 120, MAX_DICTIONARY_NUMBER, 4);
constexpr FormStep<NumberValue> NUMBER_STEPS[] = {
    {NUMBER_FIELD, NumberValue::number, {}, BackOut::leavesForm},
    {FormField::letter(200, 150), NumberValue::okay, {}, BackOut::leavesForm},
};

enum class PinyinValue { pinyin, tone, place, correct };
// The letters of the pinyin but the first, which the letter field's cursor
// covers again.
constexpr common::CellRun PINYIN_CELLS = {CELL_WIDTH * PINYIN_LENGTH, 40, PINYIN_LENGTH};
// The limits here are the only range checks on tone and place, since take stores both without
// looking at them. The place goes up to 8 because the pinyin has eight letters.
constexpr FormStep<PinyinValue> PINYIN_STEPS[] = {
    {FormField::text(0, 40, PINYIN_LENGTH, true), PinyinValue::pinyin, {}, BackOut::leavesForm},
    {FormField::number(0, 100, 7, 1), PinyinValue::tone, PINYIN_CELLS},
    {FormField::number(0, 140, 8, 1), PinyinValue::place},
    {FormField::letter(200, 160), PinyinValue::correct},
};

// The index, the five bytes of the line, and the question for another line.
enum class LineValue { index, strokePart, x1, y1, x2, y2, another };
// Index 40 is the last entry of the line table, and 49 the last point inside the grid, whose
// border is drawn at 50. Each cell run lies 8 to the right of the field before it: x1 stands at 0
// and y1's run at 8, y1 at 24 and x2's run at 32. Moving a field therefore means moving the run of
// the step after it.
constexpr FormStep<LineValue> LINE_STEPS[] = {
    {FormField::number(0, 10, 40, 2), LineValue::index, {}, BackOut::leavesForm},
    {FormField::number(0, 60, 1, 1), LineValue::strokePart, {}, BackOut::leavesForm},
    {FormField::number(0, 100, 49, 2), LineValue::x1, {8, 60, 1}},
    {FormField::number(24, 100, 49, 2), LineValue::y1, {8, 100, 1}},
    {FormField::number(48, 100, 49, 2), LineValue::x2, {32, 100, 1}},
    {FormField::number(72, 100, 49, 2), LineValue::y2, {56, 100, 1}},
    {FormField::letter(180, 140), LineValue::another, {80, 100, 1}},
};

// Returns a reference so that storing and resetting go through the same choice of byte. The
// default stands for y2 but would also catch index and another, so callers must handle those two
// first.
uint8_t& lineByte(common::StrokeLine& line, LineValue value) {
  switch (value) {
    case LineValue::strokePart:
      return line.strokePart;
    case LineValue::x1:
      return line.x1;
    case LineValue::y1:
      return line.y1;
    case LineValue::x2:
      return line.x2;
    default:
      return line.y2;
  }
}

}  // namespace

// The letters are counted from 1 while the cells start at x 0, hence p - 1: letter 1 goes to cell
// 0 and letter 8 to cell 7.
void writeFormPinyin(const common::CharacterRecord& character) {
  for (int p = 1; p <= PINYIN_LENGTH; ++p) {
    platform::outTextXY(CELL_WIDTH * (p - 1), 90, std::string(1, character.pinyin.at(p)));
  }
}

// Redraws everything from the record, starting with a cleared screen, so it also wipes whatever a
// pointer or an entry screen left there. The record itself is not changed.
void drawCharacterForm(FenduState& fendu) {
  const common::CharacterRecord& character = fendu.currentCharacter;
  platform::clearDevice();
  // Only the bottom and right borders are drawn; the screen's own edges close the grid at the top
  // and left.
  platform::drawLine(0, 50, 50, 50);
  platform::drawLine(50, 0, 50, 50);
  platform::outTextXY(0, 60, GRID_SCALE);
  platform::outTextXY(55, 0, LINE_TABLE_HEADING);
  platform::outTextXY(192, 0, LINE_TABLE_HEADING);
  // The row number r gives both the height and the two entries beside each other. For r = 2, y is
  // 16 and the entries are lines[0] and lines[20], shown as 1 and 21; for r = 21, y is 168 and
  // they are lines[19] and lines[39], shown as 20 and 40.
  for (int r = 2; r <= 21; ++r) {
    const int y = 8 * r;
    writeLineRow(character.lines[r - 2], r - 1, 52, LEFT_BYTE_X, y);
    writeLineRow(character.lines[r + 18], r + 19, 185, RIGHT_BYTE_X, y);
  }
  common::drawFormLines(character, fendu.session.settings.strokeDelay);
  common::drawFormToneMark(character);
  writeFormPinyin(character);
  platform::outTextXY(0, 110, "Number");
  platform::outTextXY(0, 120, common::rightAligned(character.dictionaryNumber, 4));
  platform::outTextXY(0, 140, "Tone ");
  platform::outTextXY(0, 150, common::rightAligned(character.toneNumber, 1));
  platform::outTextXY(0, 170, "Place");
  platform::outTextXY(0, 180, common::rightAligned(character.tonePlace, 1));
}

namespace {

// With --mouse: the menu's keys (and taps on its words) as without it, and
// lines pointed at on the grid; a line added answers as the blank does, so
// that the form is drawn again with it.
char readKeyOrLines(FenduState& fendu, const common::TapAreas& taps) {
  // The pointer's state lives in fendu, not in this call, so it outlasts the return that a key or
  // a finished line causes.
  LinePointer& pointer = fendu.linePointer;
  const platform::TapArea* pressedOn = nullptr;
  for (;;) {
    const platform::Input input = platform::readInput();
    if (!input.isPointer) {
      const char key = common::upperCaseKey(input.key);
      if (key != '\0' && std::string_view("QNPI ").find(key) != std::string_view::npos)
        return key;
      common::showMessage(fendu.session, EDIT_MENU_WRONG_KEY);
      continue;
    }
    const platform::PointerEvent& e = input.pointer;
    // A press on a menu word claims the pointer until it is released: the moves in between never
    // reach takePointer, so they cannot draw a line. Releasing on the same word gives its key;
    // releasing elsewhere drops the press.
    if (e.action == platform::PointerAction::down) {
      pressedOn = nullptr;
      for (const platform::TapArea& area : taps)
        if (platform::inArea(area, e.x, e.y))
          pressedOn = &area;
    } else if (pressedOn != nullptr) {
      if (e.action == platform::PointerAction::up) {
        if (platform::inArea(*pressedOn, e.x, e.y))
          return static_cast<char>(pressedOn->key);
        pressedOn = nullptr;
      }
      continue;
    }
    // Copied before takePointer changes the path, because the new piece is drawn from this old end
    // to the new one.
    const GridXY last = pointer.path.empty() ? GridXY{} : pointer.path.back();
    const std::vector<common::StrokeLine> lines = takePointer(pointer, e);
    // The line under the pointer follows it at once.
    if (e.action == platform::PointerAction::move && pointer.pressed)
      platform::drawLine(last.x, last.y, pointer.path.back().x, pointer.path.back().y);
    if (e.action == platform::PointerAction::up && pointer.pendingStart && lines.empty()) {
      const GridXY at = *pointer.pendingStart;  // a first click: its point marked
      platform::drawLine(at.x - 1, at.y, at.x + 1, at.y);
      platform::drawLine(at.x, at.y - 1, at.x, at.y + 1);
    }
    if (lines.empty())
      continue;
    if (!addLines(fendu.currentCharacter, lines))
      common::showMessage(fendu.session, NO_UNUSED_LINE);
    // Also returned when no line was free, so that the redrawn form no longer shows the traced
    // path.
    return ' ';
  }
}

}  // namespace

// Handles one key per call and hands it back through key, so the caller can tell Q from the rest.
// After an entry screen the form is not redrawn here; that happens on the next call.
void editMenu(FenduState& fendu, char& key) {
  drawCharacterForm(fendu);
  platform::outTextXY(0, 190, EDIT_MENU_LINE);
  common::TapAreas taps;
  // Position and text must match the line just written, or the tap areas would not lie over its
  // words.
  common::addWordTaps(taps, 0, 190, EDIT_MENU_LINE, "QNPI", EDIT_MENU_TAP_MARGIN);
  key = fenduOptions().mouse
            ? readKeyOrLines(fendu, taps)
            : common::readMenuKey(fendu.session, "QNPI ", EDIT_MENU_WRONG_KEY, taps);
  if (key == 'Q' || key == ' ')
    return;
  if (key == 'N') {
    // Each answer starts at a value that does not end its loop, so the screen runs at least once.
    // Number and pinyin ask whether the entry is right and end on Y; the line screen asks for
    // another line and ends on N.
    char numberAnswer = 'N';
    while (numberAnswer != 'Y') enterDictionaryNumber(fendu, numberAnswer);
  } else if (key == 'P') {
    char pinyinAnswer = 'N';
    while (pinyinAnswer != 'Y') enterPinyinAndTone(fendu, pinyinAnswer);
  } else if (key == 'I') {
    char lineAnswer = 'Y';
    while (lineAnswer != 'N') enterLine(fendu, lineAnswer);
  }
}

void enterDictionaryNumber(FenduState& fendu, char& answer) {
  platform::clearDevice();
  // The 4 is the number of entries in NUMBER_LINES and has to change with it; they fill the rows
  // 20 to 50, above the number field at 120.
  for (int i = 0; i < 4; ++i) platform::outTextXY(0, 20 + 10 * i, NUMBER_LINES[i]);
  platform::outTextXY(0, 150, NUMBER_OKAY);

  auto take = [&](NumberValue value, const FieldAnswer& field) {
    if (value == NumberValue::number) {
      // Zero is the number of the file's header record, and the save refuses a character that has
      // it.
      if (field.value == 0) {
        common::showMessage(fendu.session, NUMBER_ZERO);
        return StepAnswer::again;
      }
      // Stored before the question is asked. An N does not bring the old number back; the next
      // pass stores over this one.
      fendu.currentCharacter.dictionaryNumber = static_cast<int16_t>(field.value);
      return StepAnswer::next;
    }
    return common::yesOrNoStep(fendu.session, field, NUMBER_Y_OR_N, answer);
  };
  // Backing out of the number leaves the form as done; out of the question, as N.
  auto undo = [&](NumberValue value) { answer = value == NumberValue::number ? 'Y' : 'N'; };
  common::runForm<NumberValue>(fendu.session, NUMBER_STEPS, take, undo);
}

void enterPinyinAndTone(FenduState& fendu, char& answer) {
  common::CharacterRecord& character = fendu.currentCharacter;
  platform::clearDevice();
  platform::outTextXY(0, 20, PINYIN_PROMPT);
  platform::outTextXY(0, 60, TONE_LEGEND_1);
  platform::outTextXY(168, 70, TONE_LEGEND_2);
  platform::outTextXY(168, 80, TONE_LEGEND_3);
  platform::outTextXY(168, 90, TONE_LEGEND_4);
  platform::outTextXY(0, 120, PLACE_PROMPT);
  platform::outTextXY(0, 160, PINYIN_CORRECT);

  auto take = [&](PinyinValue value, const FieldAnswer& field) {
    switch (value) {
      case PinyinValue::pinyin:
        // Cut to the eight letters that the form draws and the resets blank.
        character.pinyin.assign(field.text.substr(0, PINYIN_LENGTH));
        return StepAnswer::next;
      case PinyinValue::tone:
        character.toneNumber = static_cast<uint8_t>(field.value);
        return StepAnswer::next;
      case PinyinValue::place:
        character.tonePlace = static_cast<uint8_t>(field.value);
        return StepAnswer::next;
      case PinyinValue::correct:
        break;
    }
    const StepAnswer step = common::yesOrNoStep(fendu.session, field, PINYIN_Y_OR_N, answer);
    // Only a finished step carries a final answer. N blanks the entry so that the next pass starts
    // afresh, while Y keeps what the earlier steps stored.
    if (step == StepAnswer::ends && answer == 'N')
      clearPinyinAndTone(character);
    return step;
  };
  // Backing out of the pinyin sets Y, which ends the loop in editMenu. Backing out of the tone
  // blanks the pinyin as well, while backing out of the place resets the place alone and leaves
  // the tone.
  auto undo = [&](PinyinValue value) {
    switch (value) {
      case PinyinValue::pinyin:
        character.pinyin.assign(std::string(PINYIN_LENGTH, ' '));
        answer = 'Y';
        break;
      case PinyinValue::tone:
        character.pinyin.assign(std::string(PINYIN_LENGTH, ' '));
        character.toneNumber = 5;
        break;
      case PinyinValue::place:
        character.tonePlace = 0;
        break;
      case PinyinValue::correct:
        break;
    }
  };
  common::runForm<PinyinValue>(fendu.session, PINYIN_STEPS, take, undo);
}

void enterLine(FenduState& fendu, char& answer) {
  platform::clearDevice();
  platform::outTextXY(0, 0, LINE_INDEX);
  platform::outTextXY(0, 50, LINE_STROKE_PART);
  platform::outTextXY(0, 90, LINE_COORDINATES);
  platform::outTextXY(0, 140, LINE_ANOTHER);

  // Starts at 1 so that index - 1 is a valid position even before an index has been accepted.
  int index = 1;
  // Looks the line up on each call, so it follows the index just entered: 40 gives lines[39]. A
  // reference taken once here would stay on the first line.
  auto line = [&]() -> common::StrokeLine& { return fendu.currentCharacter.lines[index - 1]; };
  auto take = [&](LineValue value, const FieldAnswer& field) {
    switch (value) {
      case LineValue::index:
        if (field.value == 0) {
          common::showMessage(fendu.session, LINE_INDEX_ZERO);
          return StepAnswer::again;
        }
        index = field.value;
        return StepAnswer::next;
      case LineValue::another:
        return common::yesOrNoStep(fendu.session, field, LINE_Y_OR_N, answer);
      default:
        // Written into the record at once. The closing question only decides about another line,
        // so answering N keeps this one.
        lineByte(line(), value) = static_cast<uint8_t>(field.value);
        return StepAnswer::next;
    }
  };
  // Backing out of the index or the stroke part leaves the form; out of a
  // coordinate, it resets that coordinate.
  auto undo = [&](LineValue value) {
    switch (value) {
      case LineValue::index:
      case LineValue::strokePart:
        // N ends the loop in editMenu, and no byte of the line is changed by this step.
        answer = 'N';
        break;
      case LineValue::another:
        break;
      default:
        lineByte(line(), value) = 0;
        break;
    }
  };
  common::runForm<LineValue>(fendu.session, LINE_STEPS, take, undo);
}

}  // namespace char_editor
