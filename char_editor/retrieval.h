// Fetching a saved character by its dictionary number.
#pragma once

#include "char_editor/fendu_state.h"
#include "common/dialog_state.h"

namespace char_editor {

// Asks for a number and looks it up in characterFile; sets `done` to done when
// the user is done, leaves it open to be asked again.
void retrieveCharacter(FenduState& fendu, common::DialogState& done);

}  // namespace char_editor
