/*
 * Picks the time source afresh at each call: the start set for the whole program, then the current
 * machine's, each plus now_ms(), and failing both the system clock.
 */
#include "platform/wall_clock.h"

#include <chrono>
#include <optional>

#include "platform/core/machine_core.h"
#include "platform/timer.h"

namespace platform {

namespace {

std::optional<int64_t> clockStart;

}  // namespace

int64_t utcNow_ms() {
  // Once set, this start hides a machine's own one.
  if (clockStart)
    return *clockStart + static_cast<int64_t>(now_ms());
  if (const Machine* m = currentMachine(); m && m->utcClockStart_ms)
    return *m->utcClockStart_ms + static_cast<int64_t>(now_ms());
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void setUtcClockStart(int64_t start_ms) {
  clockStart = start_ms;
}

void setMachineClockStart(int64_t start_ms) {
  requireMachine("setMachineClockStart").utcClockStart_ms = start_ms;
}

}  // namespace platform
