// MELDOR, the lesson editor: its main menu and its entry function.
#pragma once

#include "lesson_editor/meldor_state.h"

namespace lesson_editor {

// One pass of the main menu: draws it, reads the command letter and carries it out.
void mainMenuPass(MeldorState& state);

}  // namespace lesson_editor

// The program: start-up, title screen, the main menu until Q. Returns 0; every
// other end unwinds as ProgramEnd.
int meldorMain();
