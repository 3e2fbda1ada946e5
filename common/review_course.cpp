/*
 * Picks the lesson files that form one course and builds a question's wrong choices from other
 * words. Names are filtered by extension and sorted without regard to case, so the order does not
 * depend on how the folder lists them. For a question, the pool is first narrowed against the
 * asked word, then drawn from at random, each draw being checked against those already taken.
 */
#include "common/review_course.h"

#include <algorithm>
#include <cctype>

#include "common/synonym_rule.h"

namespace common {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for a negative char, which bytes
// above 127 can be.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return lower(text);
}

std::string_view extensionOf(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
}

// One match of the four is enough, so words that merely sound alike also count as the same.
bool sameWord(const LessonScreen& a, int ca, const LessonScreen& b, int cb) {
  return trimmed(a.meaning[ca].str()) == trimmed(b.meaning[cb].str()) ||
         trimmed(a.sound[ca].str()) == trimmed(b.sound[cb].str()) ||
         a.characterNumber[ca] == b.characterNumber[cb] ||
         sharesMeaning(a.meaning[ca].str(), b.meaning[cb].str());
}

}  // namespace

bool isCourseLessonName(std::string_view name, std::string_view extension) {
  // The first dot is taken, so the whole rest must equal the extension: "A.PIN.bak" leaves
  // "PIN.bak" and fails against "PIN".
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot > 8 || extension.empty() ||
      lower(name.substr(dot + 1)) != lower(extension))
    return false;
  return std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(dot), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

std::vector<std::string> courseLessonNames(const std::vector<std::string>& folderNames,
                                           std::string_view chosen) {
  // Without a dot in `chosen` this is empty, every folder name is refused and the result is
  // `chosen` alone.
  const std::string_view extension = extensionOf(chosen);
  std::vector<std::string> names;
  bool chosenIn = false;
  for (const std::string& name : folderNames) {
    if (!isCourseLessonName(name, extension))
      continue;
    // Compared without case, so a file listed in other letter case is not added twice; the
    // folder's spelling is kept.
    chosenIn = chosenIn || lower(name) == lower(chosen);
    names.push_back(name);
  }
  if (!chosenIn)
    names.emplace_back(chosen);
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return lower(a) < lower(b); });
  return names;
}

int syllableCount(const LessonScreen& screen) {
  int count = 0;
  // A zero marks an unused place and adds nothing.
  for (int16_t number : screen.characterNumber[0]) count += number != 0;
  return count;
}

bool drawFreshChoices(LessonScreen& asked, const std::vector<const LessonScreen*>& pool,
                      int (*draw)(int n)) {
  const int syllables = syllableCount(asked);
  std::vector<const LessonScreen*> candidates;
  for (const LessonScreen* word : pool)
    if (syllableCount(*word) == syllables && !sameWord(asked, 0, *word, 0))
      candidates.push_back(word);
  if (candidates.size() < 3)
    return false;
  // Filled as a copy, so that a draw that runs out leaves `asked` untouched.
  LessonScreen out = asked;
  int filled = 1;
  // Drawn one by one without putting back; a word too like one drawn is passed over.
  while (filled < 4 && !candidates.empty()) {
    const size_t at = static_cast<size_t>(draw(static_cast<int>(candidates.size())));
    const LessonScreen* word = candidates[at];
    // Removed even if it is then refused, so the loop must end: with 5 candidates there are at
    // most 5 draws.
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(at));
    bool apart = true;
    // Starts at 1 because the candidates were already checked against choice 0.
    for (int c = 1; c < filled && apart; ++c) apart = !sameWord(out, c, *word, 0);
    if (!apart)
      continue;
    out.meaning[filled] = word->meaning[0];
    out.sound[filled] = word->sound[0];
    out.characterNumber[filled] = word->characterNumber[0];
    out.toneNumber[filled] = word->toneNumber[0];
    out.tonePlace[filled] = word->tonePlace[0];
    ++filled;
  }
  if (filled < 4)
    return false;
  asked = out;
  return true;
}

}  // namespace common
