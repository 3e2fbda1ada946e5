// The sound of the PC speaker, made gentle: a band-limited square wave at a
// quarter of full scale through the high- and low-pass of a small speaker.
// Plain computation, no SDL: the audio callback drives it.
#pragma once

namespace platform::sdl {

class SpeakerSynth {
 public:
  explicit SpeakerSynth(int sampleRate);

  // 0 (or anything inaudible) turns the tone off; the phase stays continuous
  // when the frequency changes so that a change of note does not click.
  void setFrequency(int frequency_hz);
  void render(float* out, int frames);
  // Nothing more will come out until the next tone: the callback may stop.
  bool silent() const;

 private:
  double sampleRate_;
  double phase_ = 0.0;
  double step_ = 0.0;  // frequency / sample rate
  double gain_ = 0.0;  // 0..1, ramps to target_ so edges of a tone do not click
  double target_ = 0.0;
  double rampStep_;           // gain change per sample
  double highPassA_;          // one-pole high-pass coefficient
  double highPassIn_ = 0.0;   // previous input
  double highPassOut_ = 0.0;  // previous output
  double lowPassB_;           // one-pole low-pass coefficient (two in a row)
  double lowPass1_ = 0.0;
  double lowPass2_ = 0.0;
};

}  // namespace platform::sdl
