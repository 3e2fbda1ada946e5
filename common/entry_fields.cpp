/*
 * Reads text, numbers and single menu keys from the keyboard, echoing field input cell by cell
 * behind a block cursor. textField and numberField share one path: readFieldKey waits for a key
 * the field takes, takeFieldKey applies it to the screen and buffer, and the field then decides
 * whether it is finished. The screen position x, the 1-based position p and the buffer must move
 * together, since backspace relies on them agreeing.
 */
#include "common/entry_fields.h"

#include <string>

#include "common/record_layout.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/graphics.h"
#include "platform/keyboard.h"

namespace common {

namespace {

constexpr int BACKSPACE = 8;
constexpr int ENTER = 13;
// The buffer never grows, so a text field's maxLength must not exceed this; a number field's
// maxDigits is bound in the same way by the 4 below.
constexpr int TEXT_RESULT_LENGTH = 25;
constexpr int NUMBER_BUFFER_LENGTH = 4;

struct FieldComplaints {
  const char* invalidCharacter;
  const char* invalidNumber;
  const char* tooLarge;
};

// TIBREN has no fields of its own; it shares MELDOR's texts.
const FieldComplaints& complaintsFor(ProgramId program) {
  static const FieldComplaints MELDOR_COMPLAINTS{
      "  Not a valid Character  ", "   Not a valid number  ", "   That nuber was to large   "};
  static const FieldComplaints FENDU_COMPLAINTS{"     Not a valid character    ",
                                                "       Not a valid number     ",
                                                "   That number was too large  "};
  return forProgram(program, MELDOR_COMPLAINTS, MELDOR_COMPLAINTS, FENDU_COMPLAINTS);
}

bool isDigit(int key) {
  return key >= '0' && key <= '9';
}

bool isNumberFieldKey(int key) {
  return isDigit(key) || key == ' ' || key == BACKSPACE || key == ENTER;
}

// Reads keys until one that the field takes, answering the others with the complaint.
int readFieldKey(Session& session, bool (*takes)(int), const char* complaint) {
  int key = platform::readKey();
  while (!takes(key)) {
    showMessage(session, complaint);
    key = platform::readKey();
  }
  return key;
}

}  // namespace

bool isTextFieldKey(int key) {
  return isFieldTextCharacter(key) || key == BACKSPACE || key == ENTER;
}

void takeFieldKey(const Session& session, int key, int& x, int y, int& p, std::string& buffer,
                  bool& backedOut) {
  if (key == BACKSPACE) {
    // At position 1 there is nothing left to take back, so backspace means leaving the field; x, p
    // and the buffer stay as they are.
    if (p == 1) {
      backedOut = true;
    } else {
      p = p - 1;
      buffer[p - 1] = ' ';
      eraseCell(session, x, y);
      x = x - CELL_WIDTH;
      showCursor(session, x, y);  // covers the character being deleted
    }
  } else if (key != ENTER) {
    // Whatever reaches this branch is written without a check, so callers must filter keys first,
    // as readFieldKey does.
    const char character = static_cast<char>(key);
    eraseCell(session, x, y);
    platform::outTextXY(x, y, std::string(1, character));
    buffer[p - 1] = character;
    x = x + CELL_WIDTH;
    p = p + 1;
    showCursor(session, x, y);
  }
}

void textField(Session& session, int& x, int y, int& position, std::string& text, bool& backedOut,
               int maxLength, bool upperCase) {
  const FieldComplaints& complaints = complaintsFor(session.program);
  backedOut = false;
  std::string buffer(TEXT_RESULT_LENGTH, ' ');  // buffer[p - 1] is text[p]
  int p = 1;
  bool done = false;
  while (!done) {
    showCursor(session, x, y);
    int key = readFieldKey(session, isTextFieldKey, complaints.invalidCharacter);
    if (upperCase)
      key = upperCaseKey(key);
    takeFieldKey(session, key, x, y, p, buffer, backedOut);

    const int q = p >= 3 ? p : 3;
    // p has already moved past the blank just typed, which is at buffer[p - 2]; buffer[p - 3] is
    // the one before. After "ma" and two blanks p is 5 and buffer[2] is blank, so the field ends
    // with both blanks counted in position.
    const bool twoBlanks = p >= 3 && key == ' ' && buffer[p - 3] == ' ';
    if (backedOut || q > maxLength || key == ENTER || twoBlanks)
      done = true;
  }
  eraseCell(session, x, y);
  position = p;
  text = buffer;
}

void numberField(Session& session, int x, int y, int& value, bool& backedOut, int maxValue,
                 int maxDigits) {
  const FieldComplaints& complaints = complaintsFor(session.program);
  backedOut = false;
  bool accepted = false;
  while (!accepted) {
    std::string buffer(NUMBER_BUFFER_LENGTH, ' ');  // buffer[p - 1] is position p
    int p = 1;
    bool entryDone = false;
    while (!entryDone) {
      showCursor(session, x, y);
      const int key = readFieldKey(session, isNumberFieldKey, complaints.invalidNumber);
      takeFieldKey(session, key, x, y, p, buffer, backedOut);
      if (p > maxDigits || key == ' ' || key == ENTER || backedOut)
        entryDone = true;
    }

    // Digits read from the right; blanks are skipped.
    value = 0;
    int weight = 1;
    for (int k = NUMBER_BUFFER_LENGTH; k >= 1; --k) {
      // The weight grows only on a digit, so trailing blanks do not scale the number. "12" is held
      // as "12" and two blanks: 2 * 1, then 1 * 10, gives 12.
      if (isDigit(buffer[k - 1])) {
        value = value + (buffer[k - 1] - '0') * weight;
        weight = weight * 10;
      }
    }

    if (value <= maxValue || backedOut) {
      eraseCell(session, x, y);
      accepted = true;
    } else {
      showMessage(session, complaints.tooLarge);
      // Back to the first cell; the first digit stays under the next cursor.
      for (int k = 1; k <= p - 1; ++k) {
        // x has moved one cell for each of the p - 1 keys taken, so as many steps back reach the
        // start. The next round begins with a blank buffer and p at 1.
        eraseCell(session, x, y);
        x = x - CELL_WIDTH;
      }
    }
  }
}

char readMenuKey(Session& session, std::string_view accepted, const std::string& complaint,
                 bool upperCase) {
  return readMenuKey(session, accepted, complaint, {}, upperCase);
}

char readMenuKey(Session& session, std::string_view accepted, const std::string& complaint,
                 std::span<const platform::TapArea> taps, bool upperCase) {
  for (;;) {
    const int key = platform::readKey(taps);
    const char answer = upperCase ? upperCaseKey(key) : static_cast<char>(key);
    // A key that narrows to '\0' gets the complaint, even if accepted should contain that byte.
    if (answer != '\0' && accepted.find(answer) != std::string_view::npos)
      return answer;
    showMessage(session, complaint);
  }
}

void pressAnyKey() {
  platform::readKey();
}

char upperCaseKey(int key) {
  if (key >= 'a' && key <= 'z')
    return static_cast<char>(key - 'a' + 'A');
  return static_cast<char>(key);
}

}  // namespace common
