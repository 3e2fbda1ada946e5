#include "common/synonym_rule.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace common {

namespace {

// Words that make the grammar of an English gloss and say nothing of the
// meaning by themselves.
constexpr std::array<std::string_view, 36> GRAMMAR_WORDS = {
    "a",     "an",      "the",       "to",       "be",    "is",      "are", "am",   "of",
    "and",   "or",      "for",       "in",       "on",    "at",      "by",  "with", "from",
    "as",    "it",      "its",       "one",      "one's", "oneself", "sb",  "sb's", "sth",
    "sth's", "someone", "something", "somebody", "etc",   "up",      "out", "into", "not"};

bool isGrammarWord(std::string_view word) {
  return std::find(GRAMMAR_WORDS.begin(), GRAMMAR_WORDS.end(), word) != GRAMMAR_WORDS.end();
}

bool endsWith(const std::string& word, std::string_view tail) {
  return word.size() >= tail.size() &&
         word.compare(word.size() - tail.size(), tail.size(), tail) == 0;
}

// The singular of a plural, by the regular endings only; short words and
// those ending in -ss, -us, -is are left as they are ("bus", "this", "glass").
std::string singular(std::string word) {
  if (word.size() <= 3 || word.back() != 's' || endsWith(word, "ss") || endsWith(word, "us") ||
      endsWith(word, "is") || endsWith(word, "'s"))
    return word;
  if (endsWith(word, "ies") && word.size() > 4)
    return word.substr(0, word.size() - 3) + "y";
  for (std::string_view tail : {"ches", "shes", "sses", "xes"})
    if (endsWith(word, tail))
      return word.substr(0, word.size() - 2);
  word.pop_back();
  return word;
}

// The words of a meaning: letters, digits and apostrophes inside a word, in
// lower case, each once, in order.
std::vector<std::string> wordsOf(std::string_view meaning) {
  std::vector<std::string> words;
  std::string word;
  auto close = [&] {
    while (!word.empty() && word.back() == '\'') word.pop_back();
    if (!word.empty()) {
      word = singular(word);
      if (std::find(words.begin(), words.end(), word) == words.end())
        words.push_back(word);
    }
    word.clear();
  };
  for (char c : meaning) {
    const auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) || (c == '\'' && !word.empty()))
      word += static_cast<char>(std::tolower(u));
    else
      close();
  }
  close();
  return words;
}

std::vector<std::string> contentWords(const std::vector<std::string>& words) {
  std::vector<std::string> kept;
  for (const std::string& w : words)
    if (!isGrammarWord(w))
      kept.push_back(w);
  return kept;
}

bool anyInCommon(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return std::any_of(a.begin(), a.end(), [&](const std::string& w) {
    return std::find(b.begin(), b.end(), w) != b.end();
  });
}

}  // namespace

std::vector<std::string> meaningKeyWords(std::string_view meaning) {
  const std::vector<std::string> words = wordsOf(meaning);
  std::vector<std::string> keys = contentWords(words);
  return keys.empty() ? words : keys;
}

bool sharesMeaning(std::string_view meaningA, std::string_view meaningB) {
  const std::vector<std::string> wordsA = wordsOf(meaningA), wordsB = wordsOf(meaningB);
  const std::vector<std::string> keysA = contentWords(wordsA), keysB = contentWords(wordsB);
  if (keysA.empty() || keysB.empty())
    return anyInCommon(wordsA, wordsB);
  return anyInCommon(keysA, keysB);
}

}  // namespace common
