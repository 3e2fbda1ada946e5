// Study mode: the screens of studyList one by one, the word of each in
// characters, romanization and English.
#pragma once

#include "trainer/tibren.h"

namespace trainer {

// Shows the screens of studyList until Q or past the last one, makes studyList
// the whole lesson again and sets `done` to 'Y'.
void studyScreens(TibrenState& state, char& done);

}  // namespace trainer
