// What a choice of a lesson screen sounds like, as the speech voice reads it:
// its sound cut into PinYin syllables, each with the tone number of its slot
// ("ni3 hao3", "lv3", "xie4 xie5"). The screens hold the letters in capitals,
// the words as the romanization joins them, and for each syllable a tone
// number and the letter its mark stands over; the cut is the one that gives
// every slot a syllable of its own, with its tone mark inside it.
//
// What is said follows the spoken language where the letters do not: the
// erhua r (哪儿 NAR, Yale NAR, Wade-Giles NARH) is said with the syllable
// before it ("nar3"), and 一 and 不 change their tones before others (一个
// yi2 ge5, 一起 yi4 qi3, 不要 bu2 yao4). The lesson's own tones stay as they
// are written; the voice applies the third-tone change itself.
#pragma once

#include <string>
#include <vector>

#include "common/lesson_file.h"

namespace common {

struct SpokenSyllable {
  std::string letters;  // PinYin in lower case, v for ü; "r" the erhua r
  int tone = 5;         // 1..4, 5 neutral: as the lesson writes it
  int said = 5;         // as it is said: the changes of 一 and 不 applied
  int first = 0;        // its letters in the sound: positions first..last (1-based)
  int last = 0;
  bool operator==(const SpokenSyllable&) const = default;
};

struct SpokenSound {
  std::vector<SpokenSyllable> syllables;
  // Empty when the sound can be said; otherwise why it stays silent.
  std::string note;
  // "ni3 hao3": the syllables with the tone digits they are said with,
  // blank between them; the erhua r joins the syllable before ("nar3").
  std::string text() const;
  // As a listener hears it: text() with the voice's third-tone change (a
  // third tone before another third is said as a second, along a run too:
  // "ke2 yi3", "wo2 hen2 hao3"). Two sounds heard alike are one answer.
  std::string heard() const;
};

// The sound of `choice` (1..4) of a screen of a lesson in `method` (the ninth
// letter of its name: P PinYin, Y Yale, W Wade-Giles, C other).
SpokenSound spokenSound(const LessonScreen& screen, int choice, char method);

// The sound as PinYin with its tone marks, as the lesson writes the tones
// ("nǐ hǎo", "nǚ'ér", "nàr"), syllables of one word joined: for a screen
// reader, which cannot see the marks drawn over the letters. Empty for a
// sound that cannot be cut into syllables.
std::string markedPinyin(const SpokenSound& sound, const LessonScreen& screen, int choice);

// The romanization method of a lesson file name (its extension): P, Y, W or C;
// '?' for a name without one of those.
char lessonMethod(const std::string& lessonFile);

// Says `choice` of `screen` when speech is on (--speak): in the background,
// stopping what was being said; a sound the voice cannot read stays silent
// with its reason in the trace. Does nothing without --speak.
void sayChoice(const LessonScreen& screen, int choice, const std::string& lessonFile);

}  // namespace common
