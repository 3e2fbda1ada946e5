// What one pass of a dialog that its menu repeats reports: still open, or done.
// The menu runs passes until done; the state starts open at each menu command,
// so that the first pass always runs.
#pragma once

#include "common/screens_only.h"

namespace common {

enum class DialogState { open, done };

}  // namespace common
