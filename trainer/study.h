// Study mode: the screens of studyList one by one, the word of each in
// characters, romanization and English.
#pragma once

#include "common/dialog_state.h"
#include "trainer/tibren_state.h"

namespace trainer {

// Shows the screens of studyList until Q or past the last one, makes studyList
// the whole lesson again and sets `done` to done.
void studyScreens(TibrenState& state, common::DialogState& done);

}  // namespace trainer
