// PinYin syllables spelled in Yale and in Wade-Giles, as the lesson files of
// those methods (YAL, WAD) write them: capitals, with the letter under the tone
// mark. The records' letters have no ü: where a method needs one (Wade-Giles
// chü, hsüeh, lü), the syllable has no spelling here.
#pragma once

#include "tools/dictionary.h"

namespace cardtool {

// 'Y' Yale, 'W' Wade-Giles. False when the method has no spelling for the
// syllable here (a Wade-Giles ü, a syllable of a consonant alone).
bool spellSyllable(const Syllable& syllable, char method, SoundOfSyllable& sound);

}  // namespace cardtool
