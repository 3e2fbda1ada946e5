// The speaker's sound: a quarter of full scale, the right pitch, no clicks at
// the edges of a tone, and real silence after it so the device can rest.
#include "platform/backends/sdl/speaker_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int RATE = 48000;

std::vector<float> render(platform::sdl::SpeakerSynth& synth, int frames) {
  std::vector<float> out(static_cast<size_t>(frames));
  synth.render(out.data(), frames);
  return out;
}

float peak(const std::vector<float>& s) {
  float p = 0;
  for (float v : s) p = std::max(p, std::fabs(v));
  return p;
}

float rms(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += static_cast<double>(v) * v;
  return static_cast<float>(std::sqrt(sum / static_cast<double>(s.size())));
}

float largestStep(float previous, const std::vector<float>& s) {
  float step = 0;
  for (float v : s) {
    step = std::max(step, std::fabs(v - previous));
    previous = v;
  }
  return step;
}

int risingZeroCrossings(const std::vector<float>& s) {
  int n = 0;
  for (size_t i = 1; i < s.size(); ++i) n += s[i - 1] < 0 && s[i] >= 0;
  return n;
}

TEST(SpeakerSynth, SilentUntilATone) {
  platform::sdl::SpeakerSynth synth(RATE);
  EXPECT_TRUE(synth.silent());
  EXPECT_EQ(peak(render(synth, 1000)), 0.0f);
}

TEST(SpeakerSynth, ToneHasItsPitchAtAQuarterOfFullScale) {
  for (int hz : {277, 440, 1000}) {
    SCOPED_TRACE(hz);
    platform::sdl::SpeakerSynth synth(RATE);
    synth.setFrequency(hz);
    render(synth, RATE / 10);  // let the filters settle
    std::vector<float> second = render(synth, RATE);
    EXPECT_NEAR(risingZeroCrossings(second), hz, 2) << hz;
    // A square of amplitude 0.25 has that RMS; the high-pass lets the edges
    // overshoot a little, well short of full scale.
    EXPECT_GT(rms(second), 0.2f) << hz;
    EXPECT_LT(rms(second), 0.27f) << hz;
    EXPECT_LT(peak(second), 0.5f) << hz;
    EXPECT_FALSE(synth.silent());
  }
}

TEST(SpeakerSynth, EdgesOfToneAndOfEachWaveAreSoft) {
  // An unfiltered square of this size jumps by 0.5 from one sample to the next.
  platform::sdl::SpeakerSynth synth(RATE);
  std::vector<float> before = render(synth, 100);
  synth.setFrequency(440);
  std::vector<float> on = render(synth, RATE / 5);
  EXPECT_LT(largestStep(before.back(), on), 0.2f);
  synth.setFrequency(300);  // a change of note keeps the wave going
  std::vector<float> changed = render(synth, RATE / 5);
  EXPECT_LT(largestStep(on.back(), changed), 0.2f);
  synth.setFrequency(0);
  std::vector<float> off = render(synth, RATE / 5);
  EXPECT_LT(largestStep(changed.back(), off), 0.2f);
}

TEST(SpeakerSynth, ToneStartsAndStopsAtOnce) {
  platform::sdl::SpeakerSynth synth(RATE);
  synth.setFrequency(440);
  std::vector<float> first = render(synth, RATE / 1000);  // 1 ms
  EXPECT_GT(peak(first), 0.01f);
  render(synth, RATE / 10);
  synth.setFrequency(0);
  render(synth, RATE / 200);  // 5 ms
  std::vector<float> after = render(synth, RATE / 20);
  EXPECT_LT(peak(after), 0.01f);
}

TEST(SpeakerSynth, BecomesSilentSoonAfterTheToneStops) {
  platform::sdl::SpeakerSynth synth(RATE);
  synth.setFrequency(440);
  render(synth, RATE / 10);
  synth.setFrequency(0);
  render(synth, RATE / 20);  // 50 ms
  EXPECT_TRUE(synth.silent());
  EXPECT_EQ(peak(render(synth, 1000)), 0.0f);
}

TEST(SpeakerSynth, InaudibleFrequenciesAreSilence) {
  for (int hz : {-5, 0, RATE / 4, 30000}) {
    SCOPED_TRACE(hz);
    platform::sdl::SpeakerSynth synth(RATE);
    synth.setFrequency(hz);
    EXPECT_EQ(peak(render(synth, 2000)), 0.0f) << hz;
    EXPECT_TRUE(synth.silent()) << hz;
  }
}

}  // namespace
