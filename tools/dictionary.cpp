#include "tools/dictionary.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "tools/text.h"

namespace cardtool {

namespace {

// The vowels with tone marks, each with its plain letter ("v" for ü) and tone.
struct MarkedVowel {
  const char* text;
  char letter;
  int tone;
};
constexpr MarkedVowel MARKED_VOWELS[] = {
    {"ā", 'a', 1}, {"á", 'a', 2}, {"ǎ", 'a', 3}, {"à", 'a', 4}, {"ē", 'e', 1}, {"é", 'e', 2},
    {"ě", 'e', 3}, {"è", 'e', 4}, {"ī", 'i', 1}, {"í", 'i', 2}, {"ǐ", 'i', 3}, {"ì", 'i', 4},
    {"ō", 'o', 1}, {"ó", 'o', 2}, {"ǒ", 'o', 3}, {"ò", 'o', 4}, {"ū", 'u', 1}, {"ú", 'u', 2},
    {"ǔ", 'u', 3}, {"ù", 'u', 4}, {"ǖ", 'v', 1}, {"ǘ", 'v', 2}, {"ǚ", 'v', 3}, {"ǜ", 'v', 4},
    {"ü", 'v', 5}, {"Ā", 'a', 1}, {"Á", 'a', 2}, {"Ǎ", 'a', 3}, {"À", 'a', 4}, {"Ē", 'e', 1},
    {"É", 'e', 2}, {"Ě", 'e', 3}, {"È", 'e', 4}, {"Ō", 'o', 1}, {"Ó", 'o', 2}, {"Ǒ", 'o', 3},
    {"Ò", 'o', 4}, {"Ü", 'v', 5}};

bool isVowel(char c) {
  return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u' || c == 'v';
}

// "TRAD SIMP [pin1 yin1] /a/b/": false when the line is not an entry.
bool parseEntry(const std::string& line, DictionaryEntry& entry) {
  const size_t firstBlank = line.find(' ');
  if (firstBlank == std::string::npos)
    return false;
  const size_t secondBlank = line.find(' ', firstBlank + 1);
  const size_t open = line.find('[', firstBlank);
  const size_t close = line.find(']', open == std::string::npos ? 0 : open);
  if (secondBlank == std::string::npos || open == std::string::npos || close == std::string::npos ||
      open != secondBlank + 1)
    return false;
  entry.traditional = utf8Characters(line.substr(0, firstBlank));
  entry.simplified = utf8Characters(line.substr(firstBlank + 1, secondBlank - firstBlank - 1));
  if (entry.simplified.empty() || entry.traditional.size() != entry.simplified.size())
    return false;
  entry.syllables.clear();
  entry.syllablesLineUp = true;
  entry.properNoun = std::isupper(static_cast<unsigned char>(line[open + 1])) != 0;
  for (const std::string& word : splitOn(line.substr(open + 1, close - open - 1), ' ')) {
    if (word.empty())
      continue;
    Syllable syllable;
    // The dictionary writes every syllable with its tone digit; a word without
    // one is a letter or a sign ("A", ",").
    if (!parseSyllable(word, syllable) || !std::isdigit(static_cast<unsigned char>(word.back())))
      entry.syllablesLineUp = false;
    entry.syllables.push_back(syllable);
  }
  if (entry.syllables.size() != entry.simplified.size())
    entry.syllablesLineUp = false;
  const size_t slash = line.find('/', close);
  entry.definitions = slash == std::string::npos ? "" : line.substr(slash + 1);
  return true;
}

// The letter of a syllable that PinYin puts the mark on (0-based): a or e,
// the o of "ou", else the last vowel; a syllable without vowels (m, n, ng)
// carries it on its first letter.
size_t markedLetter(const std::string& letters) {
  const size_t a = letters.find('a');
  if (a != std::string::npos)
    return a;
  const size_t e = letters.find('e');
  if (e != std::string::npos)
    return e;
  const size_t ou = letters.find("ou");
  if (ou != std::string::npos)
    return ou;
  for (size_t i = letters.size(); i-- > 0;) {
    if (isVowel(letters[i]))
      return i;
  }
  return 0;
}

}  // namespace

std::vector<std::string> meaningsOf(const DictionaryEntry& entry) {
  std::vector<std::string> meanings;
  for (const std::string& meaning : splitOn(entry.definitions, '/')) {
    const std::string text = trimmed(meaning);
    if (!text.empty())
      meanings.push_back(text);
  }
  return meanings;
}

bool parseSyllable(const std::string& text, Syllable& syllable) {
  syllable = {};
  int markTone = 0;
  int digitTone = 0;
  for (size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (std::isalpha(static_cast<unsigned char>(c))) {
      if (digitTone != 0)
        return false;
      const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (text.compare(i, 2, "u:") == 0 || text.compare(i, 2, "U:") == 0) {
        syllable.letters += 'v';
        i += 2;
        continue;
      }
      syllable.letters += lower;
      ++i;
      continue;
    }
    if (c >= '1' && c <= '5' && digitTone == 0 && !syllable.letters.empty()) {
      digitTone = c - '0';
      ++i;
      continue;
    }
    bool marked = false;
    for (const MarkedVowel& vowel : MARKED_VOWELS) {
      const std::string mark = vowel.text;
      if (text.compare(i, mark.size(), mark) == 0) {
        syllable.letters += vowel.letter;
        if (vowel.tone != 5)
          markTone = vowel.tone;
        i += mark.size();
        marked = true;
        break;
      }
    }
    if (!marked)
      return false;
  }
  if (syllable.letters.empty() || (markTone != 0 && digitTone != 0))
    return false;
  // A syllable of the dictionary is letters and its tone digit; a PinYin
  // syllable without a digit or mark has the neutral tone. An "xx" syllable
  // (unknown reading) is no reading.
  if (syllable.letters == "xx")
    return false;
  syllable.tone = digitTone != 0 ? digitTone : markTone != 0 ? markTone : 5;
  return true;
}

std::string unwrappedText(const std::string& fileText) {
  const size_t open = fileText.find('`');
  const size_t close = fileText.rfind('`');
  if (open == std::string::npos || close == open)
    return fileText;
  return fileText.substr(open + 1, close - open - 1);
}

bool parseDictionary(const std::string& text, Dictionary& dictionary, std::string& error) {
  dictionary = {};
  dictionary.entries.reserve(text.size() / 60);
  size_t start = 0;
  int lineNumber = 0;
  int firstBad = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r')
      line.pop_back();
    if (line.empty() || line[0] == '#')
      continue;
    DictionaryEntry entry;
    if (!parseEntry(line, entry)) {
      if (firstBad == 0)
        firstBad = lineNumber;
      continue;
    }
    dictionary.entries.push_back(std::move(entry));
  }
  if (dictionary.entries.empty()) {
    error = firstBad != 0 ? "line " + std::to_string(firstBad) + ": not a dictionary entry"
                          : "no dictionary entries";
    return false;
  }
  return true;
}

void indexWords(Dictionary& dictionary) {
  dictionary.bySimplified.clear();
  dictionary.byTraditional.clear();
  for (size_t index = 0; index < dictionary.entries.size(); ++index) {
    const DictionaryEntry& entry = dictionary.entries[index];
    std::string simplified, traditional;
    for (const std::string& c : entry.simplified) simplified += c;
    for (const std::string& c : entry.traditional) traditional += c;
    dictionary.bySimplified[simplified].push_back(index);
    dictionary.byTraditional[traditional].push_back(index);
  }
}

bool isReference(std::string_view meaning) {
  for (const char* start : {"variant of", "old variant of", "see ", "used in", "surname ",
                            "CL:", "also written", "archaic variant", "Japanese variant"}) {
    if (meaning.rfind(start, 0) == 0)
      return true;
  }
  return false;
}

SoundOfSyllable soundOfSyllable(const Syllable& syllable) {
  SoundOfSyllable sound;
  std::string letters = syllable.letters;
  const size_t mark = markedLetter(letters);
  const bool markOnU = letters[mark] == 'v';
  sound.toneNumber = syllable.tone >= 1 && syllable.tone <= 4 ? syllable.tone : 5;
  sound.tonePlace = sound.toneNumber == 5 ? 0 : static_cast<int>(mark) + 1;
  if (markOnU) {
    // The marks have ǚ and ü of their own; a ü with another tone is written V,
    // the letter that PinYin keyboards type for it.
    if (syllable.tone == 3 || syllable.tone == 5) {
      letters[mark] = 'u';
      sound.toneNumber = syllable.tone == 3 ? 6 : 7;
      sound.tonePlace = static_cast<int>(mark) + 1;
    }
  } else {
    // lüe and nüe: the mark is on the e, and lue, nue are no other syllables.
    std::replace(letters.begin(), letters.end(), 'v', 'u');
  }
  for (char& c : letters) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  sound.letters = letters;
  return sound;
}

std::string markedSyllable(const Syllable& syllable) {
  const std::string& letters = syllable.letters;
  const size_t mark = markedLetter(letters);
  std::string text;
  for (size_t i = 0; i < letters.size(); ++i) {
    const char letter = letters[i];
    const int tone = i == mark && syllable.tone >= 1 && syllable.tone <= 4 ? syllable.tone : 5;
    if (tone == 5 && letter != 'v') {
      text += letter;
      continue;
    }
    // The first of the table is the small letter; m, n (no vowel) stay plain.
    const auto found =
        std::find_if(std::begin(MARKED_VOWELS), std::end(MARKED_VOWELS),
                     [&](const MarkedVowel& v) { return v.letter == letter && v.tone == tone; });
    text += found != std::end(MARKED_VOWELS) ? std::string(found->text) : std::string(1, letter);
  }
  return text;
}

}  // namespace cardtool
