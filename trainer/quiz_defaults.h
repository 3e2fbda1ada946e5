// The test-defaults dialog: what the test gives and what the student selects,
// and the form of characters (which character file is used).
#pragma once

#include "common/dialog_state.h"
#include "trainer/tibren_state.h"

namespace trainer {

// One pass: draws the dialog, handles one option and returns; `state` becomes
// done on Q, which also rewrites ZUZO.SHU.
void testDefaultsDialog(TibrenState& state, common::DialogState& done);

void drawTestDefaultsBorder();

// True for the six pairs of what the test gives and what the student selects
// that option G offers.
bool isOfferedPair(char givenKind, char selectKind);

}  // namespace trainer
