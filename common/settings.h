// The settings record shared by the three programs, and the file ZUZO.SHU.
#pragma once

#include <array>
#include <cstdint>

#include "common/record_layout.h"
#include "common/short_string.h"
#include "platform/storage/io_result.h"

namespace common {

enum class ProgramId { tibren, meldor, fendu };

// The one of three things of a kind that belongs to `program` (its texts, its
// layout), for what each program has its own of.
template <typename T>
constexpr const T& forProgram(ProgramId program, const T& tibren, const T& meldor, const T& fendu) {
  switch (program) {
    case ProgramId::meldor:
      return meldor;
    case ProgramId::fendu:
      return fendu;
    case ProgramId::tibren:
      break;
  }
  return tibren;
}

constexpr int SETTINGS_RECORD_SIZE = settings_layout::SIZE;
constexpr const char* SETTINGS_FILE_NAME = "ZUZO.SHU";

struct SettingsRecord {
  int16_t letterColour = 0;      // 0 gold, 1 white: the CGA colour set
  int16_t backgroundColour = 1;  // CGA colour number
  char lineWidth = 'N';          // 'N' narrow, 'W' wide
  char characterForm = 'S';      // 'S', 'L'; FENDU also 'B'
  ShortString<settings_layout::FILE_NAME_LETTERS> characterFile;
  ShortString<settings_layout::FILE_NAME_LETTERS> lessonFile;
  char givenKind = 'C';
  char selectKind = 'E';
  uint8_t soundOn = 1;
  int16_t strokeDelay = 500;
  bool operator==(const SettingsRecord&) const = default;
};

// The thickness in pixels of the lines that lineWidth asks for: narrow 1, any
// other letter wide, 3.
constexpr int lineThickness(const SettingsRecord& settings) {
  return settings.lineWidth == 'N' ? 1 : 3;
}

std::array<uint8_t, SETTINGS_RECORD_SIZE> encodeSettings(const SettingsRecord& settings);
SettingsRecord decodeSettings(const uint8_t* bytes);

// The record written when ZUZO.SHU does not exist (FENDU's has wide lines).
SettingsRecord defaultSettings(ProgramId program);

// Rewrites ZUZO.SHU with `settings` as its only record (a complete new file
// renamed over the old one). Returns 0, or the DOS-style code when the file
// cannot be created (the caller shows its message). A failure after the
// creation ends the program with the run-time error report.
platform::IoResult saveSettings(const SettingsRecord& settings);

}  // namespace common
