// The cards of the review: one screen asked one way. The kinds a card is asked
// in (what the question gives, what the learner selects) are defined here and
// only here; the review log writes each as its letter, and its reader, the data
// tool's check and the plan accept exactly the letters of this table. A new way
// of asking adds its row.
#pragma once

#include <string>

#include "common/lesson_file.h"

namespace common {

struct CardKind {
  char letter;
  bool given;   // may stand as the question
  bool select;  // may stand as the choices
  const char* what;
};

constexpr CardKind CARD_KINDS[] = {
    {'C', true, true, "the characters"},
    {'R', true, true, "the sound in the romanization"},
    {'E', true, true, "the English meaning"},
    {'T', false, true, "the sound in four tones (the tone drill)"},
    {'S', true, false, "the word heard (the listening test)"},
    {'W', false, true, "the characters written (writing practice)"},
};

// The row of `letter`, or nullptr.
const CardKind* cardKind(char letter);
bool isGivenKind(char letter);
bool isSelectKind(char letter);

// A card's key: the screen number, the given and select kinds and a digest of
// the word the screen teaches, so that a screen changed in the lesson editor
// starts afresh: "12:CR:1f3a9c0e".
std::string cardKey(const LessonScreen& screen, char given, char select);

}  // namespace common
