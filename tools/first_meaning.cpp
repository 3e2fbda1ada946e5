#include "tools/first_meaning.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <vector>

#include "common/record_layout.h"
#include "common/synonym_rule.h"
#include "tools/text.h"

namespace cardtool {

namespace {

constexpr size_t FIELD = common::lesson_layout::MEANING_LETTERS;

bool startsWith(std::string_view text, std::string_view start) {
  return text.substr(0, start.size()) == start;
}

std::string lowered(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

bool hasChinese(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0xE0; });
}

// Senses that do not teach the word by themselves: how it is used, where it
// is said, in which field or age, which classifier it takes.
bool isUsageOrRestricted(std::string_view sense) {
  const std::string lower = lowered(sense);
  static constexpr std::string_view STARTS[] = {"abbr.",
                                                "abbreviation",
                                                "erhua variant",
                                                "unofficial variant",
                                                "euphemistic",
                                                "also pr",
                                                "taiwan pr",
                                                "pr. ",
                                                "(tw)",
                                                "classifier",
                                                "(classifier",
                                                "measure word",
                                                "used ",
                                                "(used",
                                                "(after ",
                                                "after a",
                                                "before a",
                                                "(before",
                                                "(followed",
                                                "followed by",
                                                "(indicates",
                                                "indicates",
                                                "indicating",
                                                "(indicating",
                                                "(same as",
                                                "same as",
                                                "(literary",
                                                "(archaic",
                                                "(old",
                                                "(classical",
                                                "(dialect",
                                                "(bound form",
                                                "(math",
                                                "(physics",
                                                "(chemistry",
                                                "(sports",
                                                "(buddhism",
                                                "(slang",
                                                "(internet slang",
                                                "(vulgar",
                                                "(euphemism",
                                                "(cantonese",
                                                "(grammatical",
                                                "(sentence intensifier",
                                                "(verb complement",
                                                "(directional complement",
                                                "(noun suffix",
                                                "(coverb",
                                                "structural particle",
                                                "(onom.) sound",
                                                "(phonetic",
                                                "(medicine",
                                                "(computing",
                                                "(botany",
                                                "(zoology",
                                                "(music",
                                                "(geology",
                                                "(law",
                                                "(biology",
                                                "(linguistics",
                                                "(chinese medicine",
                                                "(tcm",
                                                "(derog",
                                                "(loanword) abbr",
                                                "(neologism",
                                                "(mahjong",
                                                "(chess",
                                                "(in ",
                                                "(of a time"};
  if (isReference(sense))
    return true;
  for (std::string_view start : STARTS)
    if (startsWith(lower, start))
      return true;
  for (std::string_view inside : {"radical", "kangxi", "surname"})
    if (lower.find(inside) != std::string::npos)
      return true;
  return false;
}

// Tags in front of a sense that say what kind of word it is, left off.
std::string withoutTags(std::string sense) {
  static constexpr std::string_view TAGS[] = {
      "(formal) ",     "(coll.) ",     "(colloquial) ",   "(loanword) ",    "(pronoun) ",
      "(specifier) ",  "(adjective) ", "(adverb) ",       "(prefix) ",      "(suffix) ",
      "(polite) ",     "(honorific) ", "(interjection) ", "(conjunction) ", "(preposition) ",
      "(informal) ",   "(humble) ",    "(bound form) ",   "(attributive) ", "(respectful) ",
      "(intensifier) "};
  for (bool again = true; again;) {
    again = false;
    for (std::string_view tag : TAGS)
      if (startsWith(sense, tag) && sense.size() > tag.size()) {
        sense.erase(0, tag.size());
        again = true;
      }
  }
  return sense;
}

// A sense in the letters of the field: the brackets that hold Chinese, the
// classifier or a pronunciation left out, the reading brackets "[...]" and
// characters the field cannot take dropped, no empty brackets.
std::string cleaned(const std::string& sense) {
  // Parenthesised groups that cannot be shown, at any depth.
  std::string text;
  for (size_t i = 0; i < sense.size(); ++i) {
    if (sense[i] == '(') {
      int depth = 0;
      size_t end = i;
      for (; end < sense.size(); ++end) {
        depth += sense[end] == '(' ? 1 : sense[end] == ')' ? -1 : 0;
        if (depth == 0)
          break;
      }
      const std::string group = sense.substr(i, end - i + 1);
      const std::string lower = lowered(group);
      if (end < sense.size() &&
          (hasChinese(group) || lower.find("cl:") != std::string::npos ||
           lower.find("pr.") != std::string::npos || lower.find("taiwan") != std::string::npos ||
           lower.find("e.g.") != std::string::npos || lower.find("abbr.") != std::string::npos)) {
        i = end;
        continue;
      }
    }
    text += sense[i];
  }
  std::string kept;
  bool inSquare = false;
  for (const std::string& c : utf8Characters(text)) {
    if (c == "[")
      inSquare = true;
    if (inSquare) {
      inSquare = c != "]";
      continue;
    }
    // A Latin letter with an accent is written without it ("café").
    static const std::map<std::string, char> ACCENTED = {
        {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"à", 'a'},
        {"â", 'a'}, {"ä", 'a'}, {"ö", 'o'}, {"ô", 'o'}, {"ü", 'u'},
        {"û", 'u'}, {"ï", 'i'}, {"î", 'i'}, {"ç", 'c'}, {"ñ", 'n'}};
    const auto plain = ACCENTED.find(c);
    if (c.size() != 1 && plain == ACCENTED.end())
      continue;
    const char given = plain != ACCENTED.end() ? plain->second : c[0];
    const char letter = given == ';' || given == '/' ? ',' : given;
    const bool allowed = std::isalnum(static_cast<unsigned char>(letter)) || letter == ' ' ||
                         letter == '(' || letter == ')' || letter == '\'' || letter == '.' ||
                         letter == ',' || letter == '-';
    if (allowed && !(letter == ' ' && (kept.empty() || kept.back() == ' ')))
      kept += letter;
  }
  for (size_t empty; (empty = kept.find("()")) != std::string::npos ||
                     (empty = kept.find("( )")) != std::string::npos;)
    kept.erase(empty, kept[empty + 1] == ')' ? 2 : 3);
  for (size_t gap; (gap = kept.find("  ")) != std::string::npos;) kept.erase(gap, 1);
  for (size_t gap; (gap = kept.find(" ,")) != std::string::npos;) kept.erase(gap, 1);
  kept = trimmed(kept);
  while (!kept.empty() && (kept.back() == ',' || kept.back() == '-' || kept.back() == ' '))
    kept.pop_back();
  while (!kept.empty() && (kept.front() == ',' || kept.front() == ' ')) kept.erase(0, 1);
  return kept;
}

// The senses of a group of an entry's meanings (between its "/"), ";" between
// them outside brackets.
std::vector<std::string> sensesOf(const std::string& group) {
  std::vector<std::string> senses;
  int depth = 0;
  std::string sense;
  for (char c : group) {
    depth += c == '(' ? 1 : c == ')' ? -1 : 0;
    if (c == ';' && depth <= 0) {
      senses.push_back(trimmed(sense));
      sense.clear();
    } else {
      sense += c;
    }
  }
  senses.push_back(trimmed(sense));
  senses.erase(std::remove(senses.begin(), senses.end(), std::string()), senses.end());
  return senses;
}

// True when a piece cut from a longer sense ends where the sense went on: on
// a word that needs another after it.
bool endsMidSense(std::string_view piece) {
  const size_t blank = piece.find_last_of(" ,(");
  if (blank == std::string_view::npos)
    return false;
  const std::string last = lowered(piece.substr(blank + 1));
  static constexpr std::string_view NEEDS_MORE[] = {
      "to", "or",   "and",   "a",    "an", "the", "of",    "for",  "with",  "by",   "from", "as",
      "on", "at",   "in",    "i",    "is", "be",  "one's", "sb's", "into",  "than", "nor",  "but",
      "if", "that", "which", "your", "my", "his", "her",   "its",  "their", "our",  "very", "more"};
  return std::find(std::begin(NEEDS_MORE), std::end(NEEDS_MORE), last) != std::end(NEEDS_MORE);
}

// A sense longer than the field, made to fit: without its bracketed notes,
// else its first parts (", " between them), else its words up to the field's
// end with no dangling word at the end.
std::string fitted(const std::string& sense) {
  if (sense.size() <= FIELD)
    return sense;
  std::string plain;
  int depth = 0;
  for (char c : sense) {
    if (c == '(')
      ++depth;
    if (depth == 0)
      plain += c;
    if (c == ')' && depth > 0)
      --depth;
  }
  plain = cleaned(plain);
  if (!plain.empty() && plain.size() <= FIELD && !endsDangling(plain))
    return plain;
  const std::string& source = plain.empty() ? sense : plain;
  for (size_t comma = source.rfind(", ", FIELD); comma != std::string::npos && comma > 0;
       comma = comma == 0 ? std::string::npos : source.rfind(", ", comma - 1)) {
    const std::string part = source.substr(0, comma);
    if (!endsMidSense(part) &&
        std::count(part.begin(), part.end(), '(') == std::count(part.begin(), part.end(), ')'))
      return part;
    if (comma == 0)
      break;
  }
  std::string cut = lessonMeaning(source);
  while (endsMidSense(cut)) {
    const size_t blank = cut.find_last_of(" ,");
    if (blank == std::string::npos)
      break;
    cut.erase(blank);
    while (!cut.empty() && (cut.back() == ' ' || cut.back() == ',')) cut.pop_back();
  }
  return cut;
}

// The word that a pointing sense points to: the characters after its
// opening words ("erhua variant of 一點|一点[yi1 dian3]": 一点, yi1 dian3).
bool pointedWord(const std::string& sense, std::string& word, std::vector<Syllable>& syllables) {
  const std::string lower = lowered(sense);
  static constexpr std::string_view OPENINGS[] = {"erhua variant of ",
                                                  "variant of ",
                                                  "old variant of ",
                                                  "see also ",
                                                  "see ",
                                                  "abbr. for ",
                                                  "also written ",
                                                  "same as ",
                                                  "(same as ",
                                                  "unofficial variant of "};
  bool points = false;
  for (std::string_view opening : OPENINGS) points = points || startsWith(lower, opening);
  if (!points)
    return false;
  const size_t first =
      sense.find_first_of("\xE0\xE1\xE2\xE3\xE4\xE5\xE6\xE7\xE8\xE9\xEA\xEB\xEC\xED\xEE\xEF\xF0");
  if (first == std::string::npos)
    return false;
  size_t end = first;
  while (end < sense.size() &&
         (static_cast<unsigned char>(sense[end]) >= 0x80 || sense[end] == '|'))
    ++end;
  std::string spelled = sense.substr(first, end - first);
  const size_t bar = spelled.find('|');
  word = bar == std::string::npos ? spelled : spelled.substr(bar + 1);
  syllables.clear();
  if (end < sense.size() && sense[end] == '[') {
    const size_t close = sense.find(']', end);
    for (const std::string& piece : splitOn(sense.substr(end + 1, close - end - 1), ' ')) {
      Syllable s;
      if (parseSyllable(piece, s))
        syllables.push_back(s);
    }
  }
  return !word.empty();
}

std::string meaningOf(const Dictionary& dictionary, const DictionaryEntry& entry, int depth) {
  // The groups that teach, each as its senses in the field's letters; a tag
  // at the start of a group ("(bound form) not; un-") holds for all of it.
  std::vector<std::vector<std::string>> groups;
  std::vector<std::string> pointing;
  for (const std::string& group : meaningsOf(entry)) {
    if (isUsageOrRestricted(group)) {
      pointing.push_back(group);
      continue;
    }
    std::vector<std::string> senses;
    for (const std::string& sense : sensesOf(group)) {
      if (isUsageOrRestricted(sense))
        continue;
      const std::string text = cleaned(withoutTags(sense));
      if (!text.empty() && !hasChinese(text) && std::any_of(text.begin(), text.end(), [](char c) {
            return std::isalpha(static_cast<unsigned char>(c));
          }))
        senses.push_back(text);
    }
    if (!senses.empty())
      groups.push_back(senses);
  }
  std::vector<std::string> senses;
  if (!groups.empty())
    senses = groups.front();
  if (senses.empty()) {
    // Only references: the word pointed to, then (when it has nothing) a
    // description of usage is better than nothing, if it is not a name's.
    for (const std::string& sense : pointing) {
      std::string word;
      std::vector<Syllable> syllables;
      if (depth > 2 || !pointedWord(sense, word, syllables))
        continue;
      for (const auto* index : {&dictionary.bySimplified, &dictionary.byTraditional}) {
        const auto found = index->find(word);
        if (found == index->end())
          continue;
        std::vector<size_t> order = found->second;
        std::stable_partition(order.begin(), order.end(), [&](size_t i) {
          return dictionary.entries[i].syllables == syllables;
        });
        for (size_t i : order) {
          if (&dictionary.entries[i] == &entry)
            continue;
          const std::string meaning = meaningOf(dictionary, dictionary.entries[i], depth + 1);
          if (!meaning.empty())
            return meaning;
        }
      }
    }
    return "";
  }
  // The first group's senses as far as they fit whole; a group of one word
  // takes the next group's first sense too when that is one word ("day, sky").
  std::string meaning = fitted(senses.front());
  for (size_t i = 1; i < senses.size(); ++i) {
    if (meaning.size() + 2 + senses[i].size() > FIELD)
      break;
    meaning += ", " + senses[i];
  }
  auto oneWord = [](const std::string& text) {
    return text.find_first_of(" ,") == std::string::npos;
  };
  if (senses.size() == 1 && groups.size() > 1 && oneWord(meaning) && oneWord(groups[1].front()) &&
      !common::sharesMeaning(meaning, groups[1].front()))
    meaning += ", " + groups[1].front();
  return meaning;
}

}  // namespace

bool endsDangling(std::string_view meaning) {
  while (!meaning.empty() && (meaning.back() == ' ' || meaning.back() == ','))
    meaning.remove_suffix(1);
  const size_t comma = meaning.rfind(", ");
  const std::string lastPart =
      lowered(comma == std::string_view::npos ? meaning : meaning.substr(comma + 2));
  const size_t blank = meaning.find_last_of(" ,(");
  if (blank == std::string_view::npos)
    return false;  // a meaning of one word is whole
  const std::string last = lowered(meaning.substr(blank + 1));
  // Words that never end an English gloss; a part that is only a particle
  // or a preposition that no gloss stands on alone; a "to" after a verb.
  static constexpr std::string_view NEVER_LAST[] = {"or",  "and",   "the",  "a",    "an",
                                                    "nor", "one's", "sb's", "whose"};
  static constexpr std::string_view NEVER_ALONE[] = {"on", "of", "into", "than"};
  const bool toAfterVerb = lastPart == "to" && comma != std::string_view::npos &&
                           lowered(meaning.substr(0, comma)).find("to ") != std::string::npos;
  return std::find(std::begin(NEVER_LAST), std::end(NEVER_LAST), last) != std::end(NEVER_LAST) ||
         std::find(std::begin(NEVER_ALONE), std::end(NEVER_ALONE), lastPart) !=
             std::end(NEVER_ALONE) ||
         toAfterVerb;
}

std::string beginnerMeaning(const Dictionary& dictionary, const DictionaryEntry& entry) {
  return meaningOf(dictionary, entry, 0);
}

std::string taughtMeaning(const Dictionary& dictionary, const DictionaryEntry& entry) {
  std::string word, reading;
  for (const std::string& c : entry.simplified) word += c;
  for (const Syllable& s : entry.syllables)
    reading += (reading.empty() ? "" : " ") + s.letters + std::to_string(s.tone);
  const TaughtWord* row = taughtWord(word);
  if (row != nullptr && !row->meaning.empty() && entry.syllablesLineUp && row->pinyin == reading)
    return std::string(row->meaning);
  return beginnerMeaning(dictionary, entry);
}

std::string lessonMeaning(const std::string& text) {
  std::string kept;
  bool inBrackets = false;
  for (const std::string& c : utf8Characters(text)) {
    if (c == "[")
      inBrackets = true;
    if (inBrackets) {
      inBrackets = c != "]";
      continue;
    }
    const char letter = c.size() == 1 ? c[0] : ' ';
    const char shown = letter == ';' || letter == '/' ? ',' : letter;
    if (common::isFieldTextCharacter(shown) &&
        !(shown == ' ' && (kept.empty() || kept.back() == ' ')))
      kept += shown;
  }
  while (!kept.empty() && (kept.back() == ' ' || kept.back() == ',' || kept.back() == '-'))
    kept.pop_back();
  if (kept.size() <= FIELD)
    return kept;
  // The last whole word that fits (one that ends just at the field's end, before
  // a blank or a comma, fits too); a word longer than the field is cut.
  size_t cut = FIELD;
  while (cut > 0 && kept[cut] != ' ' && kept[cut] != ',') --cut;
  if (cut == 0)
    cut = FIELD;
  std::string shortened = kept.substr(0, cut);
  // A bracket opened and not closed, or a dangling comma, is cut off too.
  const size_t open = shortened.rfind('(');
  if (open != std::string::npos && shortened.find(')', open) == std::string::npos)
    shortened.erase(open,
                    open > 0 ? std::string::npos : 1);  // a meaning all in brackets keeps its words
  while (!shortened.empty() &&
         (shortened.back() == ' ' || shortened.back() == ',' || shortened.back() == '-'))
    shortened.pop_back();
  return shortened;
}

}  // namespace cardtool
