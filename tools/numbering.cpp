/*
 * Gives each pair of a short and a long character form a number up to LAST_IMPORTED_NUMBER, and
 * picks one reading for it. The dictionary is first boiled down to a census (which pairs occur,
 * and in how many words) and a usage table (how much word frequency stands behind each reading of
 * a pair). Ranked characters then take their ranks, the rest fill the numbers left free, and long
 * forms are mapped last, from the pairs already numbered, so the three steps must keep that order.
 * Two parsers read the character ranking and the word counts that feed this, and two lookups
 * answer 0 where there is no number.
 */
#include "tools/numbering.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <set>
#include <string_view>
#include <unordered_set>

#include "tools/text.h"

namespace cardtool {

namespace {

using Pair = std::pair<std::string, std::string>;
using Reading = std::pair<std::string, int>;  // letters, tone: ordered, unlike Syllable

// The shifts and the constant make the two halves count differently. With a plain XOR of both
// hashes, every pair whose short and long forms are the same would hash to 0 and land in one
// bucket.
struct PairHash {
  size_t operator()(const Pair& p) const {
    const size_t a = std::hash<std::string>()(p.first);
    return a ^ (std::hash<std::string>()(p.second) + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2));
  }
};
template <typename T>
using PairMap = std::unordered_map<Pair, T, PairHash>;

Reading readingOf(const Syllable& s) {
  return {s.letters, s.tone};
}

std::string joined(const std::vector<std::string>& characters) {
  std::string text;
  for (const std::string& c : characters) text += c;
  return text;
}

// A plain substring search over all the definitions, so the word may stand in any sense of the
// entry.
bool particleOrMarker(const DictionaryEntry& entry) {
  return entry.definitions.find("particle") != std::string::npos ||
         entry.definitions.find("marker") != std::string::npos;
}

}  // namespace

// Counts the senses that weigh in when a character's frequency is split among its readings: "to
// hold; to grasp" gives 2, while references and dated senses give none. The result is at least 1,
// so usageOfPairs can divide by a sum of these.
int teachingMeanings(const DictionaryEntry& entry) {
  int count = 0;
  for (const std::string& meanings : meaningsOf(entry)) {
    for (const std::string& piece : splitOn(meanings, ';')) {
      const std::string meaning = trimmed(piece);
      if (meaning.empty() || isReference(meaning))
        continue;
      bool dated = false;
      // A search pinned to position 0 matches only at the start, so a mark further inside a
      // meaning does not make it dated.
      for (const char* mark : {"(literary)", "(archaic)", "(old)", "(classical)"})
        dated = dated || meaning.rfind(mark, 0) == 0;
      if (!dated)
        ++count;
    }
  }
  return std::max(count, 1);
}

namespace {

// How often each pair is used with each reading (see numbering.h).
struct Usage {
  // Tone 5 readings from words of several characters go to `neutral`. `toned` can hold tone 5 too,
  // but only from the character as a word of its own, where the neutral tone is its real reading
  // and not a weakened syllable.
  std::map<Reading, double> toned, neutral;
  std::map<Reading, int> entries;  // entries of the pair with the reading
};

// The dictionary's entries as the numbering looks at them, worked out once.
struct EntryFacts {
  bool word = false;       // one of the dictionary's words
  std::string simplified;  // the whole short spelling
};

// Shares out each word's frequency over the readings of its pairs. Words of several characters
// credit every character in them; a word of one character is handled separately at the end,
// because its entries compete for the same frequency. `facts` must run parallel to the
// dictionary's entries.
PairMap<Usage> usageOfPairs(const Dictionary& dictionary, const std::vector<EntryFacts>& facts,
                            const WordFrequencies& frequencies) {
  // Counted under the same condition as the loop below that divides by it, so the lookup there
  // finds the word and the divisor is at least 1.
  std::unordered_map<std::string, int> entriesOfWord;
  std::unordered_map<std::string, std::vector<const DictionaryEntry*>> oneCharacter;
  for (size_t e = 0; e < dictionary.entries.size(); ++e) {
    const DictionaryEntry& entry = dictionary.entries[e];
    if (!facts[e].word || !entry.syllablesLineUp)
      continue;
    ++entriesOfWord[facts[e].simplified];
    if (entry.simplified.size() == 1)
      oneCharacter[entry.simplified[0]].push_back(&entry);
  }
  auto frequencyOf = [&](const std::string& word) {
    const auto found = frequencies.find(word);
    return found == frequencies.end() ? 0.0 : found->second;
  };
  PairMap<Usage> usage;
  usage.reserve(dictionary.entries.size());
  for (size_t e = 0; e < dictionary.entries.size(); ++e) {
    const DictionaryEntry& entry = dictionary.entries[e];
    if (!facts[e].word || !entry.syllablesLineUp)
      continue;
    const std::string& word = facts[e].simplified;
    // The frequencies do not tell a word's entries apart, so each gets an equal part: a count of
    // 900 over 3 entries gives 300 to each.
    const double share = frequencyOf(word) / entriesOfWord.at(word);
    for (size_t i = 0; i < entry.simplified.size(); ++i) {
      Usage& u = usage[{entry.simplified[i], entry.traditional[i]}];
      const Reading reading = readingOf(entry.syllables[i]);
      ++u.entries[reading];
      // A word of one character adds to the entry count but not to the weights here; its frequency
      // is credited further down and would otherwise be counted twice.
      if (entry.simplified.size() > 1)
        (reading.second == 5 ? u.neutral : u.toned)[reading] += share;
    }
  }
  // The character as a word of its own.
  for (const auto& [character, entries] : oneCharacter) {
    const double frequency = frequencyOf(character);
    if (frequency <= 0)
      continue;
    // The entries share the short form but may differ in the long one, so the credit can go to
    // different pairs.
    auto credit = [&](const DictionaryEntry* entry, double amount) {
      usage[{entry->simplified[0], entry->traditional[0]}].toned[readingOf(entry->syllables[0])] +=
          amount;
    };
    // A neutral-tone entry described as a particle or marker takes the whole frequency, and the
    // character's other readings get nothing from its use as a single word.
    const auto particle = std::find_if(entries.begin(), entries.end(), [](const auto* e) {
      return e->syllables[0].tone == 5 && particleOrMarker(*e);
    });
    if (particle != entries.end()) {
      credit(*particle, frequency);
      continue;
    }
    std::vector<const DictionaryEntry*> toned;
    for (const DictionaryEntry* e : entries)
      if (e->syllables[0].tone != 5)
        toned.push_back(e);
    // With neutral entries alone, they share the frequency among themselves; this also keeps the
    // list from being empty and the sum below from being 0.
    if (toned.empty())
      toned = entries;
    // Split by the number of current senses: a frequency of 1000 over entries with 3 and 1
    // meanings gives 750 and 250.
    int meanings = 0;
    for (const DictionaryEntry* e : toned) meanings += teachingMeanings(*e);
    for (const DictionaryEntry* e : toned) credit(e, frequency * teachingMeanings(*e) / meanings);
  }
  return usage;
}

// Candidates come from the first source that has some: the ranking's own list, then the pair's
// dictionary readings, then the readings of the short form in any pair. Their order matters, since
// an earlier candidate is preferred unless a later one is used much more. With no candidate at all
// the pair comes back with `known` false.
NumberedPair readingOfPair(
    const Pair& pair, const std::vector<Syllable>* listed, const PairMap<Usage>& usage,
    const std::unordered_map<std::string, std::vector<Reading>>& anyReadings) {
  NumberedPair numbered{pair.first, pair.second, false, {}};
  static const Usage NONE;
  const auto found = usage.find(pair);
  const Usage& u = found == usage.end() ? NONE : found->second;
  std::vector<Reading> candidates;
  if (listed != nullptr)
    for (const Syllable& s : *listed) candidates.push_back(readingOf(s));
  if (candidates.empty()) {
    // The pair's own readings, those of the most entries first.
    std::vector<std::pair<int, Reading>> counted;
    // The negated count makes an ascending sort put the largest first; equal counts fall back to
    // letters, then tone, so the result does not vary.
    for (const auto& [reading, n] : u.entries) counted.push_back({-n, reading});
    std::sort(counted.begin(), counted.end());
    for (const auto& c : counted) candidates.push_back(c.second);
  }
  if (candidates.empty()) {
    const auto any = anyReadings.find(pair.first);
    if (any == anyReadings.end())
      return numbered;
    candidates = any->second;
  }
  auto weightOf = [&](const Reading& r, bool withNeutral) {
    double w = 0;
    if (const auto t = u.toned.find(r); t != u.toned.end())
      w += t->second;
    if (withNeutral)
      if (const auto n = u.neutral.find(r); n != u.neutral.end())
        w += n->second;
    return w;
  };
  // Neutral use in longer words counts only when no candidate with a full tone has any weight.
  // Otherwise a character that is often weakened at the end of words would be given the neutral
  // tone as its reading.
  bool tonedInUse = false;
  for (const Reading& r : candidates)
    if (r.second != 5 && weightOf(r, false) > 0)
      tonedInUse = true;
  std::vector<double> weights;
  for (const Reading& r : candidates) weights.push_back(weightOf(r, !tonedInUse));
  size_t best = 0;
  for (size_t i = 1; i < candidates.size(); ++i)
    if (weights[i] > weights[best])
      best = i;
  size_t chosen = 0;
  // Walks forward from the first candidate and skips those far behind the most used one; a weight
  // of 0 is skipped in any case. With a factor of 3, say, weights 10, 40, 50 pass over the first
  // (50 >= 30) and stop at the second (50 < 120). The walk needs a factor above 1 to stop at
  // `best` at the latest.
  if (weights[best] > 0) {
    // The list's first reading that is used about as much as the most used one.
    while (weights[best] >= READING_CLEARLY_MORE * weights[chosen]) ++chosen;
  } else {
    // No frequencies to go by: the list's first reading that the pair's words use.
    for (size_t i = 0; i < candidates.size(); ++i) {
      // If the pair's words use none of the candidates, `chosen` stays 0 and the first one is
      // taken.
      if (u.entries.count(candidates[i])) {
        chosen = i;
        break;
      }
    }
  }
  numbered.known = true;
  numbered.reading = {candidates[chosen].first, candidates[chosen].second};
  return numbered;
}

}  // namespace

// True when at least one sense between the slashes is neither blank nor a mere reference to
// another entry. A name is not a word here, whatever its senses. Empty definitions give one blank
// piece and so false.
bool isWord(const DictionaryEntry& entry) {
  if (entry.properNoun)
    return false;
  const std::string_view definitions = entry.definitions;
  size_t start = 0;
  while (start <= definitions.size()) {
    size_t end = definitions.find('/', start);
    if (end == std::string_view::npos)
      end = definitions.size();
    std::string_view meaning = definitions.substr(start, end - start);
    while (!meaning.empty() && (meaning.front() == ' ' || meaning.front() == '\t'))
      meaning.remove_prefix(1);
    while (!meaning.empty() &&
           (meaning.back() == ' ' || meaning.back() == '\t' || meaning.back() == '\r'))
      meaning.remove_suffix(1);
    if (!meaning.empty() && !isReference(meaning))
      return true;
    start = end + 1;
  }
  return false;
}

// Reads tab-separated lines: field 0 is the rank, field 1 a single character, field 4 (if there)
// its readings split by '/'. Lines of another shape, such as headings, are skipped without an
// error; only a text with no usable line fails. The old contents of `list` are dropped even then.
bool parseFrequencyList(const std::string& text, FrequencyList& list, std::string& error) {
  list = {};
  for (const std::string& line : linesOf(text)) {
    const std::vector<std::string> fields = splitOn(line, '\t');
    // At most six digits, so the conversion to int below cannot overflow.
    if (fields.size() < 2 || fields[0].empty() || fields[0].size() > 6 ||
        !std::all_of(fields[0].begin(), fields[0].end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    const std::vector<std::string> characters = utf8Characters(trimmed(fields[1]));
    if (characters.size() != 1)
      continue;
    // The first line of a character wins; a later one is ignored together with its readings.
    if (!list.ranks.emplace(characters[0], std::stoi(fields[0])).second)
      continue;
    if (fields.size() > 4) {
      // The readings keep the order of the line, which readingOfPair treats as preference. The
      // list may stay empty when nothing parses; readingOfPair then turns to the dictionary.
      std::vector<Syllable>& readings = list.readings[characters[0]];
      for (const std::string& word : splitOn(trimmed(fields[4]), '/')) {
        Syllable s;
        if (parseSyllable(trimmed(word), s) &&
            std::find(readings.begin(), readings.end(), s) == readings.end())
          readings.push_back(s);
      }
    }
  }
  if (list.ranks.empty()) {
    error = "no ranked characters (lines of rank, tab, character)";
    return false;
  }
  return true;
}

// With `onlyListed` the keys already in `counts` choose the words: their values are added to and
// other words are passed over, which saves holding the whole list. Without it `counts` is emptied
// and filled anew. Success means that some line was well formed, not that a listed word was found.
bool parseWordFrequencies(const std::string& text, WordFrequencies& counts, std::string& error,
                          bool onlyListed) {
  if (!onlyListed) {
    counts.clear();
    counts.reserve(text.size() / 10);
  }
  bool any = false;
  const std::string_view all = text;
  size_t start = 0;
  while (start < all.size()) {
    size_t end = all.find('\n', start);
    if (end == std::string_view::npos)
      end = all.size();
    std::string_view line = all.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    // Splits at the last comma, so a word may contain commas itself. At most 11 characters may
    // follow it, which a long long holds easily.
    const size_t comma = line.rfind(',');
    if (comma == std::string_view::npos || comma == 0 || line.size() - comma > 12)
      continue;
    long long count = 0;
    const char* first = line.data() + comma + 1;
    const char* last = line.data() + line.size();
    // The number must reach to the end of the line: "12x" is refused, and so is a space after the
    // comma, since from_chars does not skip blanks.
    const auto [at, failed] = std::from_chars(first, last, count);
    if (failed != std::errc() || at != last || first == last)
      continue;
    any = true;
    if (!onlyListed) {
      // A word that appears on several lines gets the sum of its counts.
      counts[std::string(line.substr(0, comma))] += static_cast<double>(count);
    } else if (const auto found = counts.find(std::string(line.substr(0, comma)));
               found != counts.end()) {
      found->second += static_cast<double>(count);
    }
  }
  if (!any) {
    error = "no word frequencies (lines of word, comma, count)";
    return false;
  }
  return true;
}

namespace {

// How many entries of the dictionary write a pair: the words among them, and
// all of them; more words first, then more entries.
struct PairCount {
  // The defaulted comparison goes through the fields in the order they are declared, so `words`
  // must stay before `entries`.
  int words = 0;
  int entries = 0;
  auto operator<=>(const PairCount&) const = default;
};

// What the dictionary says of its characters, for the numbering.
struct CharacterCensus {
  PairMap<PairCount> pairCounts;
  // A character enters `longForms` only where it differs from its short form, but `shortForms`
  // holds every short one. Being in the first and not in the second therefore marks a purely long
  // form.
  std::unordered_set<std::string> shortForms, longForms;
  std::unordered_map<std::string, int> entriesOf;  // entries a short form is part of
  std::set<std::string> ownEntry;                  // short forms with an entry of their own
  std::unordered_map<std::string, std::vector<Reading>> anyReadings;
  // Each short form's pairs, the main one first, then those the most words use.
  std::unordered_map<std::string, std::vector<Pair>> pairsOf;
};

// Goes over all entries, names and references included, so a pair can have entries but no words.
// It indexes the long spelling by the short one's positions and relies on both having the same
// number of characters.
CharacterCensus takeCensus(const Dictionary& dictionary, const std::vector<EntryFacts>& facts) {
  CharacterCensus census;
  census.pairCounts.reserve(dictionary.entries.size());
  for (size_t e = 0; e < dictionary.entries.size(); ++e) {
    const DictionaryEntry& entry = dictionary.entries[e];
    if (entry.simplified.size() == 1)
      census.ownEntry.insert(entry.simplified[0]);
    for (size_t i = 0; i < entry.simplified.size(); ++i) {
      PairCount& counts = census.pairCounts[{entry.simplified[i], entry.traditional[i]}];
      counts.words += facts[e].word ? 1 : 0;
      ++counts.entries;
      census.shortForms.insert(entry.simplified[i]);
      if (entry.traditional[i] != entry.simplified[i])
        census.longForms.insert(entry.traditional[i]);
      // Counted per position: an entry that writes the same character twice adds 2.
      ++census.entriesOf[entry.simplified[i]];
      if (entry.syllablesLineUp) {
        std::vector<Reading>& readings = census.anyReadings[entry.simplified[i]];
        const Reading r = readingOf(entry.syllables[i]);
        if (std::find(readings.begin(), readings.end(), r) == readings.end())
          readings.push_back(r);
      }
    }
  }
  // The hash map yields the pairs in no fixed order; the sort below has to settle every tie for
  // the numbering to come out the same each time.
  for (const auto& [pair, counts] : census.pairCounts) census.pairsOf[pair.first].push_back(pair);
  for (auto& [shortForm, pairs] : census.pairsOf) {
    std::sort(pairs.begin(), pairs.end(), [&](const Pair& a, const Pair& b) {
      const PairCount& ca = census.pairCounts.at(a);
      const PairCount& cb = census.pairCounts.at(b);
      if (ca != cb)
        return ca > cb;
      // Of equally common pairs, the one whose long form is the same character comes first, then
      // byte order of the long forms decides.
      if ((a.second == a.first) != (b.second == b.first))
        return a.second == a.first;
      return a.second < b.second;
    });
  }
  return census;
}

// Gives the numbers out: a number to a pair, with the reading it takes.
class NumberGiver {
 public:
  // Keeps references to all four arguments, which must outlive it, and resets the table of pairs.
  // The table has one slot more than the last number so that a number is its own index; slot 0
  // stays blank, as 0 means "no number" in the lookups.
  NumberGiver(const CharacterCensus& census, const FrequencyList& list, const PairMap<Usage>& usage,
              Numbering& numbering)
      : census_(census), list_(list), usage_(usage), numbering_(numbering) {
    numbering_.pairs.assign(LAST_IMPORTED_NUMBER + 1, NumberedPair{});
  }

  // Expects a number within the table that is still free; it overwrites the slot without checking.
  void give(int number, const Pair& pair) {
    const auto listed = list_.readings.find(pair.first);
    numbering_.pairs[static_cast<size_t>(number)] =
        readingOfPair(pair, listed == list_.readings.end() ? nullptr : &listed->second, usage_,
                      census_.anyReadings);
    numbering_.numberOfPair.emplace(pair, number);
    // emplace keeps an existing entry, so the first pair given for a short form fixes the number
    // the form stands for. That is why a character's main pair must be given before its other
    // pairs.
    numbering_.numberOfShort.emplace(pair.first, number);
  }

  // A character that the dictionary does not have as a short form is paired with itself.
  Pair mainPair(const std::string& shortForm) const {
    const auto found = census_.pairsOf.find(shortForm);
    return found == census_.pairsOf.end() ? Pair{shortForm, shortForm} : found->second.front();
  }

  bool numbered(const std::string& shortForm) const {
    return numbering_.numberOfShort.count(shortForm) != 0;
  }

 private:
  const CharacterCensus& census_;
  const FrequencyList& list_;
  const PairMap<Usage>& usage_;
  Numbering& numbering_;
};

// 1. Each ranked character that has a short form of its own takes its rank;
// the numbers taken, and those characters in rank order.
struct Ranked {
  std::vector<bool> taken;
  std::vector<std::string> shortForms;
};

// Of two characters with the same rank, the first in byte order gets the number; the other may
// still get a free one in numberTheRest if it has an entry of its own.
Ranked numberRanked(const CharacterCensus& census, const FrequencyList& list, NumberGiver& giver) {
  std::vector<std::pair<int, std::string>> byRank;
  for (const auto& [character, rank] : list.ranks) byRank.push_back({rank, character});
  std::sort(byRank.begin(), byRank.end());
  Ranked ranked{std::vector<bool>(LAST_IMPORTED_NUMBER + 1, false), {}};
  for (const auto& [rank, character] : byRank) {
    if (rank < 1 || rank > LAST_IMPORTED_NUMBER || ranked.taken[static_cast<size_t>(rank)])
      continue;
    // If the dictionary writes 說 only as the long form of 说, it is reached through 说 and takes no
    // number; its rank stays free for the next step. A character unknown in both roles is not held
    // back.
    const bool onlyLong = census.longForms.count(character) && !census.shortForms.count(character);
    if (onlyLong || giver.numbered(character))
      continue;
    ranked.taken[static_cast<size_t>(rank)] = true;
    giver.give(rank, giver.mainPair(character));
    ranked.shortForms.push_back(character);
  }
  return ranked;
}

// 2. The free numbers, in order: the ranked characters' other pairs that
// words use, the unranked characters with an entry of their own (those in the
// most entries first), then their other pairs.
void numberTheRest(const CharacterCensus& census, const Ranked& ranked, NumberGiver& giver) {
  // In ascending order and used up through `next`, which all the steps below share: with 1, 2 and
  // 4 taken, 3 is given first.
  std::vector<int> free;
  for (int n = 1; n <= LAST_IMPORTED_NUMBER; ++n)
    if (!ranked.taken[static_cast<size_t>(n)])
      free.push_back(n);
  size_t next = 0;
  auto otherPairs = [&](const std::vector<std::string>& characters) {
    for (const std::string& character : characters) {
      const auto found = census.pairsOf.find(character);
      if (found == census.pairsOf.end())
        continue;
      // Starts at 1 because the pair at 0 is the main one, which already has its number.
      for (size_t i = 1; i < found->second.size() && next < free.size(); ++i)
        if (census.pairCounts.at(found->second[i]).words > 0)
          giver.give(free[next++], found->second[i]);
    }
  };
  otherPairs(ranked.shortForms);
  std::vector<std::string> unranked;
  for (const std::string& character : census.ownEntry)
    if (!giver.numbered(character))
      unranked.push_back(character);
  // Every character here has an entry of its own, so the census has counted it and `at` finds it.
  // Equal counts go by byte order.
  std::sort(unranked.begin(), unranked.end(), [&](const std::string& a, const std::string& b) {
    const int ea = census.entriesOf.at(a), eb = census.entriesOf.at(b);
    return ea != eb ? ea > eb : a < b;
  });
  std::vector<std::string> numberedUnranked;
  for (const std::string& character : unranked) {
    // When the numbers run out, the characters in the fewest entries are the ones left without.
    if (next >= free.size())
      break;
    giver.give(free[next++], giver.mainPair(character));
    numberedUnranked.push_back(character);
  }
  // Comes last so that second pairs of rare characters do not use up numbers before each unranked
  // character has had its chance at one.
  otherPairs(numberedUnranked);
}

// 3. A long form stands for the pair of it that the most words use (of two
// alike, the lower number).
void numberLongForms(const CharacterCensus& census, Numbering& numbering) {
  // The number is negated so that "greater" means better in both fields and one comparison
  // decides: with equal counts, 12 and 40 become -12 and -40, and 12 wins.
  struct Candidate {
    PairCount count;
    int negatedNumber;
    auto operator<=>(const Candidate&) const = default;
  };
  std::map<std::string, Candidate> best;
  for (const auto& [pair, number] : numbering.numberOfPair) {
    // A ranked character paired with itself for want of a dictionary pair is not in the census and
    // counts as 0 words and 0 entries.
    const auto counted = census.pairCounts.find(pair);
    const Candidate candidate{counted == census.pairCounts.end() ? PairCount{} : counted->second,
                              -number};
    auto [at, added] = best.emplace(pair.second, candidate);
    if (!added && candidate > at->second)
      at->second = candidate;
  }
  for (const auto& [longForm, candidate] : best)
    numbering.numberOfLong[longForm] = -candidate.negatedNumber;
}

}  // namespace

Numbering numberCharacters(const Dictionary& dictionary, const FrequencyList& list,
                           const WordFrequencies& frequencies) {
  // Worked out once and indexed like the dictionary's entries, since both the census and the usage
  // table need them.
  std::vector<EntryFacts> facts(dictionary.entries.size());
  for (size_t e = 0; e < dictionary.entries.size(); ++e) {
    facts[e].word = isWord(dictionary.entries[e]);
    facts[e].simplified = joined(dictionary.entries[e].simplified);
  }
  const CharacterCensus census = takeCensus(dictionary, facts);
  const PairMap<Usage> usage = usageOfPairs(dictionary, facts, frequencies);
  Numbering numbering;
  NumberGiver giver(census, list, usage, numbering);
  const Ranked ranked = numberRanked(census, list, giver);
  numberTheRest(census, ranked, giver);
  numberLongForms(census, numbering);
  return numbering;
}

// Falls back to the short form's main number when this very pair has none, so the result may
// belong to another long form; 0 when the short form has no number either.
int numberOfPair(const Numbering& numbering, const std::string& shortForm,
                 const std::string& longForm) {
  const auto pair = numbering.numberOfPair.find({shortForm, longForm});
  if (pair != numbering.numberOfPair.end())
    return pair->second;
  const auto main = numbering.numberOfShort.find(shortForm);
  return main == numbering.numberOfShort.end() ? 0 : main->second;
}

// The short reading of a character goes first: one that is both a short form and the long form of
// something else gives its number as a short form.
int numberOfCharacter(const Numbering& numbering, const std::string& character) {
  const auto main = numbering.numberOfShort.find(character);
  if (main != numbering.numberOfShort.end())
    return main->second;
  const auto asLong = numbering.numberOfLong.find(character);
  return asLong == numbering.numberOfLong.end() ? 0 : asLong->second;
}

}  // namespace cardtool
