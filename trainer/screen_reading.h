// The trainer's drawings in words, for a screen reader (the page's region of
// the screen's texts): a word's characters as characters, its sound with its
// tone marks, where the screen draws them. Only where a screen reader listens
// (platform::drawingsDescribed); elsewhere nothing is read or done.
#pragma once

#include "common/lesson_file.h"
#include "trainer/tibren_state.h"

namespace trainer {

// The characters of the loaded lesson as the character table beside the
// character file names them (HANZI.TXT: its short or long forms, as the
// settings choose); none without the table.
void loadCharacterNames(TibrenState& state);

// The characters of `choice`, drawn at (x, y).
void describeCharacters(const TibrenState& state, int x, int y, const common::LessonScreen& screen,
                        int choice);

// The sound of `choice` with its tone marks in place of its letters, which
// are written at (x, y) (the marks are drawn above them).
void describeToneMarks(const TibrenState& state, int x, int y, const common::LessonScreen& screen,
                       int choice);

}  // namespace trainer
