// The time of day as UTC milliseconds since 1970, for time stamps that go into
// files (the review log). Set to a fixed start, it runs on from there with the
// machine's clock, which is virtual when headless: a test then takes its
// answers on the days it chooses.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

int64_t utcNow_ms();
// From now on utcNow_ms() is start_ms plus the milliseconds since the program
// started.
void setUtcClockStart(int64_t start_ms);

// Exactly YYYY-MM-DDTHH:MM:SS.mmmZ (a proleptic Gregorian date, UTC) to
// milliseconds since 1970; false for anything else, 31 April included.
bool parseUtcTime(std::string_view text, int64_t& ms);
// As a person types a start: YYYY-MM-DD (midnight), YYYY-MM-DDTHH:MM:SSZ or
// the whole form above.
bool parseClockStart(std::string text, int64_t& ms);

}  // namespace platform
