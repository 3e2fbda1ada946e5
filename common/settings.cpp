/*
 * Converts the settings record to and from its fixed-size disk form, supplies the first record and
 * rewrites the file. Encoding and decoding share the offsets of settings_layout, so a field
 * changed in one must change in the other. loadSettings decodes what it read, or encodes the
 * defaults when no usable record exists.
 */
#include "common/settings.h"

#include <string>
#include <vector>

#include "common/record_bytes.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"

namespace common {

std::array<uint8_t, SETTINGS_RECORD_SIZE> encodeSettings(const SettingsRecord& settings) {
  using namespace settings_layout;
  // Zeroed first, so a byte that no field fills goes out as 0.
  std::array<uint8_t, SETTINGS_RECORD_SIZE> bytes{};
  putInt16(&bytes[LETTER_COLOUR], settings.letterColour);
  putInt16(&bytes[BACKGROUND_COLOUR], settings.backgroundColour);
  bytes[LINE_WIDTH] = static_cast<uint8_t>(settings.lineWidth);
  bytes[CHARACTER_FORM] = static_cast<uint8_t>(settings.characterForm);
  settings.characterFile.encode(&bytes[CHARACTER_FILE]);
  settings.lessonFile.encode(&bytes[LESSON_FILE]);
  bytes[GIVEN_KIND] = static_cast<uint8_t>(settings.givenKind);
  bytes[SELECT_KIND] = static_cast<uint8_t>(settings.selectKind);
  bytes[SOUND_ON] = settings.soundOn;
  putInt16(&bytes[STROKE_DELAY], settings.strokeDelay);
  return bytes;
}

// `bytes` must hold a whole record, as no length is checked. Values out of range stay as read:
// background colour 17 remains 17 here, and applyDisplaySettings masks it to 1 for the screen
// only.
SettingsRecord decodeSettings(const uint8_t* bytes) {
  using namespace settings_layout;
  SettingsRecord settings;
  settings.letterColour = getInt16(&bytes[LETTER_COLOUR]);
  settings.backgroundColour = getInt16(&bytes[BACKGROUND_COLOUR]);
  settings.lineWidth = static_cast<char>(bytes[LINE_WIDTH]);
  settings.characterForm = static_cast<char>(bytes[CHARACTER_FORM]);
  settings.characterFile.decode(&bytes[CHARACTER_FILE]);
  settings.lessonFile.decode(&bytes[LESSON_FILE]);
  settings.givenKind = static_cast<char>(bytes[GIVEN_KIND]);
  settings.selectKind = static_cast<char>(bytes[SELECT_KIND]);
  settings.soundOn = bytes[SOUND_ON];
  settings.strokeDelay = getInt16(&bytes[STROKE_DELAY]);
  return settings;
}

SettingsRecord defaultSettings(ProgramId program) {
  SettingsRecord settings;
  settings.letterColour = 0;
  settings.backgroundColour = 1;
  settings.lineWidth = program == ProgramId::fendu ? 'W' : 'N';
  settings.characterForm = 'S';
  settings.characterFile.assign("SHORT.FRM      ");
  // Blanks pad the name to 15 characters; lessonMethod strips them before it compares the
  // extension.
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
  // Only this code ends the program; any other result goes back to the caller.
  if (result == platform::IO_WRITE_ERROR)
    platform::runtimeError(platform::IO_WRITE_ERROR);
  return result;
}

}  // namespace common
