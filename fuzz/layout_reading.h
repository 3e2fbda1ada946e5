// A second reading of the record bytes, independent of the codecs: each field
// is taken from the bytes by the layout tables of the file formats (offset,
// width, type), written here once more, and compared with what the decoder
// made of the same bytes. A round trip through decoder and encoder cannot see a
// field read from the wrong place or with the wrong width; this can.
#pragma once

#include <cstdint>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"

namespace fuzzsupport {

// Each stops the run (as a crash) at the first field that differs.
void checkAgainstLayout(const uint8_t* bytes, const common::CharacterRecord& decoded);
void checkAgainstLayout(const uint8_t* bytes, const common::LessonScreen& decoded);
void checkAgainstLayout(const uint8_t* bytes, const common::SettingsRecord& decoded);

}  // namespace fuzzsupport
