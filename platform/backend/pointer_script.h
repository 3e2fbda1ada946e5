// The scripted pointer of --pointer and --pointer-file: presses, moves and
// releases at screen coordinates, the time between them, and keys among them.
//
// Items are separated by blanks or line breaks:
//   down:X,Y  move:X,Y  up:X,Y   the pointer pressed, moved, released at (X, Y)
//   tap:X,Y                      down and up at (X, Y)
//   drag:X,Y/X,Y/.../X,Y@MS      down at the first point, a move to each next
//                                one MS milliseconds apart (16 without @MS),
//                                up at the last
//   wait:MS                      MS milliseconds pass (virtual when headless)
//   keys:KEYS                    keys in the notation of --keys (\x20 a blank)
// X is 0..319 and Y 0..199. The items are taken in order whenever the program
// waits, after the keys of --keys.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/pointer.h"

namespace platform {

struct PointerStep {
  enum class Kind : uint8_t { pointer, wait, keys };
  Kind kind = Kind::pointer;
  PointerEvent event;         // pointer
  int wait_ms = 0;            // wait
  std::vector<uint8_t> keys;  // keys
};

// Appends the steps of `notation`; false with a message (naming the item) on a
// bad item.
bool parsePointerScript(const std::string& notation, std::vector<PointerStep>& steps,
                        std::string& error);

// "down", "move", "up": the action's name in the trace and the notation.
const char* pointerActionName(PointerAction action);

}  // namespace platform
