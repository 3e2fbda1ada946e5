// TIBREN, the flash-card trainer: its main menu and its entry function.
#pragma once

#include "trainer/tibren_state.h"

namespace trainer {

// The band of interlocking spirals across the top of the main menu.
void drawMenuBorder();

// One visit of the main menu: draws it, reads a command letter into `command`
// and carries the command out.
void mainMenu(TibrenState& state, char& command);

}  // namespace trainer

// The program: start-up, title screen, the main menu until Q. Returns 0; every
// other end unwinds as ProgramEnd.
int tibrenMain();
