// The keyboard: one byte at a time, blocking, without echo. A special key
// (cursor, function key) arrives as 0 and then its PC scan code.
#pragma once

#include <cstdint>

namespace platform {

// Waits for the next key. Keys typed ahead stay queued. When no key can come any
// more (headless keys used up, window closed) the program ends from here.
uint8_t readKey();

}  // namespace platform
