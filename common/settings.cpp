/*
 * Converts the settings record to and from its fixed-size bytes, supplies each program's defaults
 * and rewrites the settings file. Encoding and decoding walk the same field table beside the same
 * tuple of members, so a change to either affects both directions. Saving replaces the whole file
 * with one encoded record.
 */
#include "common/settings.h"

#include <string>
#include <vector>

#include "common/record_bytes.h"
#include "common/record_fields.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"

namespace common {

namespace {

// The members in the order of SETTINGS_FIELDS.
template <typename Record>
auto members(Record& s) {
  // The tuple holds references, so decoding writes straight into the record.
  return std::tie(s.letterColour, s.backgroundColour, s.lineWidth, s.characterForm, s.characterFile,
                  s.lessonFile, s.givenKind, s.selectKind, s.soundOn, s.strokeDelay);
}
// Checks only the count: two members of one type swapped in the tuple would still compile and
// trade places in the file.
static_assert(std::tuple_size_v<decltype(members(std::declval<SettingsRecord&>()))> ==
              std::size(SETTINGS_FIELDS));

}  // namespace

std::array<uint8_t, SETTINGS_RECORD_SIZE> encodeSettings(const SettingsRecord& settings) {
  std::array<uint8_t, SETTINGS_RECORD_SIZE> bytes{};
  forEachField(SETTINGS_FIELDS, members(settings), [&](const FieldSpec& field, const auto& member) {
    putMember(bytes.data(), field, member);
  });
  return bytes;
}

SettingsRecord decodeSettings(const uint8_t* bytes) {
  SettingsRecord settings;
  forEachField(SETTINGS_FIELDS, members(settings),
               [&](const FieldSpec& field, auto& member) { getMember(bytes, field, member); });
  return settings;
}

SettingsRecord defaultSettings(ProgramId program) {
  SettingsRecord settings;
  settings.letterColour = 0;
  settings.backgroundColour = 1;
  settings.lineWidth = program == ProgramId::fendu ? 'W' : 'N';
  settings.characterForm = 'S';
  settings.characterFile.assign("SHORT.FRM      ");
  settings.lessonFile.assign("FOREIA01.PIN   ");
  settings.givenKind = 'C';
  settings.selectKind = 'E';
  settings.soundOn = 1;
  settings.strokeDelay = 500;
  return settings;
}

platform::IoResult saveSettings(const SettingsRecord& settings) {
  const auto bytes = encodeSettings(settings);
  const platform::IoResult result =
      platform::rewriteFile(SETTINGS_FILE_NAME, SETTINGS_RECORD_SIZE, {recordBytes(bytes)});
  // Only a write error ends the program here; any other code goes back to the caller.
  if (result == platform::IO_WRITE_ERROR)
    platform::runtimeError(platform::IO_WRITE_ERROR);
  return result;
}

}  // namespace common
