// The screen sub-menu and the data-entry form that fill in the current screen.
#pragma once

#include "lesson_editor/meldor_state.h"

namespace lesson_editor {

// One pass of the sub-menu; subMenuKey becomes the key chosen (Q, D, S or blank).
void editScreenMenu(MeldorState& state, char& subMenuKey);

// The data-entry form for one choice; result becomes 'Y' when data entry is done
// and 'N' when the user answered N at the end (the choice is then cleared).
void enterChoice(MeldorState& state, char& result);

}  // namespace lesson_editor
