// PinYin syllables spelled in Yale and in Wade-Giles, as the lesson files of
// those methods (YAL, WAD) write them, and back: the data tool spells the
// word lists' readings with these tables, the programs read the spellings
// back to PinYin to say them. Letters in lower case; Wade-Giles writes its ü
// as v here (the records hold a U under the marks with the dots).
#pragma once

#include <cstddef>
#include <string>

namespace common {

// 'Y' Yale, 'W' Wade-Giles. False when the method has no spelling for the
// syllable (lower case PinYin, v for ü).
bool spellPinyin(const std::string& pinyin, char method, std::string& spelled);

// The PinYin syllable that `spelled` (lower case, as spellPinyin makes it) is
// in `method`; false for a spelling of no syllable.
bool pinyinOf(const std::string& spelled, char method, std::string& pinyin);

// The letter a syllable's tone mark stands over (0-based): a, then e, then the
// o of ou, else the last vowel; a syllable without one (Yale r, dz) has it
// over its last letter.
size_t toneMarkLetter(const std::string& letters);

// Whether `letters` (lower case, v for ü) is a syllable of standard PinYin.
bool isPinyinSyllable(const std::string& letters);

}  // namespace common
