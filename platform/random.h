#pragma once

namespace platform {

// Seeds the generator from the time of day; does nothing when a fixed seed was
// given with --seed, so that a whole run is reproducible.
void randomize();
// A whole number uniformly distributed in 0..n-1 (0 when n <= 0).
int random(int n);

}  // namespace platform
