// The size of the CGA screen the programs draw on, in pixels.
#pragma once

namespace platform {

constexpr int SCREEN_WIDTH = 320;
constexpr int SCREEN_HEIGHT = 200;

}  // namespace platform
