// The first thing each program does: the settings read from ZUZO.SHU, or the
// file made anew with the program's own notices on the screen.
#pragma once

#include "common/screens_only.h"

namespace common {

struct Session;
// Fills session.settings from ZUZO.SHU or creates the file with the default
// record, with the program's notices; ends the program on a disk problem.
void loadSettings(Session& session);

}  // namespace common
