#include "char_editor/entry_form.h"

#include <string>

#include "common/entry_fields.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "platform/graphics.h"

namespace char_editor {

namespace {

constexpr int CELL_WIDTH = 8;
constexpr int PINYIN_LENGTH = 8;
constexpr int MAX_DICTIONARY_NUMBER = 9999;

const std::string GRID_SCALE = "0   50";
const std::string LINE_TABLE_HEADING = "InSt x1 y1 x2 y2";
const std::string EDIT_MENU_LINE = "          Quit  Number  PinYin  Index";
const std::string EDIT_MENU_WRONG_KEY = "  Response must be Q N P or I ";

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

void writeLineRow(const common::StrokeLine& line, int index, int indexX, const int (&byteX)[5],
                  int y) {
  platform::outTextXY(indexX, y, common::rightAligned(index, 2));
  const int bytes[5] = {line.strokePart, line.x1, line.y1, line.x2, line.y2};
  for (int b = 0; b < 5; ++b) platform::outTextXY(byteX[b], y, common::rightAligned(bytes[b], 2));
}

// A one-letter answer field, its letter upper-cased; blank when Enter was pressed.
char askLetter(FenduState& fendu, int x, int y, bool& backedOut) {
  int fieldX = x;
  int position = 0;
  std::string text;
  common::textField(fendu.session, fieldX, y, position, text, backedOut, 1, true);
  return text[0];
}

void clearPinyinAndTone(common::CharacterRecord& character) {
  character.pinyin.assign(std::string(PINYIN_LENGTH, ' '));
  character.toneNumber = 5;
  character.tonePlace = 0;
}

}  // namespace

void writeFormPinyin(const common::CharacterRecord& character) {
  for (int p = 1; p <= PINYIN_LENGTH; ++p) {
    platform::outTextXY(CELL_WIDTH * (p - 1), 90, std::string(1, character.pinyin.at(p)));
  }
}

void drawCharacterForm(FenduState& fendu) {
  const common::CharacterRecord& character = fendu.currentCharacter;
  platform::clearDevice();
  platform::drawLine(0, 50, 50, 50);
  platform::drawLine(50, 0, 50, 50);
  platform::outTextXY(0, 60, GRID_SCALE);
  platform::outTextXY(55, 0, LINE_TABLE_HEADING);
  platform::outTextXY(192, 0, LINE_TABLE_HEADING);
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

void editMenu(FenduState& fendu, char& key) {
  drawCharacterForm(fendu);
  platform::outTextXY(0, 190, EDIT_MENU_LINE);
  key = common::readMenuKey(fendu.session, "QNPI ", EDIT_MENU_WRONG_KEY);
  if (key == 'Q' || key == ' ')
    return;
  if (key == 'N') {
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
  for (int i = 0; i < 4; ++i) platform::outTextXY(0, 20 + 10 * i, NUMBER_LINES[i]);
  platform::outTextXY(0, 150, NUMBER_OKAY);

  int value = 0;
  bool backedOut = false;
  for (;;) {
    common::numberField(fendu.session, 80, 120, value, backedOut, MAX_DICTIONARY_NUMBER, 4);
    if (backedOut) {
      answer = 'Y';
      return;
    }
    if (value != 0)
      break;
    common::showMessage(fendu.session, NUMBER_ZERO);
  }
  fendu.currentCharacter.dictionaryNumber = static_cast<int16_t>(value);

  char letter = ' ';
  while (letter != 'Y' && letter != 'N') {
    letter = askLetter(fendu, 200, 150, backedOut);
    if (backedOut) {
      letter = 'N';
    } else if (letter != 'Y' && letter != 'N') {
      common::showMessage(fendu.session, NUMBER_Y_OR_N);
    }
  }
  answer = letter;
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

  int state = 1;
  for (;;) {
    bool backedOut = false;
    int value = 0;
    if (state == 1) {
      int x = 0;
      int position = 0;
      std::string text;
      common::textField(fendu.session, x, 40, position, text, backedOut, PINYIN_LENGTH, true);
      if (backedOut) {
        character.pinyin.assign(std::string(PINYIN_LENGTH, ' '));
        answer = 'Y';
        return;
      }
      character.pinyin.assign(text.substr(0, PINYIN_LENGTH));
      state = 2;
    } else if (state == 2) {
      common::numberField(fendu.session, 0, 100, value, backedOut, 7, 1);
      if (backedOut) {
        // The first cell is covered again by the letter field's cursor.
        for (int x = CELL_WIDTH * PINYIN_LENGTH; x >= CELL_WIDTH; x -= CELL_WIDTH) {
          common::eraseCell(fendu.session, x, 40);
        }
        character.pinyin.assign(std::string(PINYIN_LENGTH, ' '));
        character.toneNumber = 5;
        state = 1;
      } else {
        character.toneNumber = static_cast<uint8_t>(value);
        state = 3;
      }
    } else if (state == 3) {
      common::numberField(fendu.session, 0, 140, value, backedOut, 8, 1);
      if (backedOut) {
        character.tonePlace = 0;
        state = 2;
      } else {
        character.tonePlace = static_cast<uint8_t>(value);
        state = 4;
      }
    } else {
      const char letter = askLetter(fendu, 200, 160, backedOut);
      if (backedOut) {
        state = 3;
      } else if (letter == 'Y' || letter == 'N') {
        answer = letter;
        if (letter == 'N')
          clearPinyinAndTone(character);
        return;
      } else {
        common::showMessage(fendu.session, PINYIN_Y_OR_N);
      }
    }
  }
}

void enterLine(FenduState& fendu, char& answer) {
  platform::clearDevice();
  platform::outTextXY(0, 0, LINE_INDEX);
  platform::outTextXY(0, 50, LINE_STROKE_PART);
  platform::outTextXY(0, 90, LINE_COORDINATES);
  platform::outTextXY(0, 140, LINE_ANOTHER);

  int index = 1;
  int state = 1;
  for (;;) {
    bool backedOut = false;
    int value = 0;
    common::StrokeLine& line = fendu.currentCharacter.lines[index - 1];
    switch (state) {
      case 1:
        common::numberField(fendu.session, 0, 10, value, backedOut, 40, 2);
        if (backedOut) {
          answer = 'N';
          return;
        }
        if (value == 0) {
          common::showMessage(fendu.session, LINE_INDEX_ZERO);
        } else {
          index = value;
          state = 2;
        }
        break;
      case 2:
        common::numberField(fendu.session, 0, 60, value, backedOut, 1, 1);
        if (backedOut) {
          answer = 'N';
          return;
        }
        line.strokePart = static_cast<uint8_t>(value);
        state = 3;
        break;
      case 3:
        common::numberField(fendu.session, 0, 100, value, backedOut, 49, 2);
        if (backedOut) {
          common::eraseCell(fendu.session, 8, 60);
          line.x1 = 0;
          state = 2;
        } else {
          line.x1 = static_cast<uint8_t>(value);
          state = 4;
        }
        break;
      case 4:
        common::numberField(fendu.session, 24, 100, value, backedOut, 49, 2);
        if (backedOut) {
          common::eraseCell(fendu.session, 8, 100);
          line.y1 = 0;
          state = 3;
        } else {
          line.y1 = static_cast<uint8_t>(value);
          state = 5;
        }
        break;
      case 5:
        common::numberField(fendu.session, 48, 100, value, backedOut, 49, 2);
        if (backedOut) {
          common::eraseCell(fendu.session, 32, 100);
          line.x2 = 0;
          state = 4;
        } else {
          line.x2 = static_cast<uint8_t>(value);
          state = 6;
        }
        break;
      case 6:
        common::numberField(fendu.session, 72, 100, value, backedOut, 49, 2);
        if (backedOut) {
          common::eraseCell(fendu.session, 56, 100);
          line.y2 = 0;
          state = 5;
        } else {
          line.y2 = static_cast<uint8_t>(value);
          state = 7;
        }
        break;
      default: {
        const char letter = askLetter(fendu, 180, 140, backedOut);
        if (backedOut) {
          common::eraseCell(fendu.session, 80, 100);
          state = 6;
        } else if (letter == 'Y' || letter == 'N') {
          answer = letter;
          return;
        } else {
          common::showMessage(fendu.session, LINE_Y_OR_N);
        }
        break;
      }
    }
  }
}

}  // namespace char_editor
