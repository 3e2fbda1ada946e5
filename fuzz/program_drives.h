// The programs' own procedures driven over the files of the scratch folder, as
// the character and lesson fuzzers need them: TIBREN's loading, study mode and
// test, MELDOR's display of a screen with its characters, FENDU's listing and
// entry form, and the renderer's variants called directly.
#pragma once

#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"

namespace fuzzsupport {

void writeSettings(const common::SettingsRecord& settings);
void writeLesson(const std::string& name, const std::vector<common::LessonScreen>& screens);

// Start-up, loading of the vocabulary named in ZUZO.SHU, study mode through
// every screen, then a test of a few questions with each pair of given and
// selected kinds that draws characters.
void trainerStudyAndTest();
// Start-up, then each screen as the current screen: its characters loaded from
// the character file of ZUZO.SHU and the screen drawn.
void editorShowScreens(const std::vector<common::LessonScreen>& screens);
// Start-up, the listing paged through the character file of ZUZO.SHU to its
// end and back, and the entry form of each record.
void characterEditorListAndForms(const std::vector<common::CharacterRecord>& records);
// Every drawing procedure of the renderer over these records, at the scales
// and with the pause rules that the programs use.
void rendererVariants(const std::vector<common::CharacterRecord>& records);

}  // namespace fuzzsupport
