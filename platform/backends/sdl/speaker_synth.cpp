/*
 * Makes the speaker's tone sample by sample. setFrequency only sets the goal, a phase step and a
 * target gain; render moves the gain towards it, builds the square wave from the phase and passes
 * it through one high-pass and two low-pass stages. All state is kept between calls, so a tone
 * runs on smoothly from one buffer to the next.
 */
#include "platform/backends/sdl/speaker_synth.h"

#include <algorithm>
#include <cmath>

#include "platform/backend/speaker_filter.h"

namespace platform::sdl {

namespace {

using speaker::AMPLITUDE;
constexpr double SILENCE = 1e-6;

// PolyBLEP: the correction that takes the aliasing out of a jump of the
// naive square wave at phase 0 (t is the phase distance to the jump).
double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    // At the jump t is 0 and this gives -1, which pulls the wave's +1 to 0, the middle of the
    // jump; one whole step later it has faded to 0.
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

}  // namespace

SpeakerSynth::SpeakerSynth(int sampleRate) : sampleRate_(sampleRate) {
  rampStep_ = 1.0 / (speaker::RAMP_SECONDS * sampleRate_);
  highPassA_ = speaker::highPassA(sampleRate_);
  lowPassB_ = speaker::lowPassB(sampleRate_);
}

void SpeakerSynth::setFrequency(int frequency_hz) {
  if (!speaker::audible(frequency_hz, sampleRate_)) {
    // step_ stays as it was, so the tone fades out at its old pitch.
    target_ = 0.0;
    return;
  }
  step_ = frequency_hz / sampleRate_;
  target_ = 1.0;
}

void SpeakerSynth::render(float* out, int frames) {
  for (int i = 0; i < frames; ++i) {
    if (gain_ < target_) {
      // min and max make the gain land exactly on the target, which the == 0.0 tests below rely
      // on.
      gain_ = std::min(target_, gain_ + rampStep_);
    } else if (gain_ > target_) {
      gain_ = std::max(target_, gain_ - rampStep_);
    }
    double x = 0.0;
    if (gain_ > 0.0) {
      double square = phase_ < 0.5 ? 1.0 : -1.0;
      square += polyBlep(phase_, step_);
      // The fall at phase 0.5 is a jump the other way, hence the shifted phase and the minus.
      square -= polyBlep(std::fmod(phase_ + 0.5, 1.0), step_);
      x = AMPLITUDE * gain_ * square;
      phase_ += step_;
      if (phase_ >= 1.0)
        phase_ -= 1.0;
    } else {
      phase_ = 0.0;
    }
    highPassOut_ = highPassA_ * (highPassOut_ + x - highPassIn_);
    highPassIn_ = x;
    lowPass1_ += lowPassB_ * (highPassOut_ - lowPass1_);
    lowPass2_ += lowPassB_ * (lowPass1_ - lowPass2_);
    out[i] = static_cast<float>(lowPass2_);
  }
  // Denormals would make the idle filter tails slow; settle them to zero.
  if (gain_ == 0.0 && target_ == 0.0 && std::fabs(highPassOut_) < SILENCE &&
      std::fabs(lowPass1_) < SILENCE && std::fabs(lowPass2_) < SILENCE) {
    // silent() compares with exact zero, so without this it would stay false long after the tone
    // had faded.
    highPassOut_ = highPassIn_ = lowPass1_ = lowPass2_ = 0.0;
  }
}

bool SpeakerSynth::silent() const {
  return target_ == 0.0 && gain_ == 0.0 && highPassOut_ == 0.0 && lowPass1_ == 0.0 &&
         lowPass2_ == 0.0;
}

}  // namespace platform::sdl
