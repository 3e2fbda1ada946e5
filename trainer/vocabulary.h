// The vocabulary in memory: the screens of one lesson file and the characters
// that they use, picked out of the character file named in the settings.
#pragma once

#include <cstdint>

#include "trainer/tibren_state.h"

namespace trainer {

// The most screens a lesson can hold: studyList needs a slot for END_MARK
// after the last one.
constexpr int MAX_SCREENS = LESSON_SLOTS - 1;

// Loads the lesson file and its characters, with the loading screen and the
// messages of each failure; `loaded` becomes true only when both files were
// read. studyList is the whole lesson afterwards, whatever happened.
void loadVocabulary(TibrenState& state, bool& loaded);

// Makes all 190 slots of characterTable empty.
void resetCharacterTable(TibrenState& state);

// Looks `number` up in neededCharacters: sets `found` when it is listed (never
// clears it) and gives the slot of END_MARK in `endPosition`. Ends the program
// with exit code 1 when the list is full.
void noteNeededCharacter(TibrenState& state, int16_t number, bool& found, int& endPosition);

// studyList := 1, 2, ..., screenCount, END_MARK.
void studyWholeLesson(TibrenState& state);

}  // namespace trainer
