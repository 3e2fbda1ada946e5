// What every program holds from start-up to its end: which program it is, its
// settings, and the two off-screen images.
#pragma once

#include "common/screens_only.h"
#include "common/settings.h"
#include "platform/graphics.h"

namespace common {

struct Session {
  ProgramId program = ProgramId::tibren;
  SettingsRecord settings;
  platform::Image screenSaveBuffer;
  platform::Image blankCell;
};

}  // namespace common
