// The daily course of the review: every lesson file of one romanization in a
// folder, asked as one queue, and the fresh wrong choices of its questions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/lesson_file.h"

namespace common {

// True for a plain lesson file name with this extension (letter case aside):
// one to eight letters, digits, "_" or "-", a dot, the extension. A sync tool's
// conflict copy (NAME.sync-conflict-....PIN), a backup (NAME.PIN.bak) and the
// other romanizations' files are not.
bool isCourseLessonName(std::string_view name, std::string_view extension);

// The course of `chosen` (a bare lesson file name) among the names of its
// folder: the lesson files of its extension, in name order (the course order);
// `chosen` is always among them.
std::vector<std::string> courseLessonNames(const std::vector<std::string>& folderNames,
                                           std::string_view chosen);

// The number of characters of choice 1 (its syllables), 0 to 4.
int syllableCount(const LessonScreen& screen);

// Draws three wrong choices for `asked` from the words of `pool` (choice 1 of
// each): the same number of syllables, never the asked word's meaning, sound
// or characters, nor a meaning that shares a key word with it or with another
// one drawn. `draw(n)` gives 0..n-1. False (and `asked` unchanged) when the
// pool has fewer than three such words: then the lesson's own alternatives
// stand.
bool drawFreshChoices(LessonScreen& asked, const std::vector<const LessonScreen*>& pool,
                      int (*draw)(int n));

}  // namespace common
