// The test-defaults dialog: what the test gives and what the student selects,
// and the form of characters (which character file is used).
#pragma once

#include "trainer/tibren.h"

namespace trainer {

// One pass: draws the dialog, handles one option and returns; `done` becomes
// 'Q' on Q, which also rewrites ZUZO.SHU.
void testDefaultsDialog(TibrenState& state, char& done);

void drawTestDefaultsBorder();

// True for the six pairs of what the test gives and what the student selects
// that option G offers.
bool isOfferedPair(char givenKind, char selectKind);

}  // namespace trainer
