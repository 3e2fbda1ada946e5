// Writing practice (tibren --write): the test gives each word's meaning and
// sound, with its tone marks, and the learner writes its characters one at a
// time in a grid, stroke by stroke, with the mouse, a finger or a pen. Each
// stroke is matched against the next stroke of the character (stroke_match.h):
// a match is drawn as the record has it, a miss is shown and taken away, and
// after three misses of one stroke it is shown as a hint. After a character's
// last stroke the whole character is drawn.
//
// Keys (the table of the opt-in test kinds in the manual): H shows the next
// stroke as a hint, S skips the character, G gives up the word (its
// characters are drawn whole), Q ends the test as in the multiple-choice test.
#pragma once

#include <cstdint>

#include "common/review_schedule.h"
#include "trainer/review.h"
#include "trainer/test_kinds.h"
#include "trainer/tibren_state.h"

namespace trainer {

// The grid written in: grid point (x, y) is the screen's pixel
// (WRITING_BOX_X + R(3 x), WRITING_BOX_Y + R(3 y)).
constexpr int WRITING_BOX_X = 152, WRITING_BOX_Y = 36;
constexpr double WRITING_BOX_SCALE = 3;

struct WrittenWord {
  bool asked = false;  // false: no character of the word can be written (none loaded)
  bool quit = false;   // Q: the test ends; the word is not graded
  common::Grade grade = common::Grade::good;
  int misses = 0;   // strokes missed, hints asked
  int strokes = 0;  // strokes written
  int64_t writing_ms = 0;
};

// Asks the word of lessonTable[k] to be written and grades it.
WrittenWord writeWord(TibrenState& state, int k);

// With --review: the word written as a card of the written kind, its grade
// and, in the choice field, 1 + its misses (4 for three or more, a character
// skipped, or the word given up). False when the log could not be written.
bool logWrittenWord(TibrenState& state, AnswerQueue& answers, int k, const TestKinds& kinds,
                    const WrittenWord& word);

}  // namespace trainer
