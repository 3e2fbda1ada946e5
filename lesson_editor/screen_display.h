// Drawing the current screen, and loading its characters into the display slots.
#pragma once

#include "lesson_editor/meldor_state.h"

namespace lesson_editor {

// Clears the screen and draws the current screen: four bands of one choice each,
// the rules and the footer with the lesson file and the screen number.
void showCurrentScreen(MeldorState& state);

// Clears the screen and fills the display slots from the character file; a
// number that the file does not hold leaves its slot as it was.
void loadDisplayCharacters(MeldorState& state);

}  // namespace lesson_editor
