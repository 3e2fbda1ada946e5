// Large data files for the benchmarks, built through the record codecs: a
// character file of thousands of records, a 69-screen lesson that needs 189
// characters, and the settings file that points the programs at them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"

namespace bench {

constexpr int LESSON_SCREENS = 69;
constexpr int LESSON_CHARACTERS = 189;
constexpr const char* LESSON_FILE = "BENCHA01.PIN";
constexpr const char* CHARACTER_FILE = "SHORT.FRM";

// A character of ten strokes of one line each, so that drawing it with the
// slow timing takes ten stroke pauses.
common::CharacterRecord benchCharacter(int number);

// The header record, then the characters 1..highest in ascending order, all
// but `gap` (0: none). With no gap the file holds highest + 1 records.
std::vector<uint8_t> characterFileBytes(int highest, int gap = 0);

// The 189 distinct numbers the lesson uses, spread evenly over 1..highest, the
// highest last, so that loading reads the character file to its end.
std::vector<int16_t> lessonNumbers(int highest);

// 69 screens whose 1,104 character slots are all used. The scan meets the 189th
// distinct number only in the very last slot: before it every slot repeats one
// of the first 188, which is the one order in which 189 characters still load.
std::vector<uint8_t> lessonFileBytes(int highest);

// The settings the benchmarks run with: the bench lesson, SHORT.FRM, sound on,
// what the quiz gives and what is selected, and the stroke delay.
common::SettingsRecord benchSettings(char givenKind, char selectKind, int16_t strokeDelay);
std::vector<uint8_t> settingsFileBytes(const common::SettingsRecord& settings);

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> readBytes(const std::string& path);

}  // namespace bench
