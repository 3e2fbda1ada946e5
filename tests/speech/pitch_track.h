// The pitch of the voice's syllables, measured on its samples: espeak-ng
// (set up by the caller, with its phoneme events) says a text, and each
// syllable's rime (from its first vowel to the end of its word) is tracked
// every 5 ms by autocorrelation, as a learner hears it.
#pragma once

#include <string>
#include <vector>

namespace speechtest {

// Once per process: espeak-ng set up with phoneme events and the learner's
// voice at `ratePercent` (or, with `ownVoice`, espeak-ng's own PinYin voice).
// False when espeak-ng or the voice is missing.
bool setUpVoice(bool ownVoice = false, int ratePercent = 100);
// Switches between the two after setUpVoice.
bool selectVoice(bool ownVoice, int ratePercent = 100);

struct SyllablePitch {
  std::vector<double> hz;  // the voiced frames of its rime, 5 ms apart
  int samples = 0;         // the syllable's length in samples, its initial too
};

// The syllables of `said` ("ma1", "ni3 hao3"), as espeak-ng's words.
std::vector<SyllablePitch> syllablePitches(const std::string& said);

// The pitch track of `samples` at `rate`: one value a 5 ms frame, 0 where
// there is no clear pitch (silence, noise). From 60 to 400 Hz.
std::vector<double> pitchTrack(const std::vector<short>& samples, int rate);

double semitones(double fromHz, double toHz);

}  // namespace speechtest
