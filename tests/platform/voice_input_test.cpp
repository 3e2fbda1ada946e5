#include "platform/backend/voice_input.h"

#include <gtest/gtest.h>

namespace {

// An erhua syllable goes to the voice as one syllable of phonemes, its rime
// giving way to the r (an, ai -> ar; en, ei -> er; in -> ier; ü as y); all
// else passes as it is.
TEST(VoiceInput, ErhuaAsOneSyllableOfPhonemes) {
  struct Case {
    const char* said;
    const char* input;
  };
  const Case cases[] = {
      {"nar3", "[[n'A214r]]"},
      {"wanr2", "[['wA35r]]"},
      {"zher4", "[[ts.'@51r]]"},
      {"yi4 dianr3", "yi4 [[t'iA214r]]"},
      {"yi2 huir4", "yi2 [[X'u@51r]]"},
      {"yi2 kuair4", "yi2 [[kh'wA51r]]"},
      {"xiao3 hair2", "xiao3 [[X'A35r]]"},
      {"menr5", "[[m'@22r]]"},
      {"quanr1", "[[tS;h'yA55r]]"},  // qu is qü
      {"zir4", "[[ts'@51r]]"},
      {"xinr1", "[[S;'i@55r]]"},
      {"yir1", "[[j'i@55r]]"},
      {"yuanr2", "[['yA35r]]"},
      {"ni3 hao3", "ni3 hao3"},
      {"nv3 er2", "nv3 er2"},  // er is no erhua
      {"qqr3", "qqr3"},        // no syllable: the voice is given it as it is
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::voiceInput(c.said), c.input) << c.said;
}

}  // namespace
