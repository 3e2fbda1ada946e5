// The display-defaults dialog of the three programs: one pass per call.
#pragma once

#include "common/session.h"

namespace common {

// One pass: draws the menu with the current values, handles one option, saves
// and re-applies as the program does. The done flag becomes 'Q' (TIBREN, FENDU)
// or 'Y' (MELDOR) when the user chose Q.
void changeDisplayDefaults(Session& session, char& done);

}  // namespace common
