// What a choice of a lesson screen sounds like, as the speech voice reads it:
// its sound cut into PinYin syllables, each with the tone number of its slot
// ("ni3 hao3", "lv3", "xie4 xie5"). The screens hold the letters in capitals,
// the words as the romanization joins them, and for each syllable a tone
// number and the letter its mark stands over; the cut is the one that gives
// every slot a syllable of its own, with its tone mark inside it.
#pragma once

#include <string>
#include <vector>

#include "common/lesson_file.h"

namespace common {

struct SpokenSyllable {
  std::string letters;  // PinYin in lower case, v for ü
  int tone = 5;         // 1..4, 5 neutral
  int first = 0;        // its letters in the sound: positions first..last (1-based)
  int last = 0;
  bool operator==(const SpokenSyllable&) const = default;
};

struct SpokenSound {
  std::vector<SpokenSyllable> syllables;
  // Empty when the sound can be said; otherwise why it stays silent.
  std::string note;
  // "ni3 hao3": the syllables with their tone digits, blank between them.
  std::string text() const;
};

// The sound of `choice` (1..4) of a screen of a lesson in `method` (the ninth
// letter of its name: P PinYin, Y Yale, W Wade-Giles, C other).
SpokenSound spokenSound(const LessonScreen& screen, int choice, char method);

// The romanization method of a lesson file name (its extension): P, Y, W or C;
// '?' for a name without one of those.
char lessonMethod(const std::string& lessonFile);

// Says `choice` of `screen` when speech is on (--speak): in the background,
// stopping what was being said; a sound the voice cannot read stays silent
// with its reason in the trace. Does nothing without --speak.
void sayChoice(const LessonScreen& screen, int choice, const std::string& lessonFile);

}  // namespace common
