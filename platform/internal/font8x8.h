// Inside the platform layer: the 8 x 8 text font, one glyph per byte value.
#pragma once

#include <cstdint>

#include "platform/internal/internal_only.h"

namespace platform {

extern const uint8_t FONT_8X8[256][8];

}  // namespace platform
