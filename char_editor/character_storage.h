// Saving the current character into SHORT.FRM, LONG.FRM or both, with the
// overwrite question, and keeping each file in ascending dictionary number.
#pragma once

#include <string>

#include "char_editor/fendu_state.h"

namespace char_editor {

// The main menu's "S": the target file or files from characterForm.
void saveCharacter(FenduState& fendu);
// Writes currentCharacter into the named (blank-padded) file: asks before
// overwriting a record of the same number, otherwise adds the character and
// sorts in one replacement of the whole file (a missing file is made with its
// header record in the same step).
void writeCharacterToFile(FenduState& fendu, const std::string& name);
// Puts the named file into ascending dictionary number, the header record
// first, by replacing it with a sorted copy (written in place where no copy
// can be made beside it).
void sortCharacterFile(FenduState& fendu, const std::string& name);

}  // namespace char_editor
