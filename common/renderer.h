// Drawing characters stroke by stroke, and tone marks.
#pragma once

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/screens_only.h"

namespace common {

// Nearest integer, halves away from zero.
int roundHalfAway(double value);

// The records a program draws from, in search order, and its pause rule:
// TIBREN's characterTable (pause of 2 x strokeDelay before each character),
// MELDOR's sixteen display slots in choice-major order (no pause before).
struct CharacterSource {
  const CharacterRecord* records = nullptr;
  int count = 0;
  bool pauseBefore = false;
  int strokeDelay = 0;
};

// Draws every record with this number at (x, y) and scale, pausing strokeDelay
// after each stroke; the missing-character cross when no record has it;
// nothing for number 0.
void drawCharacter(const CharacterSource& source, int x, int y, int number, double scale);
// The four characters of a choice (1..4), R(60 x scale) apart.
void drawCharacterRow(const CharacterSource& source, int x, int y, double scale,
                      const LessonScreen& screen, int choice);

// A tone mark in the 9 x 7 cell at (x, y); tones other than 1..4, 6, 7 draw nothing.
void drawToneMark(int x, int y, int tone);
// The marks of the four syllables of a choice over its sound written from x.
void drawToneMarkRow(int x, int y, const LessonScreen& screen, int choice);

// FENDU: the tone mark of a character over its pinyin written at (0,90).
void drawFormToneMark(const CharacterRecord& character);
// FENDU's entry form: lines whose x1 is neither 0 nor 99, origin (0,0), scale 1.
void drawFormLines(const CharacterRecord& character, int strokeDelay);
// FENDU's listing: line 1, then on up to the first unused line, origin (100,0).
void drawListingLines(const CharacterRecord& character, int strokeDelay);

}  // namespace common
