// The listening test (--listen): the word of each question is only said.
// In its place the screen shows a loudspeaker and "R  hear it again"; the
// learner chooses its characters or its meaning, and R says it again. The
// key R exists only with --listen.
#pragma once

#include "common/lesson_file.h"
#include "trainer/tibren_state.h"

namespace trainer {

// The question's place: the border and the mark to hear the word again.
void drawHeardQuestion();

// Says the word (choice 1 of `word`) and reads the answer: 1..4 or Q as in
// the test, R says the word again (also a tap on the mark's line); with
// `undo` (--review) U as in the test, taking the last answer back.
char readHeardAnswer(TibrenState& state, const common::LessonScreen& word, char selectKind,
                     bool undo);

}  // namespace trainer
