// The multiple-choice test: every screen asked once in random order, the four
// choices offered in random positions, the missed screens reviewed at the end.
#pragma once

#include "common/dialog_state.h"
#include "common/lesson_file.h"
#include "trainer/tibren_state.h"

namespace trainer {

// Runs one whole test and sets `done` to done at its end.
void runTest(TibrenState& state, common::DialogState& done);

// questionOrder[1..screenCount] and choiceOrder[1..4]: uniform random
// permutations, filled from the last slot to the first.
void shuffleQuestions(TibrenState& state);
void shuffleChoices(TibrenState& state);

void drawCharacterQuestionBorder();
void drawEnglishQuestionBorder();
void drawSoundQuestionBorder();

}  // namespace trainer
