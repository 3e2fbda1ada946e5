#include "tools/lesson_export.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <map>

#include "common/character_file.h"

namespace cardtool {

namespace {

std::string upperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The significant characters, however long the length byte says, as plain
// printable ASCII: the fields take nothing else, and a tab or a line break
// would break the rows.
template <int CAPACITY>
std::string plainText(const common::ShortString<CAPACITY>& s) {
  std::string text(s.chars.data(), std::min<size_t>(s.length, CAPACITY));
  for (char& c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 32)
      c = ' ';
    if (byte > 126)
      c = '?';
  }
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

bool isLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// A lower-case letter with the mark of a tone in UTF-8; v stands for ü, as
// PinYin is typed.
std::string markedLetter(char letter, int tone) {
  static const std::map<char, std::array<const char*, 4>> PRECOMPOSED = {
      {'a', {"ā", "á", "ǎ", "à"}}, {'e', {"ē", "é", "ě", "è"}}, {'i', {"ī", "í", "ǐ", "ì"}},
      {'o', {"ō", "ó", "ǒ", "ò"}}, {'u', {"ū", "ú", "ǔ", "ù"}}, {'v', {"ǖ", "ǘ", "ǚ", "ǜ"}}};
  static const char* COMBINING[] = {"\u0304", "\u0301", "\u030C", "\u0300"};
  const bool u = letter == 'u' || letter == 'v';
  if (tone == 6)
    return u ? "ǚ" : std::string(1, letter) + "\u0308\u030C";
  if (tone == 7)
    return u ? "ü" : std::string(1, letter) + "\u0308";
  if (tone >= 1 && tone <= 4) {
    const auto found = PRECOMPOSED.find(letter);
    if (found != PRECOMPOSED.end())
      return found->second[tone - 1];
    return std::string(1, letter) + COMBINING[tone - 1];
  }
  return letter == 'v' ? "ü" : std::string(1, letter);
}

bool marksTone(int tone) {
  return (tone >= 1 && tone <= 4) || tone == 6 || tone == 7;
}

// Positions (0-based) of the letters of syllable s (1-based): the runs of
// letters between blanks, hyphens and other signs.
std::vector<size_t> syllableLetters(const std::string& text, int s) {
  int run = 0;
  std::vector<size_t> letters;
  for (size_t i = 0; i < text.size(); ++i) {
    if (!isLetter(text[i]))
      continue;
    if (i == 0 || !isLetter(text[i - 1]))
      ++run;
    if (run == s)
      letters.push_back(i);
  }
  return letters;
}

// Where PinYin puts the mark of a syllable: on a or e, on the o of ou, else on
// the last vowel. For a slot whose tone place was not given.
long pinyinMarkPlace(const std::string& text, int s) {
  const std::vector<size_t> letters = syllableLetters(text, s);
  long last = -1;
  for (size_t k = 0; k < letters.size(); ++k) {
    const char c = text[letters[k]];
    if (c == 'a' || c == 'e')
      return static_cast<long>(letters[k]);
    if (c == 'o' && k + 1 < letters.size() && text[letters[k + 1]] == 'u') {
      return static_cast<long>(letters[k]);
    }
    if (c == 'i' || c == 'o' || c == 'u' || c == 'v')
      last = static_cast<long>(letters[k]);
  }
  return last;
}

std::string withMarks(const std::string& text, const common::LessonScreen& screen, int choice,
                      bool pinyin) {
  std::vector<int> marks(text.size(), 0);
  for (int s = 1; s <= 4; ++s) {
    const int tone = screen.toneNumber[choice - 1][s - 1];
    const int place = screen.tonePlace[choice - 1][s - 1];
    if (!marksTone(tone))
      continue;
    long at = -1;
    if (place >= 1 && place <= static_cast<int>(text.size()))
      at = place - 1;
    if (place == 0 && pinyin)
      at = pinyinMarkPlace(text, s);
    if (at >= 0 && isLetter(text[static_cast<size_t>(at)]))
      marks[static_cast<size_t>(at)] = tone;
  }
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (isLetter(text[i]) && (marks[i] != 0 || (pinyin && text[i] == 'v'))) {
      out += markedLetter(text[i], marks[i]);
    } else {
      out += text[i];
    }
  }
  return out;
}

// Each slot's tone number after the syllable that holds its tone place. In
// Wade-Giles tones 6 and 7 are the marks with the dots: the letter under them
// is ü, with the third tone (3) or the neutral one (no number).
std::string withNumbers(const std::string& text, const common::LessonScreen& screen, int choice,
                        bool dotsOverU) {
  std::multimap<size_t, int> after;  // end of syllable -> tone, in slot order
  std::vector<bool> dotted(text.size(), false);
  for (int s = 1; s <= 4; ++s) {
    int tone = screen.toneNumber[choice - 1][s - 1];
    const int place = screen.tonePlace[choice - 1][s - 1];
    if (tone < 1 || tone > 7 || place < 1 || place > static_cast<int>(text.size()))
      continue;
    size_t end = static_cast<size_t>(place - 1);
    if (!isLetter(text[end]))
      continue;
    if (dotsOverU && (tone == 6 || tone == 7) && text[end] == 'u') {
      dotted[end] = true;
      if (tone == 7)
        continue;
      tone = 3;
    }
    while (end + 1 < text.size() && (isLetter(text[end + 1]) || text[end + 1] == '\'')) ++end;
    after.emplace(end, tone);
  }
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    out += dotted[i] ? std::string("ü") : std::string(1, text[i]);
    const auto range = after.equal_range(i);
    for (auto it = range.first; it != range.second; ++it) out += std::to_string(it->second);
  }
  return out;
}

std::string number(int value) {
  return std::to_string(value);
}

// The characters of choice 1 as an SVG picture, 60 grid units apart as the
// trainer draws them; the trainer's cross for a character the file lacks.
std::string wordPicture(const common::LessonScreen& screen,
                        const std::vector<common::CharacterRecord>& characters) {
  int lastSlot = 0;
  for (int s = 1; s <= 4; ++s) {
    if (screen.characterNumber[0][s - 1] != 0)
      lastSlot = s;
  }
  if (lastSlot == 0)
    return "";
  const int width = 60 * (lastSlot - 1) + 50;
  std::string path;
  auto segment = [&](int x1, int y1, int x2, int y2) {
    path += "M" + number(x1) + " " + number(y1) + "L" + number(x2) + " " + number(y2);
  };
  for (int s = 1; s <= lastSlot; ++s) {
    const int wanted = screen.characterNumber[0][s - 1];
    if (wanted == 0)
      continue;
    const int dx = 60 * (s - 1);
    const auto found = std::find_if(characters.begin(), characters.end(),
                                    [&](const auto& r) { return r.dictionaryNumber == wanted; });
    if (found == characters.end()) {
      segment(dx + 2, 2, dx + 48, 48);
      segment(dx + 2, 48, dx + 48, 2);
      continue;
    }
    for (const common::StrokeLine& line : found->lines) {
      if (line.x1 != 0)
        segment(dx + line.x1, line.y1, dx + line.x2, line.y2);
    }
  }
  // Single quotes only: a double quote would have to be escaped in the row.
  return "<svg xmlns='http://www.w3.org/2000/svg' viewBox='-2 -2 " + number(width + 4) +
         " 54' width='" + number(2 * (width + 4)) + "' height='108'><path d='" + path +
         "' fill='none' stroke='currentColor' stroke-width='2.5' stroke-linecap='round' "
         "stroke-linejoin='round'/></svg>";
}

}  // namespace

char romanizationMethod(const std::string& lessonFileName) {
  const std::string name = upperCase(lessonFileName);
  for (const char method : {'P', 'W', 'Y', 'C'}) {
    const std::string extension = "." + common::lessonFileExtension(method);
    if (name.size() >= extension.size() &&
        name.compare(name.size() - extension.size(), extension.size(), extension) == 0) {
      return method;
    }
  }
  return 0;
}

std::string romanizationText(const common::LessonScreen& screen, int choice, char method) {
  std::string text = plainText(screen.sound[choice - 1]);
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (method == 'P' || method == 'Y')
    return withMarks(text, screen, choice, method == 'P');
  return withNumbers(text, screen, choice, method == 'W');
}

std::string exportLesson(const std::vector<uint8_t>& lessonBytes, char method,
                         const std::vector<uint8_t>* characterBytes, const CharacterTable* table,
                         const ComponentsTable* components) {
  std::vector<common::CharacterRecord> characters;
  if (characterBytes != nullptr) {
    // Record 0 is the header; the first record with a number is the one used.
    for (size_t at = common::CHARACTER_RECORD_SIZE;
         at + common::CHARACTER_RECORD_SIZE <= characterBytes->size();
         at += common::CHARACTER_RECORD_SIZE) {
      characters.push_back(common::decodeCharacter(characterBytes->data() + at));
    }
  }
  const bool pictures = characterBytes != nullptr;
  std::string out = "#separator:tab\n";
  out += pictures ? "#html:true\n" : "#html:false\n";
  out += "#columns:Romanization\tMeaning\tScreen";
  out += pictures ? "\tCharacters" : "";
  out += table != nullptr ? "\tSimplified\tTraditional" : "";
  out += components != nullptr ? "\tComponents\n" : "\n";
  for (size_t at = common::LESSON_SCREEN_SIZE;
       at + common::LESSON_SCREEN_SIZE <= lessonBytes.size(); at += common::LESSON_SCREEN_SIZE) {
    const common::LessonScreen screen = common::decodeLessonScreen(lessonBytes.data() + at);
    out += romanizationText(screen, 1, method) + "\t" + plainText(screen.meaning[0]) + "\t" +
           number(screen.screenNumber);
    if (pictures)
      out += "\t" + wordPicture(screen, characters);
    if (table != nullptr) {
      std::string shortForms, longForms;
      bool whole = true;
      for (int n : screen.characterNumber[0]) {
        if (n == 0)
          continue;
        const auto found = table->find(n);
        whole = whole && found != table->end();
        if (found != table->end()) {
          shortForms += found->second.first;
          longForms += found->second.second;
        }
      }
      out += whole ? "\t" + shortForms + "\t" + longForms : "\t\t";
    }
    if (components != nullptr) {
      std::vector<int> numbers;
      for (int n : screen.characterNumber[0])
        if (n != 0)
          numbers.push_back(n);
      out += "\t" + numbersPartsText(*components, numbers);
    }
    out += "\n";
  }
  return out;
}

}  // namespace cardtool
