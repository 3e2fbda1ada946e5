#include "trainer/study_components.h"

#include <algorithm>

#include "common/renderer.h"
#include "platform/graphics.h"
#include "platform/storage/text_log.h"
#include "trainer/tibren_state.h"

namespace trainer {

namespace {

// What the radicals' line says instead, each within its 28 letters.
constexpr const char* TABLE_MISSING = "COMPONENTS.TXT is missing";
constexpr const char* TABLE_DAMAGED = "COMPONENTS.TXT is damaged";
constexpr const char* TABLE_UNREADABLE = "COMPONENTS.TXT is unreadable";
constexpr const char* LINES_UNUSABLE = "COMPONENT-LINES.TXT unusable";  // damaged or unreadable

// A table's text; false when it is there but cannot be read. A table that
// is not there is an empty text and `found` false.
bool readTable(const TibrenState& state, const char* name, std::string& text, bool& found) {
  const platform::IoResult result = platform::readTextFile(besideCharacterFile(state, name), text);
  found = result == platform::IO_OK;
  return found || result == platform::IO_FILE_NOT_FOUND;
}

// The row of the form the settings draw: the short form's first, the long
// form's after it where it differs.
const common::ComponentRow* rowOf(const TibrenState& state, int number) {
  const auto found = state.components.table.find(number);
  if (found == state.components.table.end() || found->second.empty())
    return nullptr;
  return state.session.settings.characterForm == 'L' ? &found->second.back()
                                                     : &found->second.front();
}

}  // namespace

void loadStudyComponents(TibrenState& state) {
  StudyComponents& c = state.components;
  c.trouble.clear();
  c.table.clear();
  c.drawings.clear();
  c.drawingNumbers.clear();
  if (!c.shown)
    return;
  std::string text, error;
  bool found = false;
  if (!readTable(state, common::COMPONENTS_TABLE_NAME, text, found)) {
    c.trouble = TABLE_UNREADABLE;
    return;
  }
  if (!found) {
    c.trouble = TABLE_MISSING;
    return;
  }
  if (!common::parseComponentsTable(text, c.table, error)) {
    c.table.clear();
    c.trouble = TABLE_DAMAGED;
    return;
  }
  // Without the lines no part is drawn; the radicals' line is still there.
  common::ComponentDrawings drawings;
  if (!readTable(state, common::COMPONENT_LINES_NAME, text, found) ||
      (found && !common::parseComponentLines(text, drawings, error))) {
    c.trouble = LINES_UNUSABLE;
    return;
  }
  for (const auto& [part, lines] : drawings) {
    common::CharacterRecord record = common::newCharacter();
    record.dictionaryNumber = static_cast<int16_t>(c.drawings.size() + 1);
    record.lines = lines;
    c.drawingNumbers[part] = record.dictionaryNumber;
    c.drawings.push_back(record);
  }
}

std::string radicalsLine(const std::vector<std::string>& meanings) {
  if (meanings.empty())
    return "";
  const std::string head = meanings.size() == 1 ? "Radical: " : "Radicals: ";
  auto joined = [&](bool firstSense) {
    std::string line = head;
    for (size_t i = 0; i < meanings.size(); ++i) {
      const std::string m = firstSense ? meanings[i].substr(0, meanings[i].find('/')) : meanings[i];
      const std::string next = line + (i == 0 ? "" : ", ") + m;
      if (next.size() > RADICALS_LINE_LETTERS)
        return std::make_pair(line, false);
      line = next;
    }
    return std::make_pair(line, true);
  };
  const auto whole = joined(false);
  return whole.second ? whole.first : joined(true).first;
}

void drawStudyComponents(const TibrenState& state, const common::LessonScreen& screen, int x) {
  const StudyComponents& c = state.components;
  if (!c.shown)
    return;
  if (!c.trouble.empty()) {
    platform::outTextXY(60, RADICALS_LINE_Y, c.trouble);
    return;
  }
  // Drawn at once, without the pauses of the word's strokes.
  const common::CharacterSource source{c.drawings.data(), static_cast<int>(c.drawings.size()),
                                       false, 0};
  std::vector<std::string> meanings;
  const auto& word = screen.characterNumber[0];
  for (size_t slot = 0; slot < word.size(); ++slot) {
    const common::ComponentRow* row = word[slot] == 0 ? nullptr : rowOf(state, word[slot]);
    if (row == nullptr)
      continue;
    // Only the parts with lines: a cross (a character not loaded) would look
    // like a part of its own (乂).
    std::vector<std::string> parts;
    const std::string& radical = row->parts.radical;
    std::vector<std::string> named = row->parts.components;
    if (!radical.empty() && std::find(named.begin(), named.end(), radical) == named.end())
      named.push_back(radical);
    for (const std::string& part : named)
      if (c.drawingNumbers.count(part))
        parts.push_back(part);
    if (!radical.empty() && !row->parts.radicalMeaning.empty())
      meanings.push_back(row->parts.radicalMeaning);
    if (parts.empty())
      continue;
    const int n = static_cast<int>(parts.size());
    const int width = std::min(PARTS_WIDEST, PARTS_ROOM / n);
    const double scale = width / 50.0;
    const int left = x + 60 * static_cast<int>(slot) + (50 - n * width) / 2;
    std::string said;
    for (int k = 0; k < n; ++k) {
      const int px = left + k * width;
      common::drawCharacter(source, px, PARTS_TOP_Y,
                            c.drawingNumbers.at(parts[static_cast<size_t>(k)]), scale);
      if (parts[static_cast<size_t>(k)] == radical)
        platform::drawLine(px + 1, PARTS_TOP_Y + width + 2, px + width - 2,
                           PARTS_TOP_Y + width + 2);
      said += (said.empty() ? "" : " ") + parts[static_cast<size_t>(k)];
    }
    if (platform::drawingsDescribed())
      platform::describeDrawing(left, PARTS_TOP_Y,
                                said + (radical.empty() ? "" : ", radical " + radical));
  }
  const std::string line = radicalsLine(meanings);
  if (!line.empty())
    platform::outTextXY(60, RADICALS_LINE_Y, line);
}

}  // namespace trainer
