/*
 * Respells PinYin syllables in Yale or Wade-Giles by table. spellSyllable picks the method; yale
 * and wade first look for the whole syllable, then split it into initial and final, translate each
 * and join them. A part that no table has makes the syllable fail instead of giving a guess. The
 * table keys are lower case, so the input must be too. Tone number and mark position are worked
 * out on the finished lower-case spelling, and capitals come last.
 */
#include "tools/romanization.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace cardtool {

namespace {

// The two parts joined give the syllable again; `initial` is empty when it starts with none of the
// listed consonants.
struct Parts {
  std::string initial;
  std::string final;
};

Parts partsOf(const std::string& letters) {
  // The two-letter initials are tried first, or zhong would split into z and hong instead of zh
  // and ong.
  for (const char* two : {"zh", "ch", "sh"})
    if (letters.rfind(two, 0) == 0)
      return {two, letters.substr(2)};
  // y and w are split off here, but neither initials table has them: such syllables are found only
  // in the tables of whole syllables.
  if (!letters.empty() && std::string("bpmfdtnlgkhjqxrzcsyw").find(letters[0]) != std::string::npos)
    return {letters.substr(0, 1), letters.substr(1)};
  return {"", letters};
}

bool isVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}

// The letter the mark stands over: a, then e, then the o of ou, else the last
// vowel; a syllable without one (Yale r, dz) has it over its last letter.
size_t markedLetter(const std::string& letters) {
  // The order decides: kuai is marked on its a and kuei on its e, though both hold other vowels.
  // For iu none of the three matches, so the loop below takes the u.
  for (const char* first : {"a", "e", "ou"}) {
    const size_t at = letters.find(first);
    if (at != std::string::npos)
      return at;
  }
  // The test lowers i after comparing it, so the unsigned index reaches 0 and stops there.
  for (size_t i = letters.size(); i-- > 0;)
    if (isVowel(letters[i]))
      return i;
  return letters.empty() ? 0 : letters.size() - 1;
}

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

// Holds what the split cannot give, such as syllables without an initial or with y or w, and those
// it would spell otherwise: zhi would become ji, not jr.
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

// `spelled` is changed only when the result is true.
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
  const bool palatal = parts.initial == "j" || parts.initial == "q" || parts.initial == "x";
  // qu takes yu and becomes chyu, while ku keeps its plain u. For a bare initial the final is
  // empty and [0] reads the terminating null, so the lookup below simply fails.
  const auto& finals = palatal && parts.final[0] == 'u' ? YALE_U_FINALS : YALE_FINALS;
  const auto final = finals.find(parts.final);
  if (final == finals.end())
    return false;
  // x is sy before the glide-less finals only: xia is sya, not syya.
  const bool glide = parts.initial == "x" && final->second[0] == 'y';
  // With a glide only the s of sy is kept: xue is s + ywe, sywe.
  spelled.assign(initial->second, 0, glide ? 1 : std::string::npos);
  spelled.append(final->second);
  return true;
}

// ---------------------------------------------------------- Wade-Giles

const std::map<std::string, std::string> WADE_INITIALS = {
    {"b", "p"},   {"p", "p'"},   {"m", "m"},   {"f", "f"}, {"d", "t"},  {"t", "t'"},  {"n", "n"},
    {"l", "l"},   {"g", "k"},    {"k", "k'"},  {"h", "h"}, {"j", "ch"}, {"q", "ch'"}, {"x", "hs"},
    {"zh", "ch"}, {"ch", "ch'"}, {"sh", "sh"}, {"r", "j"}, {"z", "ts"}, {"c", "ts'"}, {"s", "s"}};

// Has no final with v; wade sends those to WADE_U_FINALS before it looks here.
const std::map<std::string, std::string> WADE_FINALS = {
    {"a", "a"},     {"o", "o"},       {"e", "e"},     {"ai", "ai"}, {"ei", "ei"},
    {"ao", "ao"},   {"ou", "ou"},     {"an", "an"},   {"en", "en"}, {"ang", "ang"},
    {"eng", "eng"}, {"ong", "ung"},   {"i", "i"},     {"ia", "ia"}, {"iao", "iao"},
    {"ie", "ieh"},  {"iu", "iu"},     {"ian", "ien"}, {"in", "in"}, {"iang", "iang"},
    {"ing", "ing"}, {"iong", "iung"}, {"u", "u"},     {"ua", "ua"}, {"uo", "uo"},
    {"uai", "uai"}, {"ui", "ui"},     {"uan", "uan"}, {"un", "un"}, {"uang", "uang"}};

// Entries here win over the split, which would turn ge into ke instead of ko, and gui into kui
// instead of kuei.
const std::map<std::string, std::string> WADE_WHOLE = {
    {"yi", "i"},      {"ya", "ya"},     {"yao", "yao"},   {"ye", "yeh"},    {"you", "yu"},
    {"yan", "yen"},   {"yin", "yin"},   {"yang", "yang"}, {"ying", "ying"}, {"yong", "yung"},
    {"wu", "wu"},     {"wa", "wa"},     {"wo", "wo"},     {"wai", "wai"},   {"wei", "wei"},
    {"wan", "wan"},   {"wen", "wen"},   {"wang", "wang"}, {"weng", "weng"}, {"zhi", "chih"},
    {"chi", "ch'ih"}, {"shi", "shih"},  {"ri", "jih"},    {"zi", "tzu"},    {"ci", "tz'u"},
    {"si", "ssu"},    {"e", "o"},       {"ge", "ko"},     {"ke", "k'o"},    {"he", "ho"},
    {"gui", "kuei"},  {"kui", "k'uei"}, {"er", "erh"},    {"a", "a"},       {"o", "o"},
    {"ai", "ai"},     {"ei", "ei"},     {"ao", "ao"},     {"ou", "ou"},     {"an", "an"},
    {"en", "en"},     {"ang", "ang"},   {"eng", "eng"},   {"r", "rh"},
    // ü, written v here until the tone marks with the dots take it
    {"yu", "yv"},     {"yue", "yveh"},  {"yuan", "yvan"}, {"yun", "yvn"}};

// The finals with ü: after j, q, x the dictionary's u, after l and n its v.
const std::map<std::string, std::string> WADE_U_FINALS = {
    {"u", "v"}, {"ue", "veh"}, {"uan", "van"}, {"un", "vn"}, {"v", "v"}, {"ve", "veh"}};

// After these initials uo is written o (to, lo, tso, cho).
bool uoIsO(const std::string& initial) {
  // The initials are the PinYin ones, not their Wade-Giles spellings. g, k, h and sh are left out:
  // guo stays kuo and shuo stays shuo.
  return initial == "d" || initial == "t" || initial == "n" || initial == "l" || initial == "z" ||
         initial == "c" || initial == "s" || initial == "zh" || initial == "ch" || initial == "r";
}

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
  // Only the first letter of the final is tested after j, q, x: xue becomes hsveh, but jiu has the
  // final iu and goes on to the plain table as chiu. lu is plain too, whereas lv comes in here by
  // its v.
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
  // duo becomes to, while guo takes the table's uo and becomes kuo.
  spelled.append(parts.final == "uo" && uoIsO(parts.initial) ? std::string("o") : final->second);
  return true;
}

}  // namespace

// Use `sound` only after true: its tone fields may already be set when a ü syllable is refused,
// while its letters are written at the very end.
bool spellSyllable(const Syllable& syllable, char method, SoundOfSyllable& sound) {
  std::string spelled;
  // Every method other than 'Y' is taken as Wade-Giles.
  if (!(method == 'Y' ? yale(syllable.letters, spelled) : wade(syllable.letters, spelled)))
    return false;
  // A tone outside 1 to 4 counts as the neutral tone, 5.
  sound.toneNumber = syllable.tone >= 1 && syllable.tone <= 4 ? syllable.tone : 5;
  // The place counts from 1, and 0 means no mark: hao in tone 3 is hau in Yale, marked at index 1,
  // so the place is 2.
  sound.tonePlace = sound.toneNumber == 5 ? 0 : static_cast<int>(markedLetter(spelled)) + 1;
  // Only the Wade-Giles tables put a v into a spelling, and never more than one, so a v found here
  // is always a ü.
  const size_t u = spelled.find('v');
  if (u != std::string::npos) {
    // Wade-Giles ü: a U under the marks that have the dots, the third tone's
    // (6) and the dots alone for the neutral tone (7); the other tones have
    // none, and the records' letters no ü.
    if (syllable.tone != 3 && syllable.tone != 5)
      return false;
    // The dots belong to the u itself, so its place replaces the one found above: yuan in tone 3
    // is yvan, marked on the a at place 3, and becomes YUAN with tone 6 at place 2.
    spelled[u] = 'u';
    sound.toneNumber = syllable.tone == 3 ? 6 : 7;
    sound.tonePlace = static_cast<int>(u) + 1;
  }
  // Must come after the searches for vowels and v, which know lower case only. The cast keeps
  // toupper defined for a negative char; apostrophes pass unchanged.
  for (char& c : spelled) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  sound.letters = spelled;
  return true;
}

}  // namespace cardtool
