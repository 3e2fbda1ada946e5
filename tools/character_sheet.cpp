/*
 * Draws characters from a character file's bytes onto pages of a headless screen and passes each
 * page on as PNG bytes. drawSheets decodes the records, fills a grid with the wanted numbers once
 * for each layout, and captures the screen before clearing it for the next page. parseNumberList
 * makes a list of numbers from text in the form drawSheets takes.
 */
#include "tools/character_sheet.h"

#include <cstdio>

#include "common/character_file.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"

namespace cardtool {

namespace {

// The steps are the pixels from one character's corner to the next. Columns times rows is what a
// page holds: 15, 18 and 96 for the layouts below.
struct PageLayout {
  const char* tag;
  double scale;
  int columns, rows;
  int stepX, stepY;
};

// Each scale with the room the trainer gives a character at it.
constexpr PageLayout LAYOUTS[] = {
    {"115", 1.15, 5, 3, 64, 64},
    {"100", 1.0, 6, 3, 53, 64},
    {"045", 0.45, 12, 8, 26, 25},
};

std::string pageName(const std::string& prefix, const char* tag, int page) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", page);
  return prefix + "-" + tag + "-" + number + ".png";
}

}  // namespace

// Order and repeats are kept: "7,1-3,2" gives 7, 1, 2, 3, 2. On failure the numbers of the parts
// before the bad one remain in the list.
bool parseNumberList(const std::string& text, std::vector<int>& numbers, std::string& error) {
  numbers.clear();
  size_t start = 0;
  // With <= an empty text or a trailing comma still yields one last empty part, which is then
  // rejected.
  while (start <= text.size()) {
    size_t end = text.find(',', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string part = text.substr(start, end - start);
    start = end + 1;
    int first = 0, last = 0;
    char extra = 0;
    // The %c catches text after a range: "5-7x" reads three items and is refused.
    const int read = std::sscanf(part.c_str(), "%d-%d%c", &first, &last, &extra);
    if (read == 1)
      last = first;
    if ((read != 1 && read != 2) || first < 1 || last < first || last > 9999) {
      error = "\"" + part + "\" is no number 1..9999 or range FIRST-LAST";
      return false;
    }
    for (int n = first; n <= last; ++n) numbers.push_back(n);
  }
  return true;
}

bool drawSheets(const std::vector<uint8_t>& characterFile, const std::vector<int>& numbers,
                const std::string& prefix, const PageWriter& write, std::vector<std::string>& pages,
                std::string& error) {
  pages.clear();
  std::vector<common::CharacterRecord> records;
  // Starts one record in to skip the header; an incomplete record at the end is ignored.
  for (size_t at = common::CHARACTER_RECORD_SIZE;
       at + common::CHARACTER_RECORD_SIZE <= characterFile.size();
       at += common::CHARACTER_RECORD_SIZE)
    records.push_back(common::decodeCharacter(characterFile.data() + at));
  std::vector<int> wanted = numbers;
  if (wanted.empty()) {
    for (const common::CharacterRecord& record : records) wanted.push_back(record.dictionaryNumber);
  }
  if (wanted.empty()) {
    error = "no characters to draw";
    return false;
  }
  platform::HeadlessOptions options;
  options.keepEvents = false;
  platform::HeadlessMachine machine(options);
  common::openGraphicsScreen();
  common::applyDisplaySettings(common::defaultSettings(common::ProgramId::tibren));
  // The test draws characters thin, whatever the line width.
  platform::setLineThickness(1);
  // The source points into records, which must stay unchanged while drawing.
  const common::CharacterSource source{records.data(), static_cast<int>(records.size()), false, 0};
  for (const PageLayout& layout : LAYOUTS) {
    const size_t perPage = static_cast<size_t>(layout.columns * layout.rows);
    // Page numbers restart at 1 for each layout: 20 characters take two pages of 15 but one of 96.
    for (size_t first = 0, page = 1; first < wanted.size(); first += perPage, ++page) {
      platform::clearDevice();
      for (size_t k = 0; k < perPage && first + k < wanted.size(); ++k) {
        // In the layout with 5 columns, k = 7 is column 2 of row 1, so x = 132 and y = 68.
        const int x = 4 + layout.stepX * static_cast<int>(k % layout.columns);
        const int y = 4 + layout.stepY * static_cast<int>(k / layout.columns);
        common::drawCharacter(source, x, y, wanted[first + k], layout.scale);
      }
      const std::string name = pageName(prefix, layout.tag, static_cast<int>(page));
      std::vector<uint8_t> png;
      // Stops at the first failure. Pages handed over before it are not taken back, and their
      // names stay in the list.
      if (!platform::screenPngBytes(png, error) || !write(name, png, error))
        return false;
      pages.push_back(name);
    }
  }
  return true;
}

}  // namespace cardtool
