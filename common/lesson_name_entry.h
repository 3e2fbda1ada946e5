// The entry of a lesson file name on the screen: MELDOR's new name, and the
// method letter that TIBREN and MELDOR ask under a cursor.
#pragma once

#include <string>

#include "common/screens_only.h"

namespace common {

struct Session;

// Where a lesson file name is typed: eight cells from (120, 180), the dot,
// and the romanization method in the ninth cell.
constexpr int LESSON_NAME_X = 120;
constexpr int LESSON_NAME_Y = 180;
constexpr int LESSON_NAME_LENGTH = 8;
constexpr int LESSON_NAME_DOT_X = 184;
constexpr int LESSON_NAME_METHOD_X = 192;

// The ninth key of a lesson file name, asked under a cursor in its cell: a
// method letter P, W, Y or C (upper-cased), or backspace for a fresh name; any
// other key is answered with the complaint.
char readLessonMethodKey(Session& session, const std::string& complaint);
// Erases the method cell, the dot and the name's cells but the first, which
// the cursor of the fresh name covers.
void eraseLessonName(const Session& session);

// MELDOR's entry of a new lesson file name in the lower part of the screen; on
// success it replaces settings.lessonFile, on backing out it leaves it.
void enterLessonFileName(Session& session);

}  // namespace common
