// The time of day as UTC milliseconds since 1970, for time stamps that go into
// files (the review log). Set to a fixed start, it runs on from there with the
// machine's clock, which is virtual when headless: a test then takes its
// answers on the days it chooses.
#pragma once

#include <cstdint>

#include "platform/calendar.h"

namespace platform {

int64_t utcNow_ms();
// From now on utcNow_ms() is start_ms plus the milliseconds since the program
// started.
void setUtcClockStart(int64_t start_ms);
// The same for the current machine alone (a program's option of its clock,
// TIBREN's --review-clock).
void setMachineClockStart(int64_t start_ms);

}  // namespace platform
