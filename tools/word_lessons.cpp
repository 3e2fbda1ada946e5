#include "tools/word_lessons.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>
#include <tuple>

#include "common/synonym_rule.h"
#include "tools/first_meaning.h"
#include "tools/syllable_spelling.h"
#include "tools/text.h"

namespace cardtool {

namespace {

// A small generator of our own, so that a list and a seed give the same
// lessons with every compiler and library.
class SplitMix {
 public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  uint64_t next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t below(size_t n) { return static_cast<size_t>(next() % n); }

 private:
  uint64_t state_;
};

struct Word {
  int line = 0;
  std::string text;
  std::vector<int> numbers;
  std::string meaning;
  std::vector<Syllable> syllables;
  WordSound sound;
};

// The syllables of a piece of letters, joined, by the dictionary's syllables:
// for every count of syllables up to `most` the first split found, longest
// syllables first. An r after a syllable at the end of the piece is its
// erhua (哪儿 nar). Only splits of at most `most` syllables are followed, so
// that a long run of letters (xianxian...) costs no more than a word's.
void splits(const std::string& letters, size_t at, size_t most, const std::set<std::string>& known,
            std::vector<size_t>& cuts, std::map<size_t, std::vector<size_t>>& byCount) {
  if (at == letters.size()) {
    byCount.emplace(cuts.size(), cuts);
    return;
  }
  if (cuts.size() == most)
    return;
  for (size_t length = std::min<size_t>(6, letters.size() - at); length >= 1; --length) {
    const bool erhua = length == 1 && at > 0 && at + 1 == letters.size() && letters[at] == 'r';
    if (!erhua && !known.count(letters.substr(at, length)))
      continue;
    cuts.push_back(at + length);
    splits(letters, at + length, most, known, cuts, byCount);
    cuts.pop_back();
  }
}

struct Piece {
  std::string letters;
  std::vector<std::pair<size_t, int>> marks;  // letter index, tone
  int digitTone = 0;
};

// The pieces of a PinYin text between blanks, apostrophes and tone digits;
// none when a digit is no tone of the letters before it (hao9, ta 1, ni33).
std::optional<std::vector<Piece>> piecesOf(const std::string& text) {
  std::vector<Piece> pieces(1);
  auto close = [&] {
    if (!pieces.back().letters.empty())
      pieces.emplace_back();
  };
  for (const std::string& c : utf8Characters(text)) {
    Syllable one;
    if (c.size() == 1 && std::isalpha(static_cast<unsigned char>(c[0]))) {
      pieces.back().letters += static_cast<char>(std::tolower(static_cast<unsigned char>(c[0])));
    } else if (c == ":" && !pieces.back().letters.empty() && pieces.back().letters.back() == 'u') {
      pieces.back().letters.back() = 'v';
    } else if (c.size() == 1 && std::isdigit(static_cast<unsigned char>(c[0]))) {
      if (c[0] < '1' || c[0] > '5' || pieces.back().letters.empty())
        return std::nullopt;
      pieces.back().digitTone = c[0] - '0';
      pieces.emplace_back();
    } else if (c.size() > 1 && parseSyllable(c, one) && one.letters.size() == 1) {
      if (one.tone != 5)
        pieces.back().marks.emplace_back(pieces.back().letters.size(), one.tone);
      pieces.back().letters += one.letters;
    } else {
      close();
    }
  }
  if (pieces.back().letters.empty())
    pieces.pop_back();
  return pieces;
}

// The dictionary entries of a word, by either spelling, the one to teach
// first: the words before names and references, entries with a reading for
// each character first; then for a word of one character those whose syllable
// is the reading the character teaches (on its main pair), for a longer word
// those with the most meanings (东西 dong1xi5 "thing" before dong1xi1 "east and
// west") and then the longer definitions (多少 "how much?; how many?/..."
// before "number; amount/somewhat"), the readings last; else in the
// dictionary's order. Before those, the entries written as the list writes
// (`longForms`: in long forms), where a text is both one word's short spelling
// and another's long one (著: zhu4 "to write", or 着 zhe written long).
std::vector<const DictionaryEntry*> entriesOf(const CharacterData& data, const std::string& word,
                                              bool longForms) {
  const Dictionary& dictionary = data.dictionary;
  std::vector<const DictionaryEntry*> entries;
  for (const auto* index : {&dictionary.bySimplified, &dictionary.byTraditional}) {
    const auto found = index->find(word);
    if (found == index->end())
      continue;
    for (size_t i : found->second) {
      const DictionaryEntry* entry = &dictionary.entries[i];
      if (std::find(entries.begin(), entries.end(), entry) == entries.end())
        entries.push_back(entry);
    }
  }
  auto score = [&](const DictionaryEntry* e) {
    int points = 0;
    for (size_t i = 0; e->syllablesLineUp && i < e->simplified.size(); ++i) {
      const int number = numberOfPair(data.numbering, e->simplified[i], e->traditional[i]);
      const NumberedPair* pair = pairOf(data, number);
      if (pair != nullptr && pair->known && pair->reading == e->syllables[i])
        points += 2;
      const auto main = data.numbering.numberOfShort.find(e->simplified[i]);
      if (main != data.numbering.numberOfShort.end() && main->second == number)
        ++points;
    }
    return points;
  };
  const bool oneCharacter = utf8Characters(word).size() == 1;
  auto joined = [](const std::vector<std::string>& characters) {
    std::string text;
    for (const std::string& c : characters) text += c;
    return text;
  };
  std::vector<std::tuple<bool, bool, bool, bool, long, long, long, size_t>> keys;
  for (size_t i = 0; i < entries.size(); ++i) {
    const DictionaryEntry& e = *entries[i];
    // In long forms a text that is also a short spelling is first taken as
    // the long one (著 as 着); in short forms as the short one (著 zhu4).
    const bool shortSpelling = joined(e.simplified) == word;
    const bool writtenOtherwise = longForms ? shortSpelling : !shortSpelling;
    const long readings = -score(&e), meanings = -teachingMeanings(e);
    const long length = -static_cast<long>(e.definitions.size());
    keys.emplace_back(e.properNoun, !isWord(e), !e.syllablesLineUp, writtenOtherwise,
                      oneCharacter ? readings : meanings, oneCharacter ? meanings : length,
                      oneCharacter ? length : readings, i);
  }
  std::sort(keys.begin(), keys.end());
  std::vector<const DictionaryEntry*> sorted;
  for (const auto& key : keys) sorted.push_back(entries[std::get<7>(key)]);
  return sorted;
}

class WordReader {
 public:
  WordReader(const CharacterData& data) : data_(data) {
    // The syllables a PinYin text is split into: the dictionary's, each with
    // its tone digit; a single letter is none but a, e, o (an r after a
    // syllable is its erhua).
    for (const DictionaryEntry& entry : data.dictionary.entries) {
      if (!entry.syllablesLineUp)
        continue;
      for (const Syllable& s : entry.syllables)
        if (s.letters.size() > 1 || std::string("aeo").find(s.letters) != std::string::npos)
          known_.insert(s.letters);
    }
  }

  // The word of a line, or the reason it is left out.
  bool read(const std::vector<std::string>& fields, Word& word, std::string& why) {
    const std::vector<std::string> characters = utf8Characters(word.text);
    if (characters.size() > WORD_CHARACTERS_MAX) {
      why = "more than four characters";
      return false;
    }
    const std::vector<const DictionaryEntry*> entries =
        entriesOf(data_, word.text, writesLongForms(characters));
    const std::string givenPinyin = fields.size() > 1 ? trimmed(fields[1]) : "";
    const std::string givenMeaning = fields.size() > 2 ? trimmed(fields[2]) : "";
    const TaughtReading taught = taughtReadingOf(entries);
    ChosenReading chosen;
    if (!chooseReading(entries, givenPinyin, characters.size(), taught, chosen, why))
      return false;
    // The numbers: the pairs of the word's entry (the long forms it writes),
    // else each character's own.
    const DictionaryEntry* spelling = chosen.entry != nullptr ? chosen.entry
                                      : entries.empty()       ? nullptr
                                                              : entries.front();
    if (!numbersOf(characters, spelling, word, why))
      return false;
    word.syllables = chosen.syllables;
    if (!soundOfWord(chosen.syllables, word.sound)) {
      why = "its sound " + word.sound.text + " is longer than 15 letters";
      return false;
    }
    const std::string meaning = meaningOf(givenMeaning, taught, chosen, entries);
    if (meaning.empty()) {
      why = entries.empty()
                ? "no meaning given and none in the dictionary"
                : "no meaning given and the dictionary's are only references or usage notes";
      return false;
    }
    word.meaning = lessonMeaning(meaning);
    if (word.meaning.empty()) {
      why = "the meaning \"" + meaning + "\" has no letters a lesson can hold";
      return false;
    }
    return true;
  }

 private:
  // Our own table of the commonest words: the reading and meaning a teacher
  // gives first, where the list does not say.
  struct TaughtReading {
    const TaughtWord* word = nullptr;
    std::vector<Syllable> syllables;
  };
  // The entry whose reading the word takes (none: the list's own PinYin that
  // no entry has), and that reading.
  struct ChosenReading {
    const DictionaryEntry* entry = nullptr;
    std::vector<Syllable> syllables;
  };

  // Long forms or short ones: the line's own characters tell, else the lines
  // before it.
  bool writesLongForms(const std::vector<std::string>& characters) {
    int longCharacters = 0, shortCharacters = 0;
    for (const std::string& c : characters) {
      const bool isShort = data_.numbering.numberOfShort.count(c) != 0;
      const bool isLong = data_.numbering.numberOfLong.count(c) != 0;
      const NumberedPair* pair = pairOf(data_, numberOfCharacter(data_.numbering, c));
      longCharacters += isLong && !isShort;
      shortCharacters += isShort && !isLong && pair != nullptr && pair->longForm != c;
    }
    if (longCharacters != shortCharacters)
      (longCharacters > shortCharacters ? longLines_ : shortLines_) += 1;
    return longCharacters != shortCharacters ? longCharacters > shortCharacters
                                             : longLines_ > shortLines_;
  }

  static TaughtReading taughtReadingOf(const std::vector<const DictionaryEntry*>& entries) {
    TaughtReading taught;
    if (entries.empty())
      return taught;
    std::string simplified;
    for (const std::string& c : entries.front()->simplified) simplified += c;
    taught.word = taughtWord(simplified);
    if (taught.word != nullptr)
      for (const std::string& piece : splitOn(std::string(taught.word->pinyin), ' ')) {
        Syllable s;
        if (parseSyllable(piece, s))
          taught.syllables.push_back(s);
      }
    return taught;
  }

  // The first entry that reads as `syllables` (any reading when empty), or nullptr.
  static const DictionaryEntry* entryReading(const std::vector<const DictionaryEntry*>& entries,
                                             const std::vector<Syllable>* syllables) {
    for (const DictionaryEntry* entry : entries)
      if (entry->syllablesLineUp && (syllables == nullptr || entry->syllables == *syllables))
        return entry;
    return nullptr;
  }

  // The reading: the table's where the list gives none and an entry has it,
  // else the list's PinYin, else the word's own entry (never its characters
  // one by one).
  bool chooseReading(const std::vector<const DictionaryEntry*>& entries,
                     const std::string& givenPinyin, size_t characters, const TaughtReading& taught,
                     ChosenReading& chosen, std::string& why) const {
    if (givenPinyin.empty() && !taught.syllables.empty()) {
      chosen.entry = entryReading(entries, &taught.syllables);
      if (chosen.entry != nullptr) {
        chosen.syllables = taught.syllables;
        return true;
      }
    }
    if (!givenPinyin.empty()) {
      if (!syllablesOfPinyin(givenPinyin, characters, known_, chosen.syllables)) {
        why = "the PinYin \"" + givenPinyin + "\" does not make " + std::to_string(characters) +
              " syllable" + (characters == 1 ? "" : "s");
        return false;
      }
      chosen.entry = entryReading(entries, &chosen.syllables);
      return true;
    }
    chosen.entry = entryReading(entries, nullptr);
    if (chosen.entry == nullptr) {
      why = entries.empty() ? "no PinYin given and the dictionary does not have the word"
                            : "no PinYin given and the dictionary gives the word no reading";
      return false;
    }
    chosen.syllables = chosen.entry->syllables;
    return true;
  }

  // Each character's number, by the spelling entry's pairs where it writes
  // them all; false when one is not in the data.
  bool numbersOf(const std::vector<std::string>& characters, const DictionaryEntry* spelling,
                 Word& word, std::string& why) const {
    for (size_t i = 0; i < characters.size(); ++i) {
      const std::string& c = characters[i];
      const int number =
          spelling != nullptr && spelling->simplified.size() == characters.size()
              ? numberOfPair(data_.numbering, spelling->simplified[i], spelling->traditional[i])
              : numberOfCharacter(data_.numbering, c);
      std::string lacking;
      if (number == 0 || !importable(number, lacking)) {
        why =
            "the character " + c + " is not in the data" + (lacking.empty() ? "" : ": " + lacking);
        return false;
      }
      word.numbers.push_back(number);
    }
    return true;
  }

  // The meaning: the list's, the table's for its own reading, the chosen
  // entry's, another entry's of the same reading; empty when none has one.
  std::string meaningOf(const std::string& givenMeaning, const TaughtReading& taught,
                        const ChosenReading& chosen,
                        const std::vector<const DictionaryEntry*>& entries) const {
    std::string meaning = givenMeaning;
    if (meaning.empty() && taught.word != nullptr && !taught.word->meaning.empty() &&
        chosen.syllables == taught.syllables)
      meaning = taught.word->meaning;
    if (meaning.empty() && chosen.entry != nullptr)
      meaning = beginnerMeaning(data_.dictionary, *chosen.entry);
    for (const DictionaryEntry* entry : entries) {
      if (!meaning.empty())
        break;
      if (entry->syllablesLineUp && entry->syllables == chosen.syllables)
        meaning = beginnerMeaning(data_.dictionary, *entry);
    }
    return meaning;
  }

  // Whether the data draw both forms of the number's pair.
  bool importable(int number, std::string& why) const {
    const NumberedPair* pair = pairOf(data_, number);
    if (pair == nullptr || !data_.withStrokes.count(pair->shortForm)) {
      why = "no stroke data";
      return false;
    }
    if (!data_.withStrokes.count(pair->longForm)) {
      why = "its long form " + pair->longForm + " has no stroke data";
      return false;
    }
    return true;
  }

  const CharacterData& data_;
  std::set<std::string> known_;
  int longLines_ = 0, shortLines_ = 0;  // lines so far written in long forms, in short ones
};

std::set<int> charactersOf(const std::vector<Word>& words) {
  std::set<int> numbers;
  for (const Word& w : words) numbers.insert(w.numbers.begin(), w.numbers.end());
  return numbers;
}

// Words in list order, a lesson full when one more would pass the trainer's limits.
std::vector<std::vector<Word>> groupIntoLessons(const std::vector<Word>& words) {
  std::vector<std::vector<Word>> lessons;
  std::set<int> characters;
  for (const Word& word : words) {
    std::set<int> with = characters;
    with.insert(word.numbers.begin(), word.numbers.end());
    if (lessons.empty() || lessons.back().size() >= LESSON_SCREENS_MAX ||
        with.size() > LESSON_CHARACTERS_MAX) {
      lessons.emplace_back();
      with = std::set<int>(word.numbers.begin(), word.numbers.end());
    }
    lessons.back().push_back(word);
    characters = std::move(with);
  }
  // A screen needs three other words: a short last lesson takes words from
  // the one before it (which then only gets lighter).
  while (lessons.size() > 1 && lessons.back().size() < 4) {
    std::vector<Word>& before = lessons[lessons.size() - 2];
    lessons.back().insert(lessons.back().begin(), before.back());
    before.pop_back();
    if (before.size() < 4) {
      lessons.back().insert(lessons.back().begin(), before.begin(), before.end());
      lessons.erase(lessons.end() - 2);
    }
  }
  return lessons;
}

void setChoice(common::LessonScreen& screen, int choice, const Word& word) {
  const size_t c = static_cast<size_t>(choice - 1);
  screen.meaning[c].assign(padded(word.meaning, MEANING_LETTERS));
  screen.sound[c].assign(padded(word.sound.text, SOUND_LETTERS));
  for (size_t s = 0; s < word.numbers.size(); ++s) {
    screen.characterNumber[c][s] = static_cast<int16_t>(word.numbers[s]);
    screen.toneNumber[c][s] = static_cast<uint8_t>(word.sound.toneNumbers[s]);
    screen.tonePlace[c][s] = static_cast<uint8_t>(word.sound.tonePlaces[s]);
  }
}

// The sound of a word without its tones, as PinYin letters: two words that
// differ only in tones are told apart by nothing a learner can see but marks.
std::string tonelessSound(const Word& word) {
  std::string sound;
  for (const Syllable& s : word.syllables) sound += s.letters + " ";
  return sound;
}

// Three other words of the pool (the words of the lesson that the method
// spells), each differing from the word and from one another in characters
// (in either script), meaning (no key word in common: common/synonym_rule.h)
// and sound (tones left aside); words of as many syllables as the word
// first, which are the harder to tell apart.
std::vector<size_t> alternativesFor(const std::vector<Word>& lesson,
                                    const std::vector<size_t>& pool, size_t k, SplitMix& random) {
  std::vector<size_t> order;
  for (size_t i : pool)
    if (i != k)
      order.push_back(i);
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.below(i)]);
  std::stable_partition(order.begin(), order.end(), [&](size_t i) {
    return lesson[i].syllables.size() == lesson[k].syllables.size();
  });
  std::vector<size_t> chosen;
  // The same word in another script has the same character numbers.
  auto alike = [&](size_t a, size_t b) {
    return common::sharesMeaning(lesson[a].meaning, lesson[b].meaning) ||
           lesson[a].text == lesson[b].text || lesson[a].numbers == lesson[b].numbers ||
           lesson[a].sound.text == lesson[b].sound.text ||
           tonelessSound(lesson[a]) == tonelessSound(lesson[b]);
  };
  for (size_t i : order) {
    if (chosen.size() == 3)
      break;
    if (alike(i, k) ||
        std::any_of(chosen.begin(), chosen.end(), [&](size_t j) { return alike(i, j); }))
      continue;
    chosen.push_back(i);
  }
  return chosen;
}

}  // namespace

bool validLessonName(const std::string& name) {
  return name.size() == 6 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

bool syllablesOfPinyin(const std::string& text, size_t count,
                       const std::set<std::string>& knownSyllables,
                       std::vector<Syllable>& syllables) {
  syllables.clear();
  const std::optional<std::vector<Piece>> read = piecesOf(text);
  if (!read)
    return false;
  const std::vector<Piece>& pieces = *read;
  if (pieces.size() > count)
    return false;  // every piece is a syllable at least
  // For each piece the splits by count; then the counts that add up.
  std::vector<std::map<size_t, std::vector<size_t>>> options(pieces.size());
  for (size_t p = 0; p < pieces.size(); ++p) {
    std::vector<size_t> cuts;
    splits(pieces[p].letters, 0, count, knownSyllables, cuts, options[p]);
    if (options[p].empty())
      return false;
  }
  // reach[p][n]: the count of piece p on a way to n syllables from piece p on.
  std::vector<std::map<size_t, size_t>> reach(pieces.size() + 1);
  reach[pieces.size()][0] = 0;
  for (size_t p = pieces.size(); p-- > 0;) {
    for (const auto& [rest, unused] : reach[p + 1]) {
      (void)unused;
      for (const auto& [n, cuts] : options[p]) reach[p].emplace(rest + n, n);
    }
  }
  if (pieces.empty() || !reach[0].count(count))
    return false;
  size_t left = count;
  for (size_t p = 0; p < pieces.size(); ++p) {
    const size_t n = reach[p].at(left);
    left -= n;
    const std::vector<size_t>& cuts = options[p].at(n);
    size_t start = 0;
    for (size_t i = 0; i < cuts.size(); ++i) {
      Syllable syllable{pieces[p].letters.substr(start, cuts[i] - start), 5};
      for (const auto& [at, tone] : pieces[p].marks)
        if (at >= start && at < cuts[i])
          syllable.tone = tone;
      syllables.push_back(syllable);
      start = cuts[i];
    }
    // The tone digit belongs to the piece's last syllable; after an erhua r
    // (nar3) to the syllable the r ends.
    if (pieces[p].digitTone != 0) {
      const bool erhua = cuts.size() > 1 && syllables.back().letters == "r";
      syllables[syllables.size() - (erhua ? 2 : 1)].tone = pieces[p].digitTone;
    }
  }
  return true;
}

bool soundOfWord(const std::vector<Syllable>& syllables, WordSound& sound, char method) {
  sound = {};
  for (const Syllable& syllable : syllables) {
    SoundOfSyllable one;
    if (method == 'P')
      one = soundOfSyllable(syllable);
    else if (!spellSyllable(syllable, method, one))
      return false;
    if (!sound.text.empty() && method == 'P' &&
        std::string("AEO").find(one.letters[0]) != std::string::npos)
      sound.text += '\'';
    if (!sound.text.empty() && method == 'W' && syllable.letters != "r")
      sound.text += '-';  // but the erhua stays with its syllable
    const int start = static_cast<int>(sound.text.size());
    sound.text += one.letters;
    sound.toneNumbers.push_back(one.toneNumber);
    sound.tonePlaces.push_back(one.tonePlace == 0 ? 0 : start + one.tonePlace);
  }
  return sound.text.size() <= SOUND_LETTERS;
}

bool validUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0x80         ? 1
                    : (lead >> 5) == 6  ? 2
                    : (lead >> 4) == 14 ? 3
                    : (lead >> 3) == 30 ? 4
                                        : 0;
    if (length == 0 || i + length > text.size() || (length == 2 && lead < 0xC2) ||
        (length == 4 && lead > 0xF4))
      return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2)
        return false;
    if (length == 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second >= 0xA0))
        return false;  // overlong, or a surrogate
    }
    if (length == 4) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((lead == 0xF0 && second < 0x90) || (lead == 0xF4 && second >= 0x90))
        return false;
    }
    i += length;
  }
  return true;
}

namespace {

// At most LIST_ECHO_MAX characters of a text, for a message.
std::string echoed(const std::string& text) {
  const std::vector<std::string> characters = utf8Characters(text);
  if (characters.size() <= LIST_ECHO_MAX)
    return text;
  std::string cut;
  for (size_t i = 0; i < LIST_ECHO_MAX; ++i) cut += characters[i];
  return cut + "...";
}

// The next line of the list without its line break; false at the end. A line
// longer than LIST_LINE_MAX is read past and comes back cut, `tooLong` set.
bool nextLine(std::istream& in, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  std::istream::int_type c;
  bool any = false;
  while ((c = in.get()) != std::istream::traits_type::eof()) {
    any = true;
    if (c == '\n')
      return true;
    if (line.size() < LIST_LINE_MAX)
      line += static_cast<char>(c);
    else
      tooLong = true;
  }
  return any;
}

}  // namespace

std::vector<WordReading> readWords(const CharacterData& data,
                                   const std::vector<std::string>& lines) {
  WordReader reader(data);
  std::vector<WordReading> readings;
  for (const std::string& line : lines) {
    const std::vector<std::string> fields = splitOn(line, '\t');
    Word word;
    word.text = trimmed(fields[0]);
    WordReading reading;
    reading.used = reader.read(fields, word, reading.why);
    reading.syllables = word.syllables;
    reading.meaning = word.meaning;
    reading.numbers = word.numbers;
    readings.push_back(reading);
  }
  return readings;
}

std::vector<std::string> commonestWords(const CharacterData& data, size_t count) {
  std::vector<std::pair<double, std::string>> candidates;
  std::set<std::string> seen;
  for (const DictionaryEntry& entry : data.dictionary.entries) {
    if (entry.simplified.size() > WORD_CHARACTERS_MAX || !entry.syllablesLineUp)
      continue;
    std::string word;
    bool chinese = true;
    for (const std::string& c : entry.simplified) {
      word += c;
      chinese = chinese && c.size() >= 3;
    }
    const auto found = data.wordFrequencies.find(word);
    const TaughtWord* taught = taughtWord(word);
    if (!chinese || (taught != nullptr && taught->meaning.empty()) ||
        (taught == nullptr && beginnerMeaning(data.dictionary, entry).empty()) ||
        found == data.wordFrequencies.end() || found->second <= 0 || !seen.insert(word).second)
      continue;
    candidates.emplace_back(-found->second, word);
  }
  std::sort(candidates.begin(), candidates.end());
  std::vector<std::string> words;
  // A few more than asked, read together (the reader keeps track of the
  // script of the lines before), until enough make screens.
  for (size_t start = 0; start < candidates.size() && words.size() < count;) {
    const size_t end = std::min(candidates.size(), start + (count - words.size()) * 5 / 4 + 8);
    std::vector<std::string> lines;
    for (size_t i = start; i < end; ++i) lines.push_back(candidates[i].second);
    const std::vector<WordReading> readings = readWords(data, lines);
    for (size_t i = 0; i < lines.size() && words.size() < count; ++i)
      if (readings[i].used)
        words.push_back(lines[i]);
    start = end;
  }
  return words;
}

bool makeLessons(const std::string& listText, const CharacterData& data, const LessonPlan& plan,
                 LessonSet& lessons, std::string& error) {
  std::istringstream list(listText);
  return makeLessons(list, data, plan, lessons, error);
}

namespace {

// A line of the list as it is read: without its byte-order mark (line 1),
// cut at a character's end when it was too long, without its CR.
bool cleanLine(std::string& line, int lineNumber, bool tooLong, std::string& error) {
  if (lineNumber == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0)
    line.erase(0, 3);  // a byte-order mark
  if (tooLong) {
    // Cut at a character's end for the echo.
    while (!line.empty() && (static_cast<unsigned char>(line.back()) & 0xC0) == 0x80)
      line.pop_back();
    if (!line.empty() && static_cast<unsigned char>(line.back()) >= 0xC0)
      line.pop_back();
  }
  if (!validUtf8(line)) {
    error = "line " + std::to_string(lineNumber) +
            " is not UTF-8 text (save the list as UTF-8); nothing written";
    return false;
  }
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  return true;
}

// The words of the list in its order, each once a reading; the lines left
// out, with why. False with `error` when the list cannot make lessons at all.
bool readWords(std::istream& list, const CharacterData& data, std::vector<Word>& words,
               std::vector<LeftOut>& leftOut, std::string& error) {
  WordReader reader(data);
  std::map<std::string, std::vector<size_t>> byText;  // the words of each text
  int lineNumber = 0;
  std::string line;
  bool tooLong = false;
  while (nextLine(list, line, tooLong)) {
    ++lineNumber;
    if (!cleanLine(line, lineNumber, tooLong, error))
      return false;
    const std::vector<std::string> fields = splitOn(line, '\t');
    Word word;
    word.line = lineNumber;
    word.text = trimmed(fields[0]);
    if (word.text.empty() || word.text[0] == '#')
      continue;
    std::string why;
    // A word listed again with another reading is another screen.
    auto earlier = [&]() -> const Word* {
      for (size_t i : byText[word.text])
        if (words[i].syllables == word.syllables)
          return &words[i];
      return nullptr;
    };
    if (tooLong) {
      why = "the line is longer than " + std::to_string(LIST_LINE_MAX) + " bytes";
    } else if (!reader.read(fields, word, why)) {
      // why says it
    } else if (const Word* same = earlier(); same != nullptr) {
      why = "the list has it on line " + std::to_string(same->line) + " already";
    } else if (words.size() >= static_cast<size_t>(99 * LESSON_SCREENS_MAX)) {
      error = "more words than 99 lessons hold (line " + std::to_string(lineNumber) + ")";
      return false;
    } else {
      byText[word.text].push_back(words.size());
      words.push_back(word);
      continue;
    }
    leftOut.push_back({lineNumber, echoed(word.text), echoed(why)});
  }
  if (words.size() < 4) {
    error = "a lesson needs at least four words (the word and three wrong alternatives); " +
            std::to_string(words.size()) + " could be used";
    return false;
  }
  return true;
}

// One lesson file of a group of words in one romanization method: the words
// as the method spells them, the screens and their alternatives only from
// those it can.
LessonFile lessonOfMethod(const std::vector<Word>& group, char method, const std::string& fileName,
                          int characterCount, SplitMix& random) {
  std::vector<Word> lesson = group;
  std::vector<size_t> pool;
  for (size_t i = 0; i < lesson.size(); ++i)
    if (method == 'P' || soundOfWord(lesson[i].syllables, lesson[i].sound, method))
      pool.push_back(i);
  LessonFile file;
  file.fileName = fileName;
  file.characterCount = characterCount;
  file.screensLeftOut = static_cast<int>(lesson.size() - pool.size());
  for (size_t k : pool) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(file.screens.size() + 1);
    setChoice(screen, 1, lesson[k]);
    const std::vector<size_t> alternatives = alternativesFor(lesson, pool, k, random);
    bool sameLength = alternatives.size() == 3;
    for (size_t c = 0; c < alternatives.size(); ++c) {
      setChoice(screen, static_cast<int>(c + 2), lesson[alternatives[c]]);
      sameLength =
          sameLength && lesson[alternatives[c]].syllables.size() == lesson[k].syllables.size();
    }
    file.screensOfOneLength += sameLength ? 1 : 0;
    file.screens.push_back(screen);
  }
  return file;
}

}  // namespace

bool makeLessons(std::istream& list, const CharacterData& data, const LessonPlan& plan,
                 LessonSet& lessons, std::string& error) {
  lessons = {};
  std::vector<Word> words;
  if (!readWords(list, data, words, lessons.leftOut, error))
    return false;
  const std::vector<std::vector<Word>> groups = groupIntoLessons(words);
  if (groups.size() > 99) {
    error = "more words than 99 lessons hold";
    return false;
  }
  std::set<int> all;
  const char METHODS[] = {'P', 'Y', 'W'};
  // One generator for each method: the PinYin lessons are the same whatever
  // the others can spell.
  std::vector<SplitMix> randoms;
  for (size_t m = 0; m < 3; ++m) randoms.emplace_back(plan.seed + 0x100000000ull * m);
  for (size_t g = 0; g < groups.size(); ++g) {
    const std::set<int> characters = charactersOf(groups[g]);
    all.insert(characters.begin(), characters.end());
    char number[8];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(g + 1));
    for (size_t m = 0; m < 3; ++m) {
      LessonFile file = lessonOfMethod(
          groups[g], METHODS[m], plan.name + number + "." + common::lessonFileExtension(METHODS[m]),
          static_cast<int>(characters.size()), randoms[m]);
      if (!file.screens.empty())
        lessons.files.push_back(std::move(file));
    }
  }
  lessons.characterNumbers.assign(all.begin(), all.end());
  return true;
}

}  // namespace cardtool
