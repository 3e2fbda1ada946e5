// Step-by-step entry forms: a table of steps in the order the screen asks them,
// each one field. An answer moves the form on; backing out of a field (backspace
// in its first cell) goes back one step, erasing what the field before showed,
// or leaves the form.
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "common/screen.h"
#include "common/screens_only.h"
#include "common/session.h"

namespace common {

// One field of a form: a number field, a text field, or a one-letter answer
// (a text field of one upper-cased letter).
struct FormField {
  enum class Kind { number, text };
  Kind kind;
  int x;
  int y;
  int limit;               // number: the largest value; text: the length
  int digits = 0;          // number: how many digits it takes
  bool upperCase = false;  // text

  static constexpr FormField number(int x, int y, int maxValue, int maxDigits) {
    return {Kind::number, x, y, maxValue, maxDigits, false};
  }
  static constexpr FormField text(int x, int y, int length, bool upperCase) {
    return {Kind::text, x, y, length, 0, upperCase};
  }
  static constexpr FormField letter(int x, int y) { return text(x, y, 1, true); }
};

// What a field took: the value of a number field, or the text of a text field
// (always 25 characters; a letter is its first).
struct FieldAnswer {
  int value = 0;
  std::string text;
  char letter() const { return text[0]; }
};

// Cells erased when backing out of a step: `count` cells from (x, y), `dx` apart.
struct CellRun {
  int x = 0;
  int y = 0;
  int count = 0;
  int dx = -CELL_WIDTH;
};

enum class BackOut { toPreviousStep, leavesForm };

template <typename Value>
struct FormStep {
  FormField field;
  Value value;          // what the step's answer sets
  CellRun erased = {};  // when backing out of the step
  BackOut backOut = BackOut::toPreviousStep;
};

// What an answer does: the next step, the same field again (after a complaint),
// or the end of the form.
enum class StepAnswer { next, again, ends };

// The Y/N question that closes a form: Y or N ends the form with that letter in
// `answer`; any other letter is answered with `complaint` and asked again.
StepAnswer yesOrNoStep(Session& session, const FieldAnswer& field, const std::string& complaint,
                       char& answer);

// Asks the field; backedOut tells whether the user backed out of it.
FieldAnswer askField(Session& session, const FormField& field, bool& backedOut);
void eraseCells(const Session& session, const CellRun& cells);

// Runs a form from its first step; backing out of the first step leaves the form.
// take(value, answer) stores an answer and says where the form goes; undo(value)
// is what backing out of that step does to the data: it resets the step's value,
// or sets the form's result when the step leaves the form.
template <typename Value, typename Take, typename Undo>
void runForm(Session& session, std::span<const FormStep<Value>> steps, Take take, Undo undo) {
  size_t s = 0;
  while (s < steps.size()) {
    const FormStep<Value>& step = steps[s];
    bool backedOut = false;
    const FieldAnswer answer = askField(session, step.field, backedOut);
    if (backedOut) {
      eraseCells(session, step.erased);
      undo(step.value);
      if (step.backOut == BackOut::leavesForm || s == 0)
        return;
      --s;
      continue;
    }
    switch (take(step.value, answer)) {
      case StepAnswer::next:
        ++s;
        break;
      case StepAnswer::again:
        break;
      case StepAnswer::ends:
        return;
    }
  }
}

}  // namespace common
