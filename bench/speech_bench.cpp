// The voice of --speak: how soon a word is heard after the program asks for
// it, and how long a four-syllable word takes to make. The voice mixed by an
// audio callback as the window's is (SDL_AUDIODRIVER chooses the device; the
// dummy driver consumes blocks at the device's pace).
#include <SDL.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "bench/bench_report.h"
#include "platform/backends/sdl/speech_voice.h"

namespace {

constexpr int RATE = 48000;
constexpr int FRAMES = 256;  // the window backend's block
constexpr double FIRST_SAMPLE_GOAL_MS = 150;

struct Device {
  platform::sdl::SpeechVoice* voice = nullptr;
  std::atomic<int64_t> firstHeard_us{-1};
  bench::Clock::time_point start = bench::Clock::now();
};

void callback(void* userdata, Uint8* stream, int len) {
  auto* device = static_cast<Device*>(userdata);
  float* out = reinterpret_cast<float*>(stream);
  const int frames = len / static_cast<int>(sizeof(float));
  std::fill(out, out + frames, 0.0f);
  device->voice->mixInto(out, frames);
  if (device->firstHeard_us.load() < 0) {
    for (int i = 0; i < frames; ++i) {
      if (out[i] != 0.0f) {
        const auto now = std::chrono::duration_cast<std::chrono::microseconds>(bench::Clock::now() -
                                                                               device->start)
                             .count();
        device->firstHeard_us.store(now);
        break;
      }
    }
  }
}

int64_t sinceStart_us(const Device& device) {
  return std::chrono::duration_cast<std::chrono::microseconds>(bench::Clock::now() - device.start)
      .count();
}

}  // namespace

int main() {
  if (SDL_Init(SDL_INIT_AUDIO) != 0) {
    std::fprintf(stderr, "bench_speech: no audio: %s\n", SDL_GetError());
    return 1;
  }
  platform::sdl::SpeechVoice voice(80, RATE);
  if (!voice.usable()) {
    std::fprintf(stderr, "bench_speech: espeak-ng or its cmn-latn-pinyin voice is missing\n");
    return 1;
  }
  Device device;
  device.voice = &voice;
  SDL_AudioSpec want{}, have{};
  want.freq = RATE;
  want.format = AUDIO_F32SYS;
  want.channels = 1;
  want.samples = FRAMES;
  want.callback = callback;
  want.userdata = &device;

  // A word said while the device is open (a tone or a word not long ago), and
  // after a rest, when the device is opened for it first.
  std::vector<double> open_ms, closed_ms, synthesis_ms, made_ms;
  const char* words[] = {"ni3 hao3", "zhong1 guo2", "xie4 xie5", "ren2", "peng2 you5"};
  for (int round = 0; round < 20; ++round) {
    const bool reopen = round % 2 == 1;
    SDL_AudioDeviceID id = 0;
    if (!reopen) {
      id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      SDL_PauseAudioDevice(id, 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    device.firstHeard_us = -1;
    const int64_t asked = sinceStart_us(device);
    voice.say(words[round % 5]);
    if (reopen) {
      id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      SDL_PauseAudioDevice(id, 0);
    }
    while (device.firstHeard_us.load() < 0 && sinceStart_us(device) - asked < 2000000)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    (reopen ? closed_ms : open_ms).push_back((device.firstHeard_us.load() - asked) / 1000.0);
    while (voice.busy()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    SDL_CloseAudioDevice(id);
  }

  // A four-syllable word made from start to end, nothing playing it.
  size_t samples = 0;
  for (int round = 0; round < 20; ++round) {
    voice.say("zhong1 hua2 ren2 min2");
    samples = 0;
    while (voice.synthesisMicros() < 0 || voice.busy()) {
      std::vector<float> sink(4096, 0.0f);
      voice.mixInto(sink.data(), 4096);
      for (float x : sink) samples += x != 0.0f ? 1 : 0;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    synthesis_ms.push_back(voice.synthesisMicros() / 1000.0);
    made_ms.push_back(voice.firstSampleMicros() / 1000.0);
    voice.say("");
  }
  const double open = bench::median(open_ms), closed = bench::median(closed_ms);
  const std::string driver = SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "?";
  bench::row("speech (" + driver + ")",
             "word asked -> first sample played, device open (median ms)",
             bench::format("%.1f", open), "150", bench::verdict(open <= FIRST_SAMPLE_GOAL_MS));
  bench::row("speech (" + driver + ")", "word asked -> first sample played, device opened for it",
             bench::format("%.1f", closed), "150", bench::verdict(closed <= FIRST_SAMPLE_GOAL_MS));
  bench::row("speech", "four-syllable word: first sample made (median ms)",
             bench::format("%.1f", bench::median(made_ms)), "-", "-");
  bench::row("speech", "four-syllable word: length of its sound (s)",
             bench::format("%.2f", static_cast<double>(samples) / RATE), "-", "-");
  bench::row("speech", "four-syllable word: whole synthesis (median ms)",
             bench::format("%.1f", bench::median(synthesis_ms)), "-", "-");
  SDL_Quit();
  return 0;
}
