/*
 * Has espeak-ng speak a text into memory, then measures the pitch of each word it spoke. While it
 * speaks, a callback fills two shared lists, the samples and the marks of where words and phonemes
 * start. syllablePitches empties both, runs the synthesis, tracks the whole sound and cuts the
 * track at the marks. setUpVoice has to succeed before that, since it sets the sample rate and
 * installs the callback.
 */
#include "tests/speech/pitch_track.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/backend/voice_input.h"
#include "platform/backends/sdl/speech_voice.h"

namespace speechtest {

namespace {

constexpr int FRAME_MS = 5;
constexpr int WINDOW_MS = 30;

int sampleRate = 0;
std::vector<short> heard;
struct Mark {
  int sample;
  std::string phoneme;  // "" for the start of a word
};
std::vector<Mark> marks;

// Can run many times in one synthesis, so it appends; the 0 it returns tells espeak-ng to go on.
int collect(short* wav, int count, espeak_EVENT* events) {
  if (wav != nullptr)
    heard.insert(heard.end(), wav, wav + count);
  for (espeak_EVENT* e = events; e != nullptr && e->type != espeakEVENT_LIST_TERMINATED; ++e) {
    if (e->type == espeakEVENT_WORD)
      marks.push_back({e->sample, ""});
    else if (e->type == espeakEVENT_PHONEME)
      marks.push_back({e->sample, e->id.string});
  }
  return 0;
}

// Judges by the first character alone. The empty name is ruled out first because strchr would find
// its terminating zero and call it a vowel.
bool isVowel(const std::string& phoneme) {
  return !phoneme.empty() && std::strchr("aAeEiIoOuUyY@&V", phoneme[0]) != nullptr;
}

}  // namespace

bool setUpVoice(bool ownVoice, int ratePercent) {
  if (sampleRate == 0) {
    // Synchronous output hands the samples to the callback instead of playing them, and DONT_EXIT
    // makes missing data an error result rather than the end of the process.
    sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr,
                                   espeakINITIALIZE_DONT_EXIT | espeakINITIALIZE_PHONEME_EVENTS);
    if (sampleRate <= 0)
      return false;
    espeak_SetSynthCallback(&collect);
  }
  return selectVoice(ownVoice, ratePercent);
}

bool selectVoice(bool ownVoice, int ratePercent) {
  if (ownVoice) {
    if (espeak_SetVoiceByName("cmn-latn-pinyin") != EE_OK)
      return false;
    espeak_SetParameter(espeakRATE, platform::wordsPerMinute(ratePercent), 0);
    return true;
  }
  return platform::sdl::selectLearnerVoice(ratePercent);
}

// Twelve to the octave: 110 to 220 Hz gives 12, the reverse -12. Both values must be above zero.
double semitones(double fromHz, double toHz) {
  return 12.0 * std::log2(toHz / fromHz);
}

// A normalized difference function (as in YIN) over a 30 ms window: the
// lag of its deepest dip, near the frame before's once the pitch is found,
// with octave errors (a dip at twice the period) taken back.
std::vector<double> pitchTrack(const std::vector<short>& samples, int rate) {
  std::vector<double> track;
  // At 22050 Hz: a window of 661 samples, a step of 110, and lags from 55 to 367.
  const int window = rate * WINDOW_MS / 1000, hop = rate * FRAME_MS / 1000;
  const int shortest = rate / 400, longest = rate / 60;
  double peak = 0;
  for (short v : samples) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  std::vector<double> d(static_cast<size_t>(longest) + 2);
  // The longest lag reads window + longest samples from here, so frames stop that far before the
  // end of the sound.
  for (size_t at = 0; at + static_cast<size_t>(window + longest) < samples.size(); at += hop) {
    const short* x = samples.data() + at;
    double energy = 0;
    for (int i = 0; i < window; ++i) energy += static_cast<double>(x[i]) * x[i];
    if (std::sqrt(energy / window) < peak * 0.005) {
      track.push_back(0);
      continue;
    }
    double sum = 0;
    for (int lag = 1; lag <= longest; ++lag) {
      double acc = 0;
      for (int i = 0; i < window; ++i) {
        const double diff = static_cast<double>(x[i]) - x[i + lag];
        acc += diff * diff;
      }
      sum += acc;
      // Divided by the mean difference up to this lag, so 1 is average and a dip near 0 a strong
      // match; the tiny term avoids dividing by zero.
      d[static_cast<size_t>(lag)] = acc * lag / (sum + 1e-9);
    }
    int previous = 0;
    // Looks back three frames at most; after a longer gap the search covers the full range again.
    for (size_t j = track.size(); j-- > 0 && j + 3 >= track.size();)
      if (track[j] > 0) {
        previous = static_cast<int>(rate / track[j]);
        break;
      }
    int from = shortest, to = longest - 1;
    // A period of 100 samples lets the next be about 85 to 118, which shuts out jumps to half or
    // double.
    if (previous != 0) {
      from = std::max(shortest, static_cast<int>(previous * 0.85));
      to = std::min(longest - 1, static_cast<int>(previous * 1.18));
    }
    int pick = 0;
    double deepest = 1e9;
    for (int lag = from; lag <= to; ++lag)
      if (d[static_cast<size_t>(lag)] < deepest) {
        deepest = d[static_cast<size_t>(lag)];
        pick = lag;
      }
    // Starting a track takes a clear dip; one already running may continue on a much weaker one.
    if (deepest > (previous != 0 ? 0.9 : 0.5)) {
      track.push_back(0);
      continue;
    }
    // A first pick of 300 is checked around 100, then around 150, and gives way to a dip less than
    // 0.15 shallower. The third comes first so that the shortest period wins.
    for (int k = 3; k >= 2 && previous == 0; --k) {
      const int centre = pick / k;
      int best = 0;
      double value = 1e9;
      for (int lag = std::max(shortest, centre - 2); lag <= centre + 2; ++lag)
        if (d[static_cast<size_t>(lag)] < value) {
          value = d[static_cast<size_t>(lag)];
          best = lag;
        }
      if (value < deepest + 0.15) {
        pick = best;
        break;
      }
    }
    // The dip's bottom between the lags, by a parabola through three.
    const double a = d[static_cast<size_t>(pick - 1)], b = d[static_cast<size_t>(pick)],
                 c = d[static_cast<size_t>(pick + 1)];
    const double bend = a - 2 * b + c;
    // With 0.3, 0.1 and 0.2 the bottom lies 0.17 of a lag to the right. Without an upward bend
    // there is no bottom to find, and the whole lag stands.
    const double shift = bend > 0 ? (a - c) / (2 * bend) : 0.0;
    track.push_back(rate / (pick + shift));
  }
  return track;
}

std::vector<SyllablePitch> syllablePitches(const std::string& said) {
  heard.clear();
  marks.clear();
  const std::string input = platform::voiceInput(said);
  // The size counts the terminating zero, and espeakPHONEMES has text within [[ ]] read as phoneme
  // names.
  espeak_Synth(input.c_str(), input.size() + 1, 0, POS_CHARACTER, 0,
               espeakCHARS_UTF8 | espeakPHONEMES, nullptr, nullptr);
  espeak_Synchronize();
  std::vector<SyllablePitch> syllables;
  // Tracked over the whole sound, so that a window reaches past a rime's end.
  const std::vector<double> track = pitchTrack(heard, sampleRate);
  const int hop = sampleRate * FRAME_MS / 1000;
  for (size_t m = 0; m < marks.size(); ++m) {
    if (!marks[m].phoneme.empty())
      continue;
    // A word: its first vowel, and the pause that ends it.
    size_t vowel = m + 1;
    // Stops at the next word's mark as well, so a word without a vowel is skipped below and never
    // borrows its neighbour's.
    while (vowel < marks.size() && !marks[vowel].phoneme.empty() && !isVowel(marks[vowel].phoneme))
      ++vowel;
    size_t end = vowel;
    while (end < marks.size() && !marks[end].phoneme.empty() && marks[end].phoneme[0] != '_') ++end;
    if (vowel >= marks.size() || marks[vowel].phoneme.empty())
      continue;
    const int last = end < marks.size() ? marks[end].sample : static_cast<int>(heard.size());
    const int first = marks[vowel].sample;
    SyllablePitch syllable;
    // Counted from the word's start, while the pitches below begin at the vowel.
    syllable.samples = last - marks[m].sample;
    // Frame n starts at sample n * hop, the same step as in pitchTrack, so marks and track line
    // up. Frames without pitch are dropped and the gap closes up.
    for (int frame = first / hop; frame * hop < last && frame < static_cast<int>(track.size());
         ++frame)
      if (track[static_cast<size_t>(frame)] > 0)
        syllable.hz.push_back(track[static_cast<size_t>(frame)]);
    // A spike of a frame or two (a dip at a harmonic) taken out: the median
    // of five.
    std::vector<double> smooth(syllable.hz.size());
    // 200 201 400 202 203 gives 202 in the middle. At the ends the group shrinks to three or four,
    // and results go to a separate list so that each median sees unsmoothed values.
    for (size_t i = 0; i < syllable.hz.size(); ++i) {
      const size_t from = i < 2 ? 0 : i - 2, to = std::min(syllable.hz.size(), i + 3);
      std::vector<double> around(syllable.hz.begin() + static_cast<long>(from),
                                 syllable.hz.begin() + static_cast<long>(to));
      std::nth_element(around.begin(), around.begin() + static_cast<long>(around.size() / 2),
                       around.end());
      smooth[i] = around[around.size() / 2];
    }
    syllable.hz = smooth;
    syllables.push_back(syllable);
  }
  return syllables;
}

}  // namespace speechtest
