// Draws every character of a character file with the suite's renderer, at the
// trainer's scales, onto PNG contact sheets, for looking at the starter
// characters: sample_sheets CHARACTER_FILE OUTPUT_PREFIX
#include <cstdio>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/renderer.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"
#include "tests/support/records.h"
#include "tools/data_file.h"

namespace {

void sheet(const std::vector<common::CharacterRecord>& records, size_t first, size_t count,
           double scale, int columns, int step, int thickness, const std::string& path) {
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  common::applyDisplaySettings(settings);
  platform::setLineThickness(thickness);
  const common::CharacterSource source{records.data(), static_cast<int>(records.size()), false, 0};
  for (size_t k = 0; k < count && first + k < records.size(); ++k) {
    const int x = 4 + step * static_cast<int>(k % columns);
    const int y = 4 + step * static_cast<int>(k / columns);
    common::drawCharacter(source, x, y, records[first + k].dictionaryNumber, scale);
  }
  std::string error;
  if (!platform::writeScreenPng(path, error))
    std::fprintf(stderr, "%s\n", error.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sample_sheets CHARACTER_FILE OUTPUT_PREFIX\n");
    return 2;
  }
  std::vector<uint8_t> bytes;
  if (cardtool::readWholeFile(argv[1], bytes) != platform::IO_OK) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 2;
  }
  std::vector<common::CharacterRecord> records = testsupport::charactersOf(bytes);
  if (!records.empty())
    records.erase(records.begin());  // the header
  platform::HeadlessMachine machine;
  common::openGraphicsScreen();
  const std::string prefix = argv[2];
  // 1.15: the given characters of the test; 15 to a screen.
  for (size_t first = 0, page = 1; first < records.size(); first += 15, ++page) {
    sheet(records, first, 15, 1.15, 5, 64, 1, prefix + "-115-" + std::to_string(page) + ".png");
    sheet(records, first, 15, 1.15, 5, 64, 3, prefix + "-115w-" + std::to_string(page) + ".png");
  }
  // 0.45: the four choices of the test, thin lines; all on one screen.
  sheet(records, 0, records.size(), 0.45, 12, 26, 1, prefix + "-045.png");
  return 0;
}
