// Storing the current screen in the lesson file and fetching screens back.
#pragma once

#include "lesson_editor/meldor_state.h"

namespace lesson_editor {

// Appends the current screen, or overwrites the stored screen of its number
// when the user agrees; creates the lesson file with its header when missing.
void saveCurrentScreen(MeldorState& state);

// One pass of the retrieve: asks a number and shows the screen found. done
// becomes 'Y' when the user accepts the screen or gives up.
void retrieveScreen(MeldorState& state, char& done);

}  // namespace lesson_editor
