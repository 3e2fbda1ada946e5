// With --components, study mode takes each character of the word apart: its
// components drawn small under it (the radical underlined, and drawn after
// them when it is none of them), the radicals' meanings in a line under the
// word's meaning. From COMPONENTS.TXT and COMPONENT-LINES.TXT beside the
// character file (where HANZI.TXT is); nothing of it without the option.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/components_table.h"
#include "common/lesson_file.h"

namespace trainer {

struct TibrenState;

struct StudyComponents {
  bool shown = false;   // --components
  std::string trouble;  // said in place of the radicals when a table cannot be read
  common::ComponentsTable table;
  std::vector<common::CharacterRecord> drawings;  // numbered 1..n
  std::map<std::string, int> drawingNumbers;      // by component
};

// Where the parts go on the study screen: a band between the characters
// (y 40..89) and the tone marks (from y 120), a line under the meaning
// (y 150) above the frame (y 176).
constexpr int PARTS_TOP_Y = 94;
constexpr int PARTS_WIDEST = 20;      // a part's width at most (scale 0.4)
constexpr int PARTS_ROOM = 57;        // under a character 50 wide, 60 apart
constexpr int RADICALS_LINE_Y = 160;  // the radicals' meanings, from x 60 like the meaning
constexpr int RADICALS_LINE_LETTERS = 28;

// At each load of the vocabulary, with the option: the tables beside the
// character file; `trouble` says what is wrong with them.
void loadStudyComponents(TibrenState& state);

// The word of choice 1 of the screen, drawn from x: its characters' parts.
void drawStudyComponents(const TibrenState& state, const common::LessonScreen& screen, int x);

// The text of the radicals' line for these meanings: "Radical: metal",
// "Radicals: person, woman", as many whole meanings as the line holds (each
// cut to its first sense before "/" when all do not fit).
std::string radicalsLine(const std::vector<std::string>& meanings);

}  // namespace trainer
