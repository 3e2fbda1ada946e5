// Paging through the character file record by record.
#pragma once

#include "char_editor/fendu_state.h"
#include "common/dialog_state.h"

namespace char_editor {

// Pages through characterFile from record 0; sets `done` to done when the
// listing ends. Each record shown becomes currentCharacter.
void listCharacterFile(FenduState& fendu, common::DialogState& done);
// Clears the screen and draws currentCharacter as the listing shows it.
void showListEntry(FenduState& fendu);

}  // namespace char_editor
