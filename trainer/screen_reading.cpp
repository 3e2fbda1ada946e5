/*
 * Puts into words what the trainer draws: characters by a lookup of their numbers in a table kept
 * in the state, sounds as pinyin with marks. loadCharacterNames has to run before
 * describeCharacters, which otherwise finds no names and gives question marks. When drawings are
 * not described, the table is left empty and the describing functions return at once.
 */
#include "trainer/screen_reading.h"

#include <sstream>
#include <string>

#include "common/spoken_sound.h"
#include "platform/graphics.h"
#include "platform/storage/text_log.h"

namespace trainer {

void loadCharacterNames(TibrenState& state) {
  // Cleared before the early returns, so that names of an earlier load do not outlive a failed
  // read.
  state.characterNames.clear();
  if (!platform::drawingsDescribed())
    return;
  std::string text;
  if (platform::readTextFile(besideCharacterFile(state, "HANZI.TXT"), text) != platform::IO_OK)
    return;
  // "number<TAB>short form<TAB>long form", comment lines with #.
  const bool longForm = state.session.settings.characterForm == 'L';
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#')
      continue;
    const size_t first = line.find('\t');
    const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos)
      continue;
    // In "12<TAB>A<TAB>B" the tabs are at 2 and 4: the short form is substr(3, 1), "A", the long
    // form all from 5 on.
    std::string name =
        longForm ? line.substr(second + 1) : line.substr(first + 1, second - first - 1);
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ')) name.pop_back();
    // atoi gives 0 for text that is no number, and the check below drops it.
    const int number = std::atoi(line.substr(0, first).c_str());
    if (number > 0 && !name.empty())
      state.characterNames[number] = name;
  }
}

void describeCharacters(const TibrenState& state, int x, int y, const common::LessonScreen& screen,
                        int choice) {
  if (!platform::drawingsDescribed())
    return;
  std::string words;
  // `choice` counts from 1; a 0 among the numbers is an empty place.
  for (int16_t number : screen.characterNumber[static_cast<size_t>(choice - 1)]) {
    if (number == 0)
      continue;
    const auto found = state.characterNames.find(number);
    words += found != state.characterNames.end() ? found->second : "?";
  }
  if (!words.empty())
    platform::describeDrawing(x, y, words);
}

void describeToneMarks(const TibrenState& state, int x, int y, const common::LessonScreen& screen,
                       int choice) {
  if (!platform::drawingsDescribed())
    return;
  const char method = common::lessonMethod(state.session.settings.lessonFile.str());
  const common::SpokenSound sound = common::spokenSound(screen, choice, method);
  const std::string marked = common::markedPinyin(sound, screen, choice);
  if (!marked.empty())
    platform::describeDrawing(x, y, marked);
}

}  // namespace trainer
