// The tone drill (--tones): a test in which the characters or the meaning of
// a word are given and the four choices are its own syllables with different
// tones, made afresh for every question from the screen's sound.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"

namespace trainer {

// What the drill knows beside the word, so that no wrong choice is one a
// speaker says: the characters' own readings, and the other words.
struct DrillContext {
  // The reading of a character (by its number) as the character file gives
  // it: PinYin in lower case (v for ü) and its tone 1..5; tone 0 when unknown.
  struct Reading {
    std::string pinyin;
    int tone = 0;
  };
  std::function<Reading(int characterNumber)> characterReading;
  // The lesson's screens: a choice heard as another of their words that
  // shares the word's meaning (the one synonym rule) is no wrong answer.
  std::span<const common::LessonScreen> words;
};

// One wrong choice: the word's tone numbers and tone places with one
// syllable changed.
struct DrillAlternative {
  std::array<uint8_t, 4> toneNumber{};
  std::array<uint8_t, 4> tonePlace{};
};

// Every wrong choice the drill may offer for choice 1 of `screen`: its
// sound with one syllable in another tone (a first syllable never neutral,
// an erhua r never), leaving out what is heard as the word itself (the
// voice's third-tone change, in a run whichever way it is grouped, 一 and 不:
// 可以 kéyǐ, 一起 yìqǐ, 不要 búyào), a
// syllable in its character's own reading (the dictionary's, as 东西 dōngxī
// beside dōngxi, and the Taiwan reading of a neutral tone: 認識 rènshì), and
// a word of the lesson heard alike whose meaning shares the word's.
std::vector<DrillAlternative> drillAlternatives(const common::LessonScreen& screen, char method,
                                                const DrillContext& context = {});

// The screen as the drill offers it: choice 1 is the screen's word, choices
// 2..4 three of its drillAlternatives (no two alike), each drawn with the
// suite's marks over the letter the tone belongs on. False when the word has
// no syllable to ask (no tone slot in use). `method` is the lesson's
// romanization (P, Y, W, C): where the sound can be cut into its syllables,
// a syllable without a mark can be given one; otherwise only the syllables
// that have a mark change. False also when fewer than three are left.
bool toneDrillScreen(const common::LessonScreen& screen, char method, common::LessonScreen& drill,
                     const DrillContext& context = {});

// A character's reading as DrillContext takes it.
DrillContext::Reading readingOf(const common::CharacterRecord& character);

struct TibrenState;
// The drill's context in TIBREN: the loaded characters and the lesson.
DrillContext drillContext(const TibrenState& state);

}  // namespace trainer
