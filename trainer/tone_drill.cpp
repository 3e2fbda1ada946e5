#include "trainer/tone_drill.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "common/romanization.h"
#include "common/spoken_sound.h"
#include "common/synonym_rule.h"
#include "platform/random.h"
#include "trainer/tibren_state.h"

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

// The word with one syllable in another tone: its tone numbers and places.
DrillAlternative changed(const common::LessonScreen& screen, const DrillSyllable& syllable, int s,
                         int tone) {
  DrillAlternative alternative{screen.toneNumber[0], screen.tonePlace[0]};
  alternative.toneNumber[static_cast<size_t>(s)] =
      static_cast<uint8_t>(storedTone(tone, syllable.umlaut));
  if (syllable.place == 0)
    alternative.tonePlace[static_cast<size_t>(s)] = static_cast<uint8_t>(syllable.markPlace);
  return alternative;
}

// The sound of choice 1 of `screen` with the tones of `alternative`.
common::SpokenSound soundWith(const common::LessonScreen& screen,
                              const DrillAlternative& alternative, char method) {
  common::LessonScreen word = screen;
  word.toneNumber[0] = alternative.toneNumber;
  word.tonePlace[0] = alternative.tonePlace;
  return common::spokenSound(word, 1, method);
}

// Whether a word of the lesson is heard as `heard` and means what `meaning`
// means: a synonym, no wrong answer.
bool heardAsASynonym(const std::string& heard, const std::string& meaning, char method,
                     std::span<const common::LessonScreen> words) {
  for (const common::LessonScreen& other : words) {
    for (int c = 1; c <= 4; ++c) {
      if (!common::sharesMeaning(other.meaning[c - 1].str(), meaning))
        continue;
      const common::SpokenSound sound = common::spokenSound(other, c, method);
      if (sound.note.empty() && sound.heard() == heard)
        return true;
    }
  }
  return false;
}

}  // namespace

DrillContext::Reading readingOf(const common::CharacterRecord& character) {
  DrillContext::Reading reading;
  for (char c : character.pinyin.str())
    if (c != ' ')
      reading.pinyin += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The character files write ü as U under the marks with the dots.
  const size_t u = reading.pinyin.find('u');
  if ((character.toneNumber == 6 || character.toneNumber == 7) && u != std::string::npos)
    reading.pinyin[u] = 'v';
  reading.tone = spokenTone(character.toneNumber);
  return reading;
}

std::vector<DrillAlternative> drillAlternatives(const common::LessonScreen& screen, char method,
                                                const DrillContext& context) {
  std::vector<DrillAlternative> alternatives;
  int n = 0;
  for (int s = 0; s < SLOTS; ++s)
    if (slotUsed(screen, s))
      n = s + 1;
  if (n == 0)
    return alternatives;
  const common::SpokenSound sound = common::spokenSound(screen, 1, method);
  const std::string heard = sound.note.empty() ? sound.heard() : std::string();
  const std::string meaning = screen.meaning[0].str();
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
  for (int s = 0; s < n; ++s) {
    const DrillSyllable& syllable = word[static_cast<size_t>(s)];
    if (!syllable.mayChange)
      continue;
    // The character's own reading, when the syllable is spelled as it is.
    int own = 0;
    if (context.characterReading && static_cast<size_t>(s) < sound.syllables.size()) {
      const DrillContext::Reading reading = context.characterReading(screen.characterNumber[0][s]);
      if (reading.pinyin == sound.syllables[static_cast<size_t>(s)].letters)
        own = reading.tone;
    }
    for (int tone = 1; tone <= NEUTRAL; ++tone) {
      if (tone == syllable.tone || (tone == NEUTRAL && s == 0) || tone == own)
        continue;
      // A third tone before another may be said as a second, whichever way a
      // speaker groups a run (zhǎn lán guǎn beside zhán lán guǎn).
      if (tone == 2 && syllable.tone == 3 && s + 1 < n &&
          word[static_cast<size_t>(s + 1)].tone == 3)
        continue;
      const DrillAlternative alternative = changed(screen, syllable, s, tone);
      if (!heard.empty()) {
        const common::SpokenSound other = soundWith(screen, alternative, method);
        if (other.note.empty() && (other.heard() == heard ||
                                   heardAsASynonym(other.heard(), meaning, method, context.words)))
          continue;
      }
      alternatives.push_back(alternative);
    }
  }
  return alternatives;
}

bool toneDrillScreen(const common::LessonScreen& screen, char method, common::LessonScreen& drill,
                     const DrillContext& context) {
  std::vector<DrillAlternative> alternatives = drillAlternatives(screen, method, context);
  if (alternatives.size() < 3)
    return false;
  drill = screen;
  for (int c = 1; c < 4; ++c) {
    const int pick = platform::random(static_cast<int>(alternatives.size()));
    const DrillAlternative alternative = alternatives[static_cast<size_t>(pick)];
    alternatives.erase(alternatives.begin() + pick);
    drill.meaning[c] = screen.meaning[0];
    drill.sound[c] = screen.sound[0];
    drill.characterNumber[c] = screen.characterNumber[0];
    drill.toneNumber[c] = alternative.toneNumber;
    drill.tonePlace[c] = alternative.tonePlace;
  }
  return true;
}

DrillContext drillContext(const TibrenState& state) {
  DrillContext context;
  context.characterReading = [&state](int number) {
    for (size_t i = 1; i < state.characterTable.size() && number != 0; ++i) {
      const common::CharacterRecord& character = state.characterTable[i];
      if (character.dictionaryNumber == number)
        return readingOf(character);
    }
    return DrillContext::Reading{};
  };
  context.words =
      std::span<const common::LessonScreen>(state.lessonTable.data() + 1, state.screenCount);
  return context;
}

}  // namespace trainer
