// The character entry form: the drawing of the current character with its line
// table, and the entry steps for its number, romanization and lines.
#pragma once

#include "char_editor/fendu_state.h"

namespace char_editor {

// Draws currentCharacter on a cleared screen: grid, line table, lines, tone
// mark, pinyin, number, tone and place.
void drawCharacterForm(FenduState& fendu);
// One pass: the form and one command key (Q, N, P, I or blank), returned in key.
void editMenu(FenduState& fendu, char& key);
// The entry steps; each sets its answer letter (Y ends the first two, N the last).
void enterDictionaryNumber(FenduState& fendu, char& answer);
void enterPinyinAndTone(FenduState& fendu, char& answer);
void enterLine(FenduState& fendu, char& answer);

// The 8 characters of pinyin one after the other from (0, 90), as the form and
// the listing show them.
void writeFormPinyin(const common::CharacterRecord& character);

}  // namespace char_editor
