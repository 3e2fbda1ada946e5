// The vocabulary-set dialog: shows the lesson file in use and lets the student
// name, load and keep another one.
#pragma once

#include "common/dialog_state.h"
#include "trainer/tibren_state.h"

namespace trainer {

// One pass; `done` becomes done only when the student answers N to the first
// question.
void vocabularySetDialog(TibrenState& state, common::DialogState& done);

void drawVocabularyBorder();

}  // namespace trainer
