#include "common/spoken_sound.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "common/romanization.h"
#include "platform/speech/speech.h"

namespace common {

namespace {

// The longest spelling of a syllable: PinYin zhuang, Wade-Giles ch'uang.
constexpr size_t LONGEST_SYLLABLE = 7;

// A cut of the sound: syllable k covers the letters first[k]..last[k]
// (1-based positions in the sound) and is the PinYin pinyin[k].
struct Cut {
  std::vector<int> first, last;
  std::vector<std::string> pinyin;
};

struct Search {
  char method = 'P';
  std::array<int, 4> tone{};   // the tone numbers of the slots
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

// The erhua r as each method spells it after its syllable: PinYin and Yale
// NAR, Wade-Giles NARH.
bool erhuaPiece(const Search& search, const std::string& piece, size_t k) {
  if (k == 0)
    return false;
  const int tone = k < 4 ? search.tone[k] : 5;
  if (tone != 5 && tone != 0 && tone != 7)
    return false;  // the r has no tone of its own
  return piece == (search.method == 'W' ? "rh" : "r");
}

// The PinYin syllable that a piece of the sound spells in the lesson's
// method, as the syllable of slot k: false when it spells none. Wade-Giles
// writes its ü as a U under the marks with the dots (tones 6 and 7).
bool pinyinPiece(const Search& search, const std::string& piece, size_t k, std::string& pinyin) {
  if (erhuaPiece(search, piece, k)) {
    pinyin = "r";
    return true;
  }
  if (search.method == 'P') {
    pinyin = piece;
    return isPinyinSyllable(piece);
  }
  const int tone = k < 4 ? search.tone[k] : 5;
  if (search.method == 'W' && (tone == 6 || tone == 7)) {
    std::string umlaut = piece;
    const size_t u = umlaut.find('u');
    if (u != std::string::npos) {
      umlaut[u] = 'v';
      if (pinyinOf(umlaut, 'W', pinyin))
        return true;
    }
  }
  return pinyinOf(piece, search.method, pinyin);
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
    std::string pinyin;
    if (!pinyinPiece(search, search.letters.substr(at, length), search.cut.first.size(), pinyin))
      continue;
    search.cut.first.push_back(static_cast<int>(at) + 1);
    search.cut.last.push_back(static_cast<int>(at + length));
    search.cut.pinyin.push_back(pinyin);
    cutFrom(search, at + length);
    search.cut.first.pop_back();
    search.cut.last.pop_back();
    search.cut.pinyin.pop_back();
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
    case 'P':
      return "PinYin";
    case 'Y':
      return "Yale";
    case 'W':
      return "Wade-Giles";
    default:
      return "";
  }
}

// The characters whose tones change before others, by their numbers (the
// ranks of the frequency list that every character file of the suite is
// numbered by).
constexpr int16_t CHARACTER_YI = 2;  // 一
constexpr int16_t CHARACTER_BU = 4;  // 不

// The numerals after which 一 is counted, not changed (一二三, 一九九八).
bool isDigitSyllable(const SpokenSyllable& syllable) {
  struct Digit {
    const char* letters;
    int tone;
  };
  static constexpr Digit digits[] = {{"ling", 2}, {"yi", 1},  {"er", 4}, {"san", 1}, {"si", 4},
                                     {"wu", 3},   {"liu", 4}, {"qi", 1}, {"ba", 1},  {"jiu", 3}};
  return std::any_of(std::begin(digits), std::end(digits), [&](const Digit& d) {
    return syllable.letters == d.letters && syllable.tone == d.tone;
  });
}

// The tones as said: 一 is yí before a fourth (or a neutral) tone and yì
// before the others, but yī alone, at the end, in counting and after 第; 不
// is bú before a fourth tone. The slot's character tells 一 from 衣 and 医.
void applyToneChanges(std::vector<SpokenSyllable>& syllables, const LessonScreen& screen, int c) {
  for (size_t k = 0; k < syllables.size(); ++k) syllables[k].said = syllables[k].tone;
  for (size_t k = 0; k + 1 < syllables.size() && k < 4; ++k) {
    SpokenSyllable& syllable = syllables[k];
    const SpokenSyllable& next = syllables[k + 1];
    if (next.letters == "r")
      continue;  // 一儿, 不儿: no such words
    const int16_t character = screen.characterNumber[c][k];
    if (character == CHARACTER_YI && syllable.letters == "yi" && syllable.tone == 1) {
      const bool counted = isDigitSyllable(next) || (k > 0 && syllables[k - 1].letters == "di" &&
                                                     syllables[k - 1].tone == 4);
      if (!counted)
        syllable.said = next.tone == 4 || next.tone == 5 ? 2 : 4;
    } else if (character == CHARACTER_BU && syllable.letters == "bu" && syllable.tone == 4 &&
               next.tone == 4) {
      syllable.said = 2;
    }
  }
}

}  // namespace

std::string SpokenSound::text() const {
  std::string out;
  for (const SpokenSyllable& syllable : syllables) {
    if (syllable.letters == "r" && !out.empty()) {
      out.insert(out.size() - 1, "r");  // before the tone digit of its syllable
      continue;
    }
    if (!out.empty())
      out += ' ';
    out += syllable.letters;
    out += static_cast<char>('0' + syllable.said);
  }
  return out;
}

std::string SpokenSound::heard() const {
  SpokenSound changed = *this;
  std::vector<SpokenSyllable*> said;  // the erhua r is part of its syllable
  for (SpokenSyllable& syllable : changed.syllables)
    if (syllable.letters != "r")
      said.push_back(&syllable);
  for (size_t k = 0; k + 1 < said.size(); ++k)
    if (said[k]->said == 3 && said[k + 1]->said == 3)
      said[k]->said = 2;
  return changed.text();
}

std::string markedPinyin(const SpokenSound& sound, const LessonScreen& screen, int choice) {
  // The vowels with the marks of tones 1 to 4, in UTF-8.
  static const char* const marked[6][4] = {
      {"ā", "á", "ǎ", "à"}, {"ē", "é", "ě", "è"}, {"ī", "í", "ǐ", "ì"},
      {"ō", "ó", "ǒ", "ò"}, {"ū", "ú", "ǔ", "ù"}, {"ǖ", "ǘ", "ǚ", "ǜ"},
  };
  static const std::string vowels = "aeiouv";
  const std::string shown = screen.sound[static_cast<size_t>(choice - 1)].str();
  std::string out;
  int lastEnd = 0;
  for (const SpokenSyllable& syllable : sound.syllables) {
    // Syllables apart in the sound stay apart; joined ones join, with the
    // apostrophe before a vowel (nǚ'ér).
    const bool apart =
        lastEnd > 0 && shown.substr(static_cast<size_t>(lastEnd),
                                    static_cast<size_t>(syllable.first - 1 - lastEnd))
                               .find(' ') != std::string::npos;
    if (!out.empty() && apart)
      out += ' ';
    else if (!out.empty() && syllable.letters != "r" &&
             vowels.find(syllable.letters[0]) != std::string::npos)
      out += '\'';
    lastEnd = syllable.last;
    const size_t at = toneMarkLetter(syllable.letters);
    for (size_t i = 0; i < syllable.letters.size(); ++i) {
      const char c = syllable.letters[i];
      const size_t vowel = vowels.find(c);
      if (i == at && syllable.tone >= 1 && syllable.tone <= 4 && vowel != std::string::npos)
        out += marked[vowel][syllable.tone - 1];
      else if (c == 'v')
        out += "ü";
      else
        out += c;
    }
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
  if (*methodName(method) == '\0') {
    result.note = "this romanization is not read aloud: \"" + shown + "\"";
    return result;
  }
  Search search;
  search.method = method;
  for (char ch : sound) {
    const unsigned char u = static_cast<unsigned char>(ch);
    search.letters += static_cast<char>(std::tolower(u));
    // Wade-Giles' aspiration mark belongs to its syllable (ch'i).
    search.isLetter.push_back(std::isalpha(u) != 0 || (method == 'W' && ch == '\''));
  }
  for (int s = 0; s < 4; ++s) {
    search.place[static_cast<size_t>(s)] = screen.tonePlace[c][s];
    search.tone[static_cast<size_t>(s)] = screen.toneNumber[c][s];
    if (slotUsed(screen, c, s))
      search.slotsUsed = s + 1;
  }
  cutFrom(search, 0);
  const std::optional<Cut>& cut = search.exact ? search.exact : search.longer;
  if (!cut) {
    result.note =
        std::string("no ") + methodName(method) + " syllables for its tones in \"" + shown + "\"";
    return result;
  }
  for (size_t k = 0; k < cut->first.size(); ++k) {
    SpokenSyllable syllable;
    syllable.first = cut->first[k];
    syllable.last = cut->last[k];
    syllable.letters = cut->pinyin[k];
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
  applyToneChanges(result.syllables, screen, c);
  return result;
}

void sayChoice(const LessonScreen& screen, int choice, const std::string& lessonFile) {
  if (!platform::speechOn())
    return;
  const SpokenSound sound = spokenSound(screen, choice, lessonMethod(lessonFile));
  platform::speak(sound.text(), sound.note);
}

}  // namespace common
