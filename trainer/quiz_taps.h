// Where a tap answers a question of the test: on each of the four offered
// items (its label and what is drawn beside it) and on "Quit" of the prompt.
#pragma once

#include "common/tap_areas.h"

namespace trainer {

// The test's prompt, at (10, 190).
inline constexpr const char* TEST_PROMPT = "select  correct answer  or  Quit";

// The areas of positions 1..4 for the select kind ('C', 'R', 'E'), and Quit.
common::TapAreas offeredTaps(char selectKind);

}  // namespace trainer
