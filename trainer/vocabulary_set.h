// The vocabulary-set dialog: shows the lesson file in use and lets the student
// name, load and keep another one.
#pragma once

#include "trainer/tibren.h"

namespace trainer {

// One pass; `done` becomes 'Q' only when the student answers N to the first
// question.
void vocabularySetDialog(TibrenState& state, char& done);

void drawVocabularyBorder();

}  // namespace trainer
