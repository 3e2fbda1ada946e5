/*
 * Lets runForm treat number and text fields alike: askField turns either into a FieldAnswer, while
 * yesOrNoStep and eraseCells serve the closing question and the steps back.
 */
#include "common/form_steps.h"

#include "common/entry_fields.h"
#include "common/screen.h"

namespace common {

FieldAnswer askField(Session& session, const FormField& field, bool& backedOut) {
  FieldAnswer answer;
  if (field.kind == FormField::Kind::number) {
    numberField(session, field.x, field.y, answer.value, backedOut, field.limit, field.digits);
  } else {
    // textField moves x, so it gets a copy and the field's own cell stays as the form gave it.
    int x = field.x;
    int position = 0;
    textField(session, x, field.y, position, answer.text, backedOut, field.limit, field.upperCase);
  }
  return answer;
}

StepAnswer yesOrNoStep(Session& session, const FieldAnswer& field, const std::string& complaint,
                       char& answer) {
  // Only capitals count, so the field must upper-case its letter; a refused letter leaves `answer`
  // untouched.
  if (field.letter() != 'Y' && field.letter() != 'N') {
    showMessage(session, complaint);
    return StepAnswer::again;
  }
  answer = field.letter();
  return StepAnswer::ends;
}

void eraseCells(const Session& session, const CellRun& cells) {
  for (int k = 0; k < cells.count; ++k) eraseCell(session, cells.x + cells.dx * k, cells.y);
}

}  // namespace common
