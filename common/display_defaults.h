// The display-defaults dialog of the three programs: one pass per call.
#pragma once

#include "common/dialog_state.h"
#include "common/screens_only.h"
#include "common/session.h"

namespace common {

// One pass: draws the menu with the current values, handles one option, saves
// and re-applies as the program does. `state` becomes done when the user chose Q.
void changeDisplayDefaults(Session& session, DialogState& state);

}  // namespace common
