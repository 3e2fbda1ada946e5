// Data files made and read back by the tests through the record codecs: a
// file set up as another program would have left it, and what a program left.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

using Bytes = std::vector<uint8_t>;

namespace detail {

// The records one after another, after `header` when there is one.
template <typename Record, typename Encode>
Bytes fileOf(const std::vector<Record>& records, const Record* header, Encode encode) {
  Bytes bytes;
  auto add = [&](const Record& record) {
    const auto encoded = encode(record);
    bytes.insert(bytes.end(), encoded.begin(), encoded.end());
  };
  if (header)
    add(*header);
  for (const Record& record : records) add(record);
  return bytes;
}

// Every whole record of the bytes; a partial one at the end is none.
template <typename Record, typename Decode>
std::vector<Record> recordsOf(const Bytes& bytes, size_t size, Decode decode) {
  std::vector<Record> records;
  for (size_t at = 0; at + size <= bytes.size(); at += size) records.push_back(decode(&bytes[at]));
  return records;
}

}  // namespace detail

// A character file: the header record (when asked), then these records as given.
inline Bytes characterFileBytes(const std::vector<common::CharacterRecord>& records,
                                bool withHeader = true) {
  const common::CharacterRecord header = common::headerCharacterRecord();
  return detail::fileOf(records, withHeader ? &header : nullptr, common::encodeCharacter);
}

inline Bytes lessonFileBytes(const std::vector<common::LessonScreen>& screens,
                             bool withHeader = true) {
  const common::LessonScreen header = common::headerLessonScreen();
  return detail::fileOf(screens, withHeader ? &header : nullptr, common::encodeLessonScreen);
}

inline Bytes settingsFileBytes(const common::SettingsRecord& settings) {
  const auto bytes = common::encodeSettings(settings);
  return Bytes(bytes.begin(), bytes.end());
}

// Every record of a character file or of a lesson file, the header included.
inline std::vector<common::CharacterRecord> charactersOf(const Bytes& bytes) {
  return detail::recordsOf<common::CharacterRecord>(bytes, common::CHARACTER_RECORD_SIZE,
                                                    common::decodeCharacter);
}

inline std::vector<common::LessonScreen> lessonScreensOf(const Bytes& bytes) {
  return detail::recordsOf<common::LessonScreen>(bytes, common::LESSON_SCREEN_SIZE,
                                                 common::decodeLessonScreen);
}

inline void writeCharacterFile(const std::filesystem::path& name,
                               const std::vector<common::CharacterRecord>& records,
                               bool withHeader = true) {
  writeFileBytes(name, characterFileBytes(records, withHeader));
}

inline void writeLessonFile(const std::filesystem::path& name,
                            const std::vector<common::LessonScreen>& screens,
                            bool withHeader = true) {
  writeFileBytes(name, lessonFileBytes(screens, withHeader));
}

inline void writeSettingsFile(const common::SettingsRecord& settings) {
  writeFileBytes(common::SETTINGS_FILE_NAME, settingsFileBytes(settings));
}

inline std::vector<common::CharacterRecord> readCharacterFile(const std::filesystem::path& name) {
  return charactersOf(readFileBytes(name));
}

inline std::vector<common::LessonScreen> readLessonFile(const std::filesystem::path& name) {
  return lessonScreensOf(readFileBytes(name));
}

inline common::SettingsRecord readSettingsFile() {
  return common::decodeSettings(readFileBytes(common::SETTINGS_FILE_NAME).data());
}

}  // namespace testsupport
