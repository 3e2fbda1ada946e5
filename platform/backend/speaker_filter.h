// The sound of the PC speaker, made gentle: a square wave at a quarter of full
// scale, faded in and out over a couple of milliseconds, through the one-pole
// high-pass and the two one-pole low-passes of a small speaker. Every backend
// that makes sound uses these, so the window and the page sound alike.
#pragma once

#include <cmath>
#include <numbers>

namespace platform::speaker {

constexpr double AMPLITUDE = 0.25;      // a quarter of full scale
constexpr double RAMP_SECONDS = 0.002;  // tone on and off fade, short enough to keep the timing
constexpr double HIGH_PASS_HZ = 150.0;  // a small speaker has no bass
constexpr double LOW_PASS_HZ = 6500.0;  // nor much treble

// High-pass: y[n] = a * (y[n-1] + x[n] - x[n-1]).
inline double highPassA(double sampleRate) {
  const double dt = 1.0 / sampleRate;
  const double rc = 1.0 / (2.0 * std::numbers::pi * HIGH_PASS_HZ);
  return rc / (rc + dt);
}

// Each low-pass: y[n] = y[n-1] + b * (x[n] - y[n-1]).
inline double lowPassB(double sampleRate) {
  return 1.0 - std::exp(-2.0 * std::numbers::pi * LOW_PASS_HZ / sampleRate);
}

// Above a quarter of the sample rate the square cannot be band-limited, and
// the speaker's low-pass would not let it through anyway: silence.
inline bool audible(int frequency_hz, double sampleRate) {
  return frequency_hz > 0 && frequency_hz < sampleRate / 4;
}

}  // namespace platform::speaker
