// The window's voice without a device: its samples taken as the audio
// callback takes them.
#include "platform/backends/sdl/speech_voice.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace {

constexpr int RATE = 48000;

// Takes the voice's samples in blocks, as the callback would, until it is done.
std::vector<float> drain(platform::sdl::SpeechVoice& voice) {
  std::vector<float> all;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (voice.busy() && std::chrono::steady_clock::now() < give_up) {
    std::vector<float> block(256, 0.0f);
    voice.mixInto(block.data(), 256);
    all.insert(all.end(), block.begin(), block.end());
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  // Trailing blocks of silence taken while synthesis ran on: trimmed.
  while (!all.empty() && all.back() == 0.0f) all.pop_back();
  return all;
}

double peak(const std::vector<float>& samples) {
  double p = 0.0;
  for (float s : samples) p = std::max(p, std::fabs(static_cast<double>(s)));
  return p;
}

TEST(SpeechVoice, SaysAWordAndANewOneStopsIt) {
  platform::sdl::SpeechVoice voice(100, RATE);
  ASSERT_TRUE(voice.usable()) << "espeak-ng or its cmn-latn-pinyin voice is missing";
  voice.say("ni3 hao3");
  const std::vector<float> word = drain(voice);
  const double seconds = static_cast<double>(word.size()) / RATE;
  EXPECT_GT(seconds, 0.4);
  EXPECT_LT(seconds, 2.0);
  EXPECT_GT(peak(word), 0.05);
  EXPECT_LE(peak(word), 0.4);  // below the speaker's limit of a quarter plus headroom
  EXPECT_FALSE(voice.busy());

  // A long sentence cut off at once by a short word: only the word is heard.
  voice.say("wo3 men5 xue2 xi2 zhong1 wen2 , ta1 men5 ye3 xue2 xi2 zhong1 wen2");
  voice.say("ren2");
  const std::vector<float> cut = drain(voice);
  EXPECT_GT(cut.size(), 0u);
  EXPECT_LT(static_cast<double>(cut.size()) / RATE, 1.2);

  // An empty text only stops.
  voice.say("zhong1 guo2 ren2 min2");
  voice.say("");
  EXPECT_LT(drain(voice).size(), static_cast<size_t>(RATE / 2));
}

// One voice at a time: espeak-ng keeps its state for the whole process.
double peakAtVolume(int volume) {
  platform::sdl::SpeechVoice voice(volume, RATE);
  voice.say("ma1");
  return peak(drain(voice));
}

TEST(SpeechVoice, VolumeScalesTheSamples) {
  const double loudPeak = peakAtVolume(100);
  EXPECT_GT(loudPeak, 0.05);
  EXPECT_NEAR(peakAtVolume(25), loudPeak / 4, loudPeak / 20);
  EXPECT_EQ(peakAtVolume(0), 0.0);
}

}  // namespace
