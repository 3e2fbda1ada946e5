/*
 * Converts single PinYin syllables, in lower case and without tones, to Yale or Wade-Giles
 * spelling and back. Each system looks in a table of whole syllables first and otherwise splits
 * the syllable into initial and final and joins their two translations. The way back has no rules
 * of its own: it searches a map made by spelling the full syllable list forward, so a change to
 * the tables changes both directions. The same list answers whether a string is a PinYin syllable,
 * and toneMarkLetter separately picks the letter that carries the tone mark.
 */
#include "common/romanization.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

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
// A syllable cut in two, zhang into zh and ang. Either part may be empty, and both are keys for
// the tables below.
struct Parts {
  std::string initial;
  std::string final;
};

Parts partsOf(const std::string& letters) {
  // The two-letter initials must be tried first, or zhang would split into z and hang. rfind with
  // position 0 tests only the start of the string.
  for (const char* two : {"zh", "ch", "sh"})
    if (letters.rfind(two, 0) == 0)
      return {two, letters.substr(2)};
  // y and w count as initials here, yet the initial tables have no entry for them. Syllables that
  // begin with them, or with a vowel, can therefore be spelled only through the whole-syllable
  // tables.
  if (!letters.empty() && std::string("bpmfdtnlgkhjqxrzcsyw").find(letters[0]) != std::string::npos)
    return {letters.substr(0, 1), letters.substr(1)};
  return {"", letters};
}

// v, which stands for ü, is not among the vowels, so toneMarkLetter reaches it only through its
// last fallback.
bool isVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

}  // namespace

// Returns an index into `letters`, not a letter. An empty string gives 0 although no letter stands
// there, so a caller must check for that before it replaces anything.
size_t toneMarkLetter(const std::string& letters) {
  // a or e takes the mark wherever it stands, and in ou the o does: hao gives 1, xue gives 2, dou
  // gives 1.
  for (const char* first : {"a", "e", "ou"}) {
    const size_t at = letters.find(first);
    if (at != std::string::npos)
      return at;
  }
  // Otherwise the last vowel takes it: liu gives 2 for its u, gui gives 2 for its i. The test
  // comes before the decrement, so the unsigned index runs from the last letter to 0 and stops
  // without wrapping into use.
  for (size_t i = letters.size(); i-- > 0;)
    if (isVowel(letters[i]))
      return i;
  // Without a listed vowel the last letter is taken, which for lv is the v at 1.
  return letters.empty() ? 0 : letters.size() - 1;
}

namespace {

// ---------------------------------------------------------------- Yale

const std::map<std::string, std::string> YALE_INITIALS = {
    {"b", "b"},  {"p", "p"},   {"m", "m"},   {"f", "f"}, {"d", "d"},  {"t", "t"},  {"n", "n"},
    {"l", "l"},  {"g", "g"},   {"k", "k"},   {"h", "h"}, {"j", "j"},  {"q", "ch"}, {"x", "sy"},
    {"zh", "j"}, {"ch", "ch"}, {"sh", "sh"}, {"r", "r"}, {"z", "dz"}, {"c", "ts"}, {"s", "s"}};

// The finals after a consonant.
const std::map<std::string, std::string> YALE_FINALS = {
    {"a", "a"},     {"o", "wo"},      {"e", "e"},     {"ai", "ai"},  {"ei", "ei"},
    {"ao", "au"},   {"ou", "ou"},     {"an", "an"},   {"en", "en"},  {"ang", "ang"},
    {"eng", "eng"}, {"ong", "ung"},   {"i", "i"},     {"ia", "ya"},  {"iao", "yau"},
    {"ie", "ye"},   {"iu", "you"},    {"ian", "yan"}, {"in", "in"},  {"iang", "yang"},
    {"ing", "ing"}, {"iong", "yung"}, {"u", "u"},     {"ua", "wa"},  {"uo", "wo"},
    {"uai", "wai"}, {"ui", "wei"},    {"uan", "wan"}, {"un", "wun"}, {"uang", "wang"},
    {"v", "yu"},    {"ve", "ywe"}};

// After j, q, x the dictionary's u is ü.
const std::map<std::string, std::string> YALE_U_FINALS = {
    {"u", "yu"}, {"ue", "ywe"}, {"uan", "ywan"}, {"un", "yun"}};

// Syllables that the initial and final tables can't spell or would spell otherwise. By those
// tables zhi would become ji, the same as the PinYin ji; here it is jr.
const std::map<std::string, std::string> YALE_WHOLE = {
    {"yi", "yi"},   {"ya", "ya"},     {"yao", "yau"},   {"ye", "ye"},     {"you", "you"},
    {"yan", "yan"}, {"yin", "yin"},   {"yang", "yang"}, {"ying", "ying"}, {"yong", "yung"},
    {"yu", "yu"},   {"yue", "ywe"},   {"yuan", "ywan"}, {"yun", "yun"},   {"wu", "wu"},
    {"wa", "wa"},   {"wo", "wo"},     {"wai", "wai"},   {"wei", "wei"},   {"wan", "wan"},
    {"wen", "wen"}, {"wang", "wang"}, {"weng", "weng"}, {"zhi", "jr"},    {"chi", "chr"},
    {"shi", "shr"}, {"ri", "r"},      {"zi", "dz"},     {"ci", "tsz"},    {"si", "sz"},
    {"a", "a"},     {"o", "o"},       {"e", "e"},       {"ai", "ai"},     {"ei", "ei"},
    {"ao", "au"},   {"ou", "ou"},     {"an", "an"},     {"en", "en"},     {"ang", "ang"},
    {"eng", "eng"}, {"er", "er"},     {"xi", "syi"},    {"xin", "syin"},  {"xing", "sying"},
    {"r", "r"}};  // the erhua r, joined to the syllable before it as PinYin does

// Leaves `spelled` untouched when it returns false, because nothing is written until both parts
// have been found. wade keeps the same rule.
bool yale(const std::string& letters, std::string& spelled) {
  const auto whole = YALE_WHOLE.find(letters);
  if (whole != YALE_WHOLE.end()) {
    spelled = whole->second;
    return true;
  }
  const Parts parts = partsOf(letters);
  const auto initial = YALE_INITIALS.find(parts.initial);
  if (initial == YALE_INITIALS.end())
    return false;
  // After these three initials a written u means ü, so ju becomes jyu while zhu becomes ju. An
  // empty final is harmless in the test below: index 0 of an empty std::string reads as the null
  // character, and the search then fails.
  const bool palatal = parts.initial == "j" || parts.initial == "q" || parts.initial == "x";
  const auto& finals = palatal && parts.final[0] == 'u' ? YALE_U_FINALS : YALE_FINALS;
  const auto final = finals.find(parts.final);
  if (final == finals.end())
    return false;
  // x is sy before the glide-less finals only: xia is sya, not syya.
  const bool glide = parts.initial == "x" && final->second[0] == 'y';
  // A count of 1 keeps only the s of sy, and npos keeps the whole initial: xiao is s + yau, syau,
  // and jiao is j + yau, jyau.
  spelled.assign(initial->second, 0, glide ? 1 : std::string::npos);
  spelled.append(final->second);
  return true;
}

// ---------------------------------------------------------- Wade-Giles

const std::map<std::string, std::string> WADE_INITIALS = {
    {"b", "p"},   {"p", "p'"},   {"m", "m"},   {"f", "f"}, {"d", "t"},  {"t", "t'"},  {"n", "n"},
    {"l", "l"},   {"g", "k"},    {"k", "k'"},  {"h", "h"}, {"j", "ch"}, {"q", "ch'"}, {"x", "hs"},
    {"zh", "ch"}, {"ch", "ch'"}, {"sh", "sh"}, {"r", "j"}, {"z", "ts"}, {"c", "ts'"}, {"s", "s"}};

// Finals with a plain u only. Those with ü are looked up in WADE_U_FINALS, and wade must choose
// between the two tables before it searches.
const std::map<std::string, std::string> WADE_FINALS = {
    {"a", "a"},     {"o", "o"},       {"e", "e"},     {"ai", "ai"}, {"ei", "ei"},
    {"ao", "ao"},   {"ou", "ou"},     {"an", "an"},   {"en", "en"}, {"ang", "ang"},
    {"eng", "eng"}, {"ong", "ung"},   {"i", "i"},     {"ia", "ia"}, {"iao", "iao"},
    {"ie", "ieh"},  {"iu", "iu"},     {"ian", "ien"}, {"in", "in"}, {"iang", "iang"},
    {"ing", "ing"}, {"iong", "iung"}, {"u", "u"},     {"ua", "ua"}, {"uo", "uo"},
    {"uai", "uai"}, {"ui", "ui"},     {"uan", "uan"}, {"un", "un"}, {"uang", "uang"}};

// Entries here override the rules: ge is ko though the final e stays e elsewhere, and gui is kuei
// though dui is tui. Writing ü as v also keeps yu, here yv, apart from you, which is yu.
const std::map<std::string, std::string> WADE_WHOLE = {
    {"yi", "i"},
    {"ya", "ya"},
    {"yao", "yao"},
    {"ye", "yeh"},
    {"you", "yu"},
    {"yan", "yen"},
    {"yin", "yin"},
    {"yang", "yang"},
    {"ying", "ying"},
    {"yong", "yung"},
    {"wu", "wu"},
    {"wa", "wa"},
    {"wo", "wo"},
    {"wai", "wai"},
    {"wei", "wei"},
    {"wan", "wan"},
    {"wen", "wen"},
    {"wang", "wang"},
    {"weng", "weng"},
    {"zhi", "chih"},
    {"chi", "ch'ih"},
    {"shi", "shih"},
    {"ri", "jih"},
    {"zi", "tzu"},
    {"ci", "tz'u"},
    {"si", "ssu"},
    {"e", "o"},
    {"ge", "ko"},
    {"ke", "k'o"},
    {"he", "ho"},
    {"gui", "kuei"},
    {"kui", "k'uei"},
    {"er", "erh"},
    {"a", "a"},
    {"o", "o"},
    {"ai", "ai"},
    {"ei", "ei"},
    {"ao", "ao"},
    {"ou", "ou"},
    {"an", "an"},
    {"en", "en"},
    {"ang", "ang"},
    {"eng", "eng"},
    {"r", "rh"},
    // ü, written v here until the tone marks with the dots take it
    {"yu", "yv"},
    {"yue", "yveh"},
    {"yuan", "yvan"},
    {"yun", "yvn"}};

// The finals with ü: after j, q, x the dictionary's u, after l and n its v.
const std::map<std::string, std::string> WADE_U_FINALS = {
    {"u", "v"}, {"ue", "veh"}, {"uan", "van"}, {"un", "vn"}, {"v", "v"}, {"ve", "veh"}};

// After these initials uo is written o (to, lo, tso, cho).
bool uoIsO(const std::string& initial) {
  // The initials not listed keep uo: duo becomes to and zhuo becomes cho, but guo becomes kuo and
  // shuo stays shuo.
  return initial == "d" || initial == "t" || initial == "n" || initial == "l" || initial == "z" ||
         initial == "c" || initial == "s" || initial == "zh" || initial == "ch" || initial == "r";
}

// Takes the same path as yale, with one more choice between the finals with ü and the others.
bool wade(const std::string& letters, std::string& spelled) {
  const auto whole = WADE_WHOLE.find(letters);
  if (whole != WADE_WHOLE.end()) {
    spelled = whole->second;
    return true;
  }
  const Parts parts = partsOf(letters);
  const auto initial = WADE_INITIALS.find(parts.initial);
  if (initial == WADE_INITIALS.end())
    return false;
  const bool palatal = parts.initial == "j" || parts.initial == "q" || parts.initial == "x";
  // A v after l or n, or a u after j, q or x, is ü: ju becomes chv and nve becomes nveh. Without
  // the palatal test ju would be found among the plain finals and come out as chu, the spelling of
  // zhu.
  if (parts.final.find('v') != std::string::npos || (palatal && parts.final[0] == 'u')) {
    const auto final = WADE_U_FINALS.find(parts.final);
    if (final == WADE_U_FINALS.end())
      return false;
    spelled = initial->second + final->second;
    return true;
  }
  const auto final = WADE_FINALS.find(parts.final);
  if (final == WADE_FINALS.end())
    return false;
  spelled = initial->second;
  // The o replaces the whole final and is chosen by the PinYin initial, not by the translated one,
  // since zh and j both become ch.
  spelled.append(parts.final == "uo" && uoIsO(parts.initial) ? std::string("o") : final->second);
  return true;
}

// Every PinYin syllable's spelling, the other way round; where two share one,
// the first in PinYin's order is kept.
const std::map<std::string, std::string>& spellings(char method) {
  // Fills one reverse map by running the syllable list through spellPinyin. Syllables that the
  // method can't spell are left out.
  static const auto build = [](char m) {
    std::map<std::string, std::string> map;
    for (std::string_view syllable : PINYIN_SYLLABLES) {
      std::string spelled;
      // emplace doesn't overwrite an existing key. In Wade-Giles e and o both give o, and e,
      // earlier in the list, is the one that o reads back as. The erhua r is not in the list, so
      // Yale r reads back as ri.
      if (spellPinyin(std::string(syllable), m, spelled))
        map.emplace(spelled, std::string(syllable));
    }
    return map;
  };
  // Both maps are built once, on the first call for either method, and stay unchanged afterwards,
  // so the returned reference remains valid for later calls.
  static const std::map<std::string, std::string> yaleMap = build('Y');
  static const std::map<std::string, std::string> wadeMap = build('W');
  return method == 'Y' ? yaleMap : wadeMap;
}

}  // namespace

// Takes 'Y' for Yale and 'W' for Wade-Giles; for another method it returns false and leaves
// `spelled` alone. It doesn't check that the syllable exists: bong is not in the list, yet Yale
// spells it bung. isPinyinSyllable makes that check.
bool spellPinyin(const std::string& pinyin, char method, std::string& spelled) {
  if (method == 'Y')
    return yale(pinyin, spelled);
  return method == 'W' && wade(pinyin, spelled);
}

bool pinyinOf(const std::string& spelled, char method, std::string& pinyin) {
  // spellings treats whatever is not 'Y' as Wade-Giles, so an unknown method has to be turned away
  // here.
  if (method != 'Y' && method != 'W')
    return false;
  const auto& map = spellings(method);
  // The match is exact, so apostrophes count: in Wade-Giles p'a gives pa, but pa gives ba. ü must
  // be written v, and a tone mark or capital letter makes the search fail.
  const auto found = map.find(spelled);
  if (found == map.end())
    return false;
  pinyin = found->second;
  return true;
}

bool isPinyinSyllable(const std::string& letters) {
  // The binary search relies on the list being in byte order, with v after u, so lv stands after
  // luo. An entry added out of place could make existing syllables impossible to find. Only whole
  // syllables match: zh alone and the empty string give false.
  return std::binary_search(std::begin(PINYIN_SYLLABLES), std::end(PINYIN_SYLLABLES),
                            std::string_view(letters));
}

}  // namespace common
