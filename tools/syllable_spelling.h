// PinYin syllables spelled in Yale and in Wade-Giles, as the lesson files of
// those methods (YAL, WAD) write them: capitals, with the letter under the tone
// mark. The records' letters have no ü: Wade-Giles writes its ü (chü, hsüeh,
// nü) as a U under the marks that have the dots, tone 6 for the third tone and
// 7 for the neutral one; with the other tones it has no spelling here. The
// erhua r is Yale r and Wade-Giles rh, joined to the syllable before it.
#pragma once

#include "tools/dictionary.h"

namespace cardtool {

// 'Y' Yale, 'W' Wade-Giles. False when the method has no spelling for the
// syllable here (a Wade-Giles ü with the first, second or fourth tone, a
// syllable of a consonant alone).
bool spellSyllable(const Syllable& syllable, char method, SoundOfSyllable& sound);

}  // namespace cardtool
