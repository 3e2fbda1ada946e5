#include "platform/backend/voice_input.h"

#include <array>
#include <sstream>
#include <string_view>

namespace platform {

namespace {

struct Pair {
  std::string_view from, to;
};

// The initials in espeak-ng's phonemes, the two-letter ones first.
constexpr std::array<Pair, 21> INITIALS = {{
    {"zh", "ts."}, {"ch", "ts.h"}, {"sh", "s."}, {"b", "p"},  {"p", "ph"}, {"m", "m"},   {"f", "f"},
    {"d", "t"},    {"t", "th"},    {"n", "n"},   {"l", "l"},  {"g", "k"},  {"k", "kh"},  {"h", "X"},
    {"j", "tS;"},  {"q", "tS;h"},  {"x", "S;"},  {"r", "z."}, {"z", "ts"}, {"c", "tsh"}, {"s", "s"},
}};

// The finals spelled with y and w when they stand alone, as written after an
// initial (u for ü as after j, q, x: "ü" is written v here).
constexpr std::array<Pair, 23> ALONE = {{
    {"yi", "i"},    {"ya", "ia"},     {"yao", "iao"},   {"ye", "ie"},    {"you", "iou"},
    {"yan", "ian"}, {"yin", "in"},    {"yang", "iang"}, {"ying", "ing"}, {"yong", "iong"},
    {"yu", "v"},    {"yue", "ve"},    {"yuan", "van"},  {"yun", "vn"},   {"wu", "u"},
    {"wa", "ua"},   {"wo", "uo"},     {"wai", "uai"},   {"wei", "uei"},  {"wan", "uan"},
    {"wen", "uen"}, {"wang", "uang"}, {"weng", "ueng"},
}};

// The rimes with the r: the final's n, i and ng give way to it (an, ai, ang
// -> ar; en, ei -> er; in, ing -> ier), its vowel before it.
constexpr std::array<Pair, 36> RIMES = {{
    {"a", "A"},     {"ai", "A"},    {"an", "A"},    {"ang", "A"},  {"ia", "iA"},
    {"ian", "iA"},  {"iang", "iA"}, {"ua", "wA"},   {"uai", "wA"}, {"uan", "wA"},
    {"uang", "wA"}, {"van", "yA"},  {"o", "o"},     {"uo", "uo"},  {"ou", "ou"},
    {"iou", "iou"}, {"ao", "Au"},   {"iao", "jAu"}, {"e", "@"},    {"ei", "@"},
    {"en", "@"},    {"eng", "@"},   {"uei", "u@"},  {"uen", "u@"}, {"ueng", "u@"},
    {"ie", "iE"},   {"ve", "yE"},   {"i", "i@"},    {"in", "i@"},  {"ing", "i@"},
    {"v", "y@"},    {"vn", "y@"},   {"u", "u"},     {"ong", "u"},  {"iong", "yu"},
    {"-i", "@"},  // the i of zhi, chi, shi, ri, zi, ci, si
}};

constexpr std::array<std::string_view, 6> CONTOURS = {"", "55", "35", "214", "51", "22"};

template <size_t N>
const Pair* find(const std::array<Pair, N>& table, std::string_view key) {
  for (const Pair& pair : table)
    if (pair.from == key)
      return &pair;
  return nullptr;
}

}  // namespace

std::string erhuaPhonemes(const std::string& letters, int tone) {
  if (letters.size() < 2 || letters.back() != 'r' || letters == "er" || tone < 1 || tone > 5)
    return {};
  std::string_view base(letters.data(), letters.size() - 1);
  std::string initial;
  std::string final;
  if (const Pair* alone = find(ALONE, base)) {
    final = alone->to;
    initial = base[0] == 'y' && final[0] == 'i' ? "j" : "";
  } else {
    std::string_view rest = base;
    for (const Pair& pair : INITIALS) {
      if (base.substr(0, pair.from.size()) == pair.from) {
        initial = pair.to;
        rest = base.substr(pair.from.size());
        break;
      }
    }
    if (initial.empty())
      return {};  // a syllable without an initial is spelled with y or w
    final = rest;
    const char first = base[0];
    const bool palatal = first == 'j' || first == 'q' || first == 'x';
    if (palatal && !final.empty() && final[0] == 'u')
      final[0] = 'v';  // ju is jü
    if (final == "iu")
      final = "iou";
    else if (final == "ui")
      final = "uei";
    else if (final == "un")
      final = "uen";
    const bool sibilant = std::string_view("zcsr").find(first) != std::string_view::npos;
    if (final == "i" && (sibilant || base.substr(0, 2) == "zh" || base.substr(0, 2) == "ch" ||
                         base.substr(0, 2) == "sh"))
      final = "-i";
  }
  const Pair* rime = find(RIMES, final);
  if (rime == nullptr)
    return {};
  return initial + "'" + std::string(rime->to) + std::string(CONTOURS[static_cast<size_t>(tone)]) +
         "r";
}

std::string voiceInput(const std::string& said) {
  std::istringstream in(said);
  std::string out;
  for (std::string word; in >> word;) {
    if (!out.empty())
      out += ' ';
    const char digit = word.back();
    std::string phonemes;
    if (word.size() > 2 && digit >= '1' && digit <= '5')
      phonemes = erhuaPhonemes(word.substr(0, word.size() - 1), digit - '0');
    out += phonemes.empty() ? word : "[[" + phonemes + "]]";
  }
  return out;
}

std::string learnerVoiceDefinition() {
  // As espeak-ng's cmn-latn-pinyin, but for its pitch range: "pitch 80 118" there.
  return "name cmn-latn-pinyin-learner\n"
         "language cmn-latn-pinyin\n"
         "phonemes cmn\n"
         "dictionary cmn\n"
         "words 1\n"
         "pitch 80 350\n"
         "flutter 0\n"
         "dict_min 100000\n";
}

int wordsPerMinute(int ratePercent) {
  return NORMAL_WORDS_PER_MINUTE * ratePercent / 100;
}

}  // namespace platform
