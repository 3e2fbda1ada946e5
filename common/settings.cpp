#include "common/settings.h"

#include <string>
#include <vector>

#include "common/record_bytes.h"
#include "platform/program_end.h"
#include "platform/storage/record_file.h"

namespace common {

std::array<uint8_t, SETTINGS_RECORD_SIZE> encodeSettings(const SettingsRecord& settings) {
  std::array<uint8_t, SETTINGS_RECORD_SIZE> bytes{};
  putInt16(&bytes[0], settings.letterColour);
  putInt16(&bytes[2], settings.backgroundColour);
  bytes[4] = static_cast<uint8_t>(settings.lineWidth);
  bytes[5] = static_cast<uint8_t>(settings.characterForm);
  settings.characterFile.encode(&bytes[6]);
  settings.lessonFile.encode(&bytes[22]);
  bytes[38] = static_cast<uint8_t>(settings.givenKind);
  bytes[39] = static_cast<uint8_t>(settings.selectKind);
  bytes[40] = settings.soundOn;
  putInt16(&bytes[41], settings.strokeDelay);
  return bytes;
}

SettingsRecord decodeSettings(const uint8_t* bytes) {
  SettingsRecord settings;
  settings.letterColour = getInt16(&bytes[0]);
  settings.backgroundColour = getInt16(&bytes[2]);
  settings.lineWidth = static_cast<char>(bytes[4]);
  settings.characterForm = static_cast<char>(bytes[5]);
  settings.characterFile.decode(&bytes[6]);
  settings.lessonFile.decode(&bytes[22]);
  settings.givenKind = static_cast<char>(bytes[38]);
  settings.selectKind = static_cast<char>(bytes[39]);
  settings.soundOn = bytes[40];
  settings.strokeDelay = getInt16(&bytes[41]);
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

int saveSettings(const SettingsRecord& settings) {
  const auto bytes = encodeSettings(settings);
  const int result =
      platform::rewriteFile(SETTINGS_FILE_NAME, SETTINGS_RECORD_SIZE, {recordBytes(bytes)});
  if (result == platform::IO_WRITE_ERROR)
    platform::runtimeError(platform::IO_WRITE_ERROR);
  return result;
}

}  // namespace common
