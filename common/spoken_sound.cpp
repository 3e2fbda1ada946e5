#include "common/spoken_sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/speech/speech.h"

namespace common {

namespace {

// Every syllable of standard PinYin (v for ü), sorted for the search.
constexpr std::string_view PINYIN_SYLLABLES[] = {
    "a",     "ai",    "an",    "ang",   "ao",     "ba",    "bai",   "ban",   "bang",  "bao",
    "bei",   "ben",   "beng",  "bi",    "bian",   "biao",  "bie",   "bin",   "bing",  "bo",
    "bu",    "ca",    "cai",   "can",   "cang",   "cao",   "ce",    "cen",   "ceng",  "cha",
    "chai",  "chan",  "chang", "chao",  "che",    "chen",  "cheng", "chi",   "chong", "chou",
    "chu",   "chua",  "chuai", "chuan", "chuang", "chui",  "chun",  "chuo",  "ci",    "cong",
    "cou",   "cu",    "cuan",  "cui",   "cun",    "cuo",   "da",    "dai",   "dan",   "dang",
    "dao",   "de",    "dei",   "den",   "deng",   "di",    "dia",   "dian",  "diao",  "die",
    "ding",  "diu",   "dong",  "dou",   "du",     "duan",  "dui",   "dun",   "duo",   "e",
    "ei",    "en",    "eng",   "er",    "fa",     "fan",   "fang",  "fei",   "fen",   "feng",
    "fo",    "fou",   "fu",    "ga",    "gai",    "gan",   "gang",  "gao",   "ge",    "gei",
    "gen",   "geng",  "gong",  "gou",   "gu",     "gua",   "guai",  "guan",  "guang", "gui",
    "gun",   "guo",   "ha",    "hai",   "han",    "hang",  "hao",   "he",    "hei",   "hen",
    "heng",  "hong",  "hou",   "hu",    "hua",    "huai",  "huan",  "huang", "hui",   "hun",
    "huo",   "ji",    "jia",   "jian",  "jiang",  "jiao",  "jie",   "jin",   "jing",  "jiong",
    "jiu",   "ju",    "juan",  "jue",   "jun",    "ka",    "kai",   "kan",   "kang",  "kao",
    "ke",    "kei",   "ken",   "keng",  "kong",   "kou",   "ku",    "kua",   "kuai",  "kuan",
    "kuang", "kui",   "kun",   "kuo",   "la",     "lai",   "lan",   "lang",  "lao",   "le",
    "lei",   "leng",  "li",    "lia",   "lian",   "liang", "liao",  "lie",   "lin",   "ling",
    "liu",   "lo",    "long",  "lou",   "lu",     "luan",  "lun",   "luo",   "lv",    "lve",
    "ma",    "mai",   "man",   "mang",  "mao",    "me",    "mei",   "men",   "meng",  "mi",
    "mian",  "miao",  "mie",   "min",   "ming",   "miu",   "mo",    "mou",   "mu",    "na",
    "nai",   "nan",   "nang",  "nao",   "ne",     "nei",   "nen",   "neng",  "ni",    "nian",
    "niang", "niao",  "nie",   "nin",   "ning",   "niu",   "nong",  "nou",   "nu",    "nuan",
    "nuo",   "nv",    "nve",   "o",     "ou",     "pa",    "pai",   "pan",   "pang",  "pao",
    "pei",   "pen",   "peng",  "pi",    "pian",   "piao",  "pie",   "pin",   "ping",  "po",
    "pou",   "pu",    "qi",    "qia",   "qian",   "qiang", "qiao",  "qie",   "qin",   "qing",
    "qiong", "qiu",   "qu",    "quan",  "que",    "qun",   "ran",   "rang",  "rao",   "re",
    "ren",   "reng",  "ri",    "rong",  "rou",    "ru",    "rua",   "ruan",  "rui",   "run",
    "ruo",   "sa",    "sai",   "san",   "sang",   "sao",   "se",    "sen",   "seng",  "sha",
    "shai",  "shan",  "shang", "shao",  "she",    "shei",  "shen",  "sheng", "shi",   "shou",
    "shu",   "shua",  "shuai", "shuan", "shuang", "shui",  "shun",  "shuo",  "si",    "song",
    "sou",   "su",    "suan",  "sui",   "sun",    "suo",   "ta",    "tai",   "tan",   "tang",
    "tao",   "te",    "tei",   "teng",  "ti",     "tian",  "tiao",  "tie",   "ting",  "tong",
    "tou",   "tu",    "tuan",  "tui",   "tun",    "tuo",   "wa",    "wai",   "wan",   "wang",
    "wei",   "wen",   "weng",  "wo",    "wu",     "xi",    "xia",   "xian",  "xiang", "xiao",
    "xie",   "xin",   "xing",  "xiong", "xiu",    "xu",    "xuan",  "xue",   "xun",   "ya",
    "yan",   "yang",  "yao",   "ye",    "yi",     "yin",   "ying",  "yo",    "yong",  "you",
    "yu",    "yuan",  "yue",   "yun",   "za",     "zai",   "zan",   "zang",  "zao",   "ze",
    "zei",   "zen",   "zeng",  "zha",   "zhai",   "zhan",  "zhang", "zhao",  "zhe",   "zhei",
    "zhen",  "zheng", "zhi",   "zhong", "zhou",   "zhu",   "zhua",  "zhuai", "zhuan", "zhuang",
    "zhui",  "zhun",  "zhuo",  "zi",    "zong",   "zou",   "zu",    "zuan",  "zui",   "zun",
    "zuo",
};
constexpr size_t LONGEST_SYLLABLE = 6;

// A cut of the sound: syllable k covers the letters first[k]..last[k]
// (1-based positions in the sound).
struct Cut {
  std::vector<int> first, last;
};

struct Search {
  std::string letters;         // the sound in lower case
  std::vector<bool> isLetter;  // per position (0-based)
  int slotsUsed = 0;           // syllables the slots give
  std::array<int, 4> place{};  // the tone places of the slots
  std::optional<Cut> exact;    // one syllable per used slot
  std::optional<Cut> longer;   // fewest syllables beyond the slots
  Cut cut;
};

bool placesFit(const Search& search, const Cut& cut) {
  const int n = std::min<int>(static_cast<int>(cut.first.size()), 4);
  for (int s = 0; s < n; ++s) {
    const int p = search.place[static_cast<size_t>(s)];
    if (p != 0 && (p < cut.first[static_cast<size_t>(s)] || p > cut.last[static_cast<size_t>(s)]))
      return false;
  }
  return true;
}

// Tries the cuts from position `at` on, longer syllables first (xian before
// xi an): the first cut found of each kind is kept.
void cutFrom(Search& search, size_t at) {
  if (search.exact)
    return;
  while (at < search.letters.size() && !search.isLetter[at]) ++at;
  const int count = static_cast<int>(search.cut.first.size());
  if (at == search.letters.size()) {
    if (!placesFit(search, search.cut))
      return;
    if (count == search.slotsUsed)
      search.exact = search.cut;
    else if (count > search.slotsUsed &&
             (!search.longer || search.longer->first.size() > search.cut.first.size()))
      search.longer = search.cut;
    return;
  }
  size_t wordEnd = at;
  while (wordEnd < search.letters.size() && search.isLetter[wordEnd]) ++wordEnd;
  for (size_t length = std::min(LONGEST_SYLLABLE, wordEnd - at); length >= 1; --length) {
    if (!isPinyinSyllable(search.letters.substr(at, length)))
      continue;
    search.cut.first.push_back(static_cast<int>(at) + 1);
    search.cut.last.push_back(static_cast<int>(at + length));
    cutFrom(search, at + length);
    search.cut.first.pop_back();
    search.cut.last.pop_back();
    if (search.exact)
      return;
  }
}

bool slotUsed(const LessonScreen& screen, int c, int s) {
  const int tone = screen.toneNumber[c][s];
  return screen.characterNumber[c][s] != 0 || screen.tonePlace[c][s] != 0 ||
         (tone >= 1 && tone <= 7 && tone != 5);
}

const char* methodName(char method) {
  switch (method) {
    case 'Y':
      return "Yale";
    case 'W':
      return "Wade-Giles";
    default:
      return "this romanization";
  }
}

}  // namespace

size_t markedLetter(const std::string& letters) {
  for (const char* first : {"a", "e", "ou"}) {
    const size_t at = letters.find(first);
    if (at != std::string::npos)
      return at;
  }
  for (size_t i = letters.size(); i-- > 0;)
    if (std::string_view("aeiouv").find(letters[i]) != std::string_view::npos)
      return i;
  return letters.empty() ? 0 : letters.size() - 1;
}

bool isPinyinSyllable(const std::string& letters) {
  return std::binary_search(std::begin(PINYIN_SYLLABLES), std::end(PINYIN_SYLLABLES),
                            std::string_view(letters));
}

std::string SpokenSound::text() const {
  std::string out;
  for (const SpokenSyllable& syllable : syllables) {
    if (!out.empty())
      out += ' ';
    out += syllable.letters;
    out += static_cast<char>('0' + syllable.tone);
  }
  return out;
}

char lessonMethod(const std::string& lessonFile) {
  std::string name = lessonFile;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  const size_t dot = name.rfind('.');
  if (dot == std::string::npos)
    return '?';
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  for (char method : {'P', 'Y', 'W', 'C'}) {
    if (extension == lessonFileExtension(method))
      return method;
  }
  return '?';
}

SpokenSound spokenSound(const LessonScreen& screen, int choice, char method) {
  SpokenSound result;
  const int c = choice - 1;
  const std::string sound = screen.sound[static_cast<size_t>(c)].str();
  std::string shown = sound;
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  if (shown.find_first_not_of(' ') == std::string::npos) {
    result.note = "no sound";
    return result;
  }
  if (method != 'P') {
    result.note = std::string(methodName(method)) + " is not read aloud: \"" + shown + "\"";
    return result;
  }
  Search search;
  for (char ch : sound) {
    const unsigned char u = static_cast<unsigned char>(ch);
    search.letters += static_cast<char>(std::tolower(u));
    search.isLetter.push_back(std::isalpha(u) != 0);
  }
  for (int s = 0; s < 4; ++s) {
    search.place[static_cast<size_t>(s)] = screen.tonePlace[c][s];
    if (slotUsed(screen, c, s))
      search.slotsUsed = s + 1;
  }
  cutFrom(search, 0);
  const std::optional<Cut>& cut = search.exact ? search.exact : search.longer;
  if (!cut) {
    result.note = "no PinYin syllables for its tones in \"" + shown + "\"";
    return result;
  }
  for (size_t k = 0; k < cut->first.size(); ++k) {
    SpokenSyllable syllable;
    syllable.first = cut->first[k];
    syllable.last = cut->last[k];
    syllable.letters = search.letters.substr(static_cast<size_t>(cut->first[k] - 1),
                                             static_cast<size_t>(cut->last[k] - cut->first[k] + 1));
    const int tone = k < 4 ? screen.toneNumber[c][k] : 5;
    syllable.tone = tone >= 1 && tone <= 4 ? tone : tone == 6 ? 3 : 5;
    // Tones 6 and 7 are the marks over ü, which the letters write as u.
    if (tone == 6 || tone == 7) {
      std::string umlaut = syllable.letters;
      const size_t u = umlaut.find('u');
      if (u != std::string::npos && u > 0 && (umlaut[0] == 'l' || umlaut[0] == 'n')) {
        umlaut[u] = 'v';
        if (isPinyinSyllable(umlaut))
          syllable.letters = umlaut;
      }
    }
    result.syllables.push_back(syllable);
  }
  return result;
}

void sayChoice(const LessonScreen& screen, int choice, const std::string& lessonFile) {
  if (!platform::speechOn())
    return;
  const SpokenSound sound = spokenSound(screen, choice, lessonMethod(lessonFile));
  platform::speak(sound.text(), sound.note);
}

}  // namespace common
