#include "platform/backends/sdl/speech_voice.h"

#include <espeak-ng/speak_lib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/backend/voice_input.h"

namespace platform::sdl {

namespace {

// Voice samples come in chunks of this length: the first sound is heard this
// soon after synthesis starts.
constexpr int CHUNK_MS = 40;
// Full volume: as loud as the speaker's square wave at its peak, a little more.
constexpr double FULL_GAIN = 0.35;
constexpr const char* VOICE = "cmn-latn-pinyin";

SpeechVoice* speaking = nullptr;  // espeak-ng's callback has no context of ours

int64_t microsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

}  // namespace

SpeechVoice::SpeechVoice(int volumePercent, int outputRate, int ratePercent)
    : ratePercent_(ratePercent),
      outputRate_(outputRate),
      gain_(FULL_GAIN * std::clamp(volumePercent, 0, 100) / 100.0) {
  speaking = this;
  thread_ = std::thread([this] { run(); });
}

SpeechVoice::~SpeechVoice() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    ++generation_;  // a synthesis under way stops at its next chunk
  }
  wake_.notify_all();
  thread_.join();
  speaking = nullptr;
}

void SpeechVoice::say(const std::string& text) {
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    out_.clear();
    request_ = text;
    requested_ = !text.empty();
    saidAt_ = std::chrono::steady_clock::now();
    firstSample_us_ = -1;
    synthesis_us_ = -1;
  }
  wake_.notify_all();
}

void SpeechVoice::setOutputRate(int outputRate) {
  std::lock_guard lock(mutex_);
  if (outputRate == outputRate_)
    return;
  outputRate_ = outputRate;
  out_.clear();
}

void SpeechVoice::mixInto(float* out, int frames) {
  std::lock_guard lock(mutex_);
  const int n = std::min<int>(frames, static_cast<int>(out_.size()));
  for (int i = 0; i < n; ++i) out[i] += out_[static_cast<size_t>(i)];
  out_.erase(out_.begin(), out_.begin() + n);
}

bool SpeechVoice::busy() {
  std::lock_guard lock(mutex_);
  return requested_ || synthesizing_ || !out_.empty();
}

bool SpeechVoice::usable() {
  std::unique_lock lock(mutex_);
  wake_.wait(lock, [this] { return ready_; });
  return usable_;
}

int64_t SpeechVoice::firstSampleMicros() {
  std::lock_guard lock(mutex_);
  return firstSample_us_;
}

int64_t SpeechVoice::synthesisMicros() {
  std::lock_guard lock(mutex_);
  return synthesis_us_;
}

namespace {

int synthCallback(short* wav, int samples, espeak_EVENT*) {
  return speaking != nullptr && wav != nullptr ? speaking->take(wav, samples) : 0;
}

}  // namespace

// Called on the voice's thread with each chunk: resampled to the output rate
// (linear, which the voice's narrow band allows) and queued. 1 stops the
// synthesis: a newer utterance has come.
int SpeechVoice::take(const short* wav, int samples) {
  std::lock_guard lock(mutex_);
  if (generation_ != synthGeneration_)
    return 1;
  if (samples > 0 && firstSample_us_ < 0)
    firstSample_us_ = microsSince(saidAt_);
  const double step = static_cast<double>(voiceRate_) / outputRate_;
  // position_ is where the next output sample lies between the input samples,
  // counted from this chunk's first; -1 is the last sample of the chunk before.
  auto input = [&](int i) { return i < 0 ? previous_ : static_cast<float>(wav[i]) / 32768.0f; };
  while (position_ < samples - 1) {
    const int i = static_cast<int>(std::floor(position_));
    const double frac = position_ - i;
    const float a = input(i), b = input(i + 1);
    out_.push_back(static_cast<float>((a + (b - a) * frac) * gain_));
    position_ += step;
  }
  position_ -= samples;
  if (samples > 0)
    previous_ = input(samples - 1);
  return 0;
}

namespace {

// espeak-ng keeps its state for the whole process and cannot be set up a
// second time: the first voice sets it up, and it stays to the end.
int voiceSampleRate(int ratePercent) {
  static const int rate = [ratePercent] {
    const int r =
        espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, CHUNK_MS, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (r <= 0 || !selectLearnerVoice(ratePercent))
      return 0;
    espeak_SetSynthCallback(&synthCallback);
    return r;
  }();
  return rate;
}

// A new file of the temporary folder for the voice's definition: espeak-ng
// reads a voice file's path in lower case only, so the folder must have no
// capitals and the name has none (digits: the process and a count). -1 when
// there is none to be had.
int newVoiceFile(std::string& path) {
  std::string folder = "/tmp";
  const char* tmpdir = std::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir == '/' &&
      std::none_of(tmpdir, tmpdir + std::strlen(tmpdir),
                   [](char c) { return std::isupper(static_cast<unsigned char>(c)); }))
    folder = tmpdir;
  for (int attempt = 0; attempt < 100; ++attempt) {
    path = folder + "/espeak-voice-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST)
      return fd;
  }
  return -1;
}

}  // namespace

bool selectLearnerVoice(int ratePercent) {
  bool selected = false;
  std::string path;
  const int fd = newVoiceFile(path);
  if (fd >= 0) {
    const std::string definition = learnerVoiceDefinition();
    const bool written = ::write(fd, definition.data(), definition.size()) ==
                         static_cast<ssize_t>(definition.size());
    ::close(fd);
    selected = written && espeak_SetVoiceByFile(path.c_str()) == EE_OK;
    ::unlink(path.c_str());
  }
  // Without a temporary folder: espeak-ng's own voice, with its narrow range.
  if (!selected && espeak_SetVoiceByName(VOICE) != EE_OK)
    return false;
  espeak_SetParameter(espeakRATE, wordsPerMinute(std::clamp(ratePercent, 50, 150)), 0);
  return true;
}

void SpeechVoice::run() {
  const int rate = voiceSampleRate(ratePercent_);
  const bool usable = rate > 0;
  {
    std::lock_guard lock(mutex_);
    ready_ = true;
    usable_ = usable;
    if (rate > 0)
      voiceRate_ = rate;
  }
  wake_.notify_all();
  for (;;) {
    std::string text;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || requested_; });
      if (quit_)
        break;
      text = request_;
      requested_ = false;
      synthesizing_ = usable_;
      synthGeneration_ = generation_;
      position_ = 0.0;
      previous_ = 0.0f;
    }
    if (usable) {
      const std::string input = voiceInput(text);
      espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0,
                   espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
    }
    std::lock_guard lock(mutex_);
    synthesizing_ = false;
    if (synthGeneration_ == generation_)
      synthesis_us_ = microsSince(saidAt_);
  }
}

}  // namespace platform::sdl
