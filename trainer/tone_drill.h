// The tone drill (--tones): a test in which the characters or the meaning of
// a word are given and the four choices are its own syllables with different
// tones, made afresh for every question from the screen's sound.
#pragma once

#include "common/lesson_file.h"

namespace trainer {

// The screen as the drill offers it: choice 1 is the screen's word, choices
// 2..4 its sound with three other tones (no two alike), each drawn with the
// suite's marks over the letter the tone belongs on. False when the word has
// no syllable to ask (no tone slot in use). `method` is the lesson's
// romanization (P, Y, W, C): where the sound can be cut into its syllables,
// a syllable without a mark can be given one; otherwise only the syllables
// that have a mark change.
bool toneDrillScreen(const common::LessonScreen& screen, char method, common::LessonScreen& drill);

}  // namespace trainer
