// A lesson as a tab-separated UTF-8 text that flash-card programs import.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/lesson_file.h"
#include "tools/character_table.h"
#include "tools/components.h"

namespace cardtool {

// The romanization method of a lesson file from its extension: P (PIN), W
// (WAD), Y (YAL), C (CAT); 0 for any other name.
char romanizationMethod(const std::string& lessonFileName);

// The sound of a choice as readable text, in lower case. PinYin and Yale put
// the tone marks over the letters that the tone places name (tone 6 and 7 are
// the two dots of u: PIN "NU" with tone 6 over the U gives "nǚ"); the other
// methods write each syllable's tone number after it ("ni3 hao3").
std::string romanizationText(const common::LessonScreen& screen, int choice, char method);

// The whole file: a header naming the columns, then one row per screen in
// file order (the header record left out). With the bytes of a character file
// each row also gets the drawing of the word's characters as SVG; with a
// character table, the word in short and in long forms (Simplified,
// Traditional; empty where the table lacks one of its numbers); with a
// components table, the parts of the word's characters (Components, as
// wordPartsText writes them).
std::string exportLesson(const std::vector<uint8_t>& lessonBytes, char method,
                         const std::vector<uint8_t>* characterBytes,
                         const CharacterTable* table = nullptr,
                         const ComponentsTable* components = nullptr);

}  // namespace cardtool
