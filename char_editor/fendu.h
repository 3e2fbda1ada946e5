// FENDU, the character editor: its main menu and its entry function.
#pragma once

#include "char_editor/fendu_state.h"

namespace char_editor {

// Draws the menu, reads one key into fendu.command and runs the command.
void mainMenu(FenduState& fendu);

}  // namespace char_editor

// The program: start-up, title screen, the main menu until Q. Returns 0; every
// other end unwinds as ProgramEnd.
int fenduMain();
