// The window's voice: espeak-ng's PinYin voice (cmn-latn-pinyin, with the
// learner's pitch range: voice_input.h) on a thread of its own, its samples
// taken up by the audio callback and mixed over the speaker's. No SDL here:
// plain threads, a lock and espeak-ng.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace platform::sdl {

class SpeechVoice {
 public:
  // volumePercent 0..100; outputRate the audio device's sample rate;
  // ratePercent 50..150 of the voice's normal rate.
  SpeechVoice(int volumePercent, int outputRate, int ratePercent = 100);
  ~SpeechVoice();
  SpeechVoice(const SpeechVoice&) = delete;
  SpeechVoice& operator=(const SpeechVoice&) = delete;

  // Starts saying `text` and returns at once; what was being said stops. An
  // empty text only stops it.
  void say(const std::string& text);
  // The device's rate, once it is known (samples already made are dropped).
  void setOutputRate(int outputRate);
  // Audio callback: adds the next `frames` samples of speech to `out`.
  void mixInto(float* out, int frames);
  // Whether something is still to be said or heard.
  bool busy();
  // False when espeak-ng or its voice could not be set up (then it is silent).
  bool usable();

  // For the benchmark: microseconds from the last say() to its first sample
  // made, and to the end of its synthesis (-1 while not yet).
  int64_t firstSampleMicros();
  int64_t synthesisMicros();

  // espeak-ng's callback, on the voice's thread: a chunk of samples at the
  // voice's rate. 1 stops the synthesis.
  int take(const short* wav, int samples);

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<float> out_;  // at the output rate, volume applied
  std::string request_;    // the text to say next
  bool requested_ = false;
  bool synthesizing_ = false;
  bool quit_ = false;
  bool ready_ = false;  // espeak-ng set up (or failed: usable_ false)
  bool usable_ = false;
  uint64_t generation_ = 0;  // raised by every say(): older samples are dropped
  uint64_t synthGeneration_ = 0;
  int voiceRate_ = 22050;
  int ratePercent_;
  int outputRate_;
  double gain_;
  double position_ = 0.0;  // resampling: where the next output sample lies
  float previous_ = 0.0f;  // the last input sample of the chunk before
  std::chrono::steady_clock::time_point saidAt_{};
  int64_t firstSample_us_ = -1;
  int64_t synthesis_us_ = -1;
  std::thread thread_;
};

// After espeak_Initialize: the learner's voice (its definition written to a
// file of the temporary folder for espeak-ng to read, then removed), at
// `ratePercent` of the normal rate; false when espeak-ng has neither it nor
// its own PinYin voice. Also for the speech tests.
bool selectLearnerVoice(int ratePercent);

}  // namespace platform::sdl
