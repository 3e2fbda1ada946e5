// What the voice is given for an utterance: the said text ("ni3 hao3 nar3")
// as espeak-ng's PinYin voice (cmn-latn-pinyin) reads it best. The voice reads
// an erhua syllable as two ("nar3" as na + er), so that one is given as its
// phonemes in espeak-ng's notation between [[ ]] (one syllable, its tone,
// the r at its end: [[n'A214r]]); the voice still applies its third-tone
// change to it and to its neighbours. Everything else passes as it is.
// Shared by the window's and the page's voice; no espeak-ng here.
#pragma once

#include <string>

namespace platform {

std::string voiceInput(const std::string& said);

// The voice the programs speak with: espeak-ng's PinYin voice with a wider
// pitch range than its own (about 110 to 265 Hz where it has 75 to 100), so
// that the four tones can be told apart: the first level, the second rising
// 4 semitones and more, the third dipping and rising again, the fourth
// falling 6 and more (tests/speech/pitch_test.cpp measures them). The text
// of its voice file, which espeak-ng reads with espeak_SetVoiceByFile.
std::string learnerVoiceDefinition();

// espeak-ng's rate in words a minute for --speech-rate (percent of its
// normal 175: 50 is half as fast).
constexpr int NORMAL_WORDS_PER_MINUTE = 175;
int wordsPerMinute(int ratePercent);

// The erhua syllable `letters` ("nar", "wanr", "zher": PinYin with its r, v
// for ü) with `tone` (1..5) in espeak-ng's phonemes, without the brackets;
// empty for letters that are no PinYin syllable with an r.
std::string erhuaPhonemes(const std::string& letters, int tone);

}  // namespace platform
