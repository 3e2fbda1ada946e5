#include "tools/syllable_spelling.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

#include "common/romanization.h"

namespace cardtool {

bool spellSyllable(const Syllable& syllable, char method, SoundOfSyllable& sound) {
  std::string spelled;
  if (!common::spellPinyin(syllable.letters, method == 'Y' ? 'Y' : 'W', spelled))
    return false;
  sound.toneNumber = syllable.tone >= 1 && syllable.tone <= 4 ? syllable.tone : 5;
  sound.tonePlace =
      sound.toneNumber == 5 ? 0 : static_cast<int>(common::toneMarkLetter(spelled)) + 1;
  const size_t u = spelled.find('v');
  if (u != std::string::npos) {
    // Wade-Giles ü: a U under the marks that have the dots, the third tone's
    // (6) and the dots alone for the neutral tone (7); the other tones have
    // none, and the records' letters no ü.
    if (syllable.tone != 3 && syllable.tone != 5)
      return false;
    spelled[u] = 'u';
    sound.toneNumber = syllable.tone == 3 ? 6 : 7;
    sound.tonePlace = static_cast<int>(u) + 1;
  }
  for (char& c : spelled) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  sound.letters = spelled;
  return true;
}

}  // namespace cardtool
