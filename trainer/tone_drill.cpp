#include "trainer/tone_drill.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "common/romanization.h"
#include "common/spoken_sound.h"
#include "platform/random.h"

namespace trainer {

namespace {

constexpr int SLOTS = 4;
constexpr int NEUTRAL = 5;

// One syllable of the word: its tone as said (1..4, 5 neutral), whether its
// vowel is ü (marks 6 and 7 carry the dots), and the letter for a new mark.
struct DrillSyllable {
  int tone = NEUTRAL;
  bool umlaut = false;
  int place = 0;      // as stored
  int markPlace = 0;  // where a mark goes when the stored place is 0 (0: unknown)
  bool mayChange = true;
};

int spokenTone(int stored) {
  if (stored >= 1 && stored <= 4)
    return stored;
  return stored == 6 ? 3 : NEUTRAL;  // 6: ǚ; 7, 5, 0: no tone
}

// The mark drawn for a tone: over ü the third and the neutral tone have the
// dots (6, 7); the marks of the other tones have none, so there they stand
// over a plain u.
int storedTone(int tone, bool umlaut) {
  if (umlaut && tone == 3)
    return 6;
  if (umlaut && tone == NEUTRAL)
    return 7;
  return tone;
}

bool slotUsed(const common::LessonScreen& screen, int s) {
  const int tone = screen.toneNumber[0][s];
  return screen.characterNumber[0][s] != 0 || screen.tonePlace[0][s] != 0 ||
         (tone >= 1 && tone <= 7 && tone != 5);
}

}  // namespace

bool toneDrillScreen(const common::LessonScreen& screen, char method, common::LessonScreen& drill) {
  int n = 0;
  for (int s = 0; s < SLOTS; ++s)
    if (slotUsed(screen, s))
      n = s + 1;
  if (n == 0)
    return false;
  const common::SpokenSound sound = common::spokenSound(screen, 1, method);
  std::vector<DrillSyllable> word(static_cast<size_t>(n));
  for (int s = 0; s < n; ++s) {
    DrillSyllable& syllable = word[static_cast<size_t>(s)];
    const int stored = screen.toneNumber[0][s];
    syllable.tone = spokenTone(stored);
    syllable.umlaut = stored == 6 || stored == 7;
    syllable.place = screen.tonePlace[0][s];
    if (static_cast<size_t>(s) < sound.syllables.size()) {
      const common::SpokenSyllable& cut = sound.syllables[static_cast<size_t>(s)];
      syllable.umlaut = syllable.umlaut || cut.letters.find('v') != std::string::npos;
      // The mark goes over the spelling's own letter (Yale and Wade-Giles
      // spell the syllable otherwise than PinYin).
      std::string spelled = screen.sound[0].str().substr(
          static_cast<size_t>(cut.first - 1), static_cast<size_t>(cut.last - cut.first + 1));
      for (char& ch : spelled) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      syllable.markPlace = cut.first + static_cast<int>(common::toneMarkLetter(spelled));
      if (cut.letters == "r")
        syllable.mayChange = false;  // the erhua r has no tone of its own
    }
    if (syllable.place == 0 && syllable.markPlace == 0)
      syllable.mayChange = false;  // no letter known for a mark
  }

  // The plausible wrong answers: the word with one syllable said in another
  // tone. A word's first syllable is never neutral.
  struct Change {
    int syllable, tone;
  };
  std::vector<Change> changes;
  for (int s = 0; s < n; ++s) {
    const DrillSyllable& syllable = word[static_cast<size_t>(s)];
    if (!syllable.mayChange)
      continue;
    for (int tone = 1; tone <= NEUTRAL; ++tone) {
      if (tone != syllable.tone && !(tone == NEUTRAL && s == 0))
        changes.push_back({s, tone});
    }
  }
  if (changes.size() < 3)
    return false;

  drill = screen;
  for (int c = 1; c < 4; ++c) {
    const int pick = platform::random(static_cast<int>(changes.size()));
    const Change change = changes[static_cast<size_t>(pick)];
    changes.erase(changes.begin() + pick);
    drill.meaning[c] = screen.meaning[0];
    drill.sound[c] = screen.sound[0];
    drill.characterNumber[c] = screen.characterNumber[0];
    drill.toneNumber[c] = screen.toneNumber[0];
    drill.tonePlace[c] = screen.tonePlace[0];
    const DrillSyllable& syllable = word[static_cast<size_t>(change.syllable)];
    drill.toneNumber[c][change.syllable] =
        static_cast<uint8_t>(storedTone(change.tone, syllable.umlaut));
    if (syllable.place == 0)
      drill.tonePlace[c][change.syllable] = static_cast<uint8_t>(syllable.markPlace);
  }
  return true;
}

}  // namespace trainer
