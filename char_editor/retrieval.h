// Fetching a saved character by its dictionary number.
#pragma once

#include "char_editor/fendu.h"

namespace char_editor {

// Asks for a number and looks it up in characterFile; sets answer to 'Y' when
// the user is done, leaves it 'N' to be asked again.
void retrieveCharacter(FenduState& fendu, char& answer);

}  // namespace char_editor
