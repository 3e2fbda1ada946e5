#pragma once

#include <cstdint>

namespace platform {

// Waits delay_ms milliseconds (virtual time when headless). Successive pauses are
// timed against absolute deadlines, so a run of them does not drift.
void delay_ms(int delay_ms);

// Milliseconds since the program started (virtual when headless).
uint64_t now_ms();

}  // namespace platform
