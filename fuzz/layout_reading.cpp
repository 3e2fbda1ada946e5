/*
 * Checks a decoded record against its raw bytes and aborts at the first difference. Each
 * checkAgainstLayout builds two parallel lists, a table of fields and the decoded values as text,
 * and compares them entry by entry. The raw side goes through fromBytes and the decoded side
 * through the text overloads, so both must format a value in exactly the same way. Entries pair up
 * by index alone: a field added to one list needs its value at the same place in the other.
 */
#include "fuzz/layout_reading.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace fuzzsupport {

namespace {

// The field's value as text, so that numbers, characters and strings compare
// alike: numbers in decimal, a string as its length, a colon and every
// character of its capacity.
enum class Type { int16, uint8, character, string };

struct Field {
  const char* name;
  int offset;
  Type type;
  int capacity;  // strings only
};

// A string takes one byte more than its capacity, for the length in front: capacity 8 fills 9
// bytes, so pinyin at 2 ends just before toneNumber at 11.
int sizeOf(const Field& field) {
  switch (field.type) {
    case Type::int16:
      return 2;
    case Type::uint8:
    case Type::character:
      return 1;
    case Type::string:
      return 1 + field.capacity;
  }
  return 0;
}

std::string fromBytes(const uint8_t* bytes, const Field& field) {
  const uint8_t* at = bytes + field.offset;
  switch (field.type) {
    case Type::int16:
      // The low byte comes first, and the cast through uint16_t restores the sign: bytes FE FF
      // give 254 + 256 * 255 = 65534, which reads as -2.
      return std::to_string(static_cast<int16_t>(static_cast<uint16_t>(at[0] + 256 * at[1])));
    case Type::uint8:
      return std::to_string(at[0]);
    case Type::character:
      return std::string(1, static_cast<char>(at[0]));
    case Type::string: {
      // A length above the capacity reads as the capacity.
      const int length = at[0] < field.capacity ? at[0] : field.capacity;
      // The characters after the length are included too, so a decoder that drops or changes the
      // padding is caught even when the visible text agrees.
      return std::to_string(length) + ":" +
             std::string(reinterpret_cast<const char*>(at + 1),
                         static_cast<size_t>(field.capacity));
    }
  }
  return "";
}

template <int N>
std::string text(const common::ShortString<N>& s) {
  // The length is printed as the decoder left it. For a length byte above N to compare equal, the
  // decoder must have cut it to N as fromBytes does.
  return std::to_string(s.length) + ":" + std::string(s.chars.data(), N);
}
std::string text(int value) {
  // uint8_t and int16_t values arrive here by integer promotion and print as numbers; only a plain
  // char picks the overload below. A field's C++ type therefore has to suit its Type in the table.
  return std::to_string(value);
}
std::string text(char value) {
  return std::string(1, value);
}

// The table covers the record exactly: every byte in one field, none left.
void checkTable(const std::vector<Field>& table, int recordSize) {
  // Counts how many fields claim each byte: 0 is a gap, 2 or more an overlap. A field that runs
  // past the record makes at() throw, which also stops the run.
  std::vector<int> covered(static_cast<size_t>(recordSize), 0);
  for (const Field& field : table)
    for (int k = 0; k < sizeOf(field); ++k) ++covered.at(static_cast<size_t>(field.offset + k));
  for (int k = 0; k < recordSize; ++k) {
    if (covered[static_cast<size_t>(k)] != 1) {
      std::fprintf(stderr, "layout table: byte %d covered %d times\n", k,
                   covered[static_cast<size_t>(k)]);
      std::abort();
    }
  }
}

void compare(const uint8_t* bytes, const Field& field, const std::string& decoded) {
  const std::string expected = fromBytes(bytes, field);
  if (expected != decoded) {
    std::fprintf(stderr, "field %s at offset %d: the bytes say [%s], the decoder [%s]\n",
                 field.name, field.offset, expected.c_str(), decoded.c_str());
    std::abort();
  }
}

}  // namespace

void checkAgainstLayout(const uint8_t* bytes, const common::CharacterRecord& r) {
  std::vector<Field> table{{"dictionaryNumber", 0, Type::int16, 0},
                           {"pinyin", 2, Type::string, 8},
                           {"toneNumber", 11, Type::uint8, 0},
                           {"tonePlace", 12, Type::uint8, 0},
                           {"statusFlag", 213, Type::character, 0}};
  std::vector<std::string> values{text(r.dictionaryNumber), text(r.pinyin), text(r.toneNumber),
                                  text(r.tonePlace), text(r.statusFlag)};
  static const char* const PARTS[] = {"strokePart", "x1", "y1", "x2", "y2"};
  for (int j = 1; j <= 40; ++j) {
    const common::StrokeLine& line = r.lines[static_cast<size_t>(j - 1)];
    const int parts[] = {line.strokePart, line.x1, line.y1, line.x2, line.y2};
    for (int b = 0; b < 5; ++b) {
      table.push_back({PARTS[b], 13 + 5 * (j - 1) + b, Type::uint8, 0});
      values.push_back(text(parts[b]));
    }
  }
  // The static initialiser runs on the first call only. That is enough, since the offsets and
  // types are the same for every record; only the values change.
  static const bool tableChecked = (checkTable(table, 214), true);
  (void)tableChecked;
  for (size_t k = 0; k < table.size(); ++k) compare(bytes, table[k], values[k]);
}

void checkAgainstLayout(const uint8_t* bytes, const common::LessonScreen& s) {
  std::vector<Field> table{{"screenNumber", 0, Type::int16, 0}};
  std::vector<std::string> values{text(s.screenNumber)};
  for (int c = 1; c <= 4; ++c) {
    const size_t i = static_cast<size_t>(c - 1);
    table.push_back({"meaning", 2 + 26 * (c - 1), Type::string, 25});
    values.push_back(text(s.meaning[i]));
    table.push_back({"sound", 106 + 16 * (c - 1), Type::string, 15});
    values.push_back(text(s.sound[i]));
    for (int slot = 1; slot <= 4; ++slot) {
      const size_t j = static_cast<size_t>(slot - 1);
      table.push_back({"toneNumber", 170 + 4 * (c - 1) + (slot - 1), Type::uint8, 0});
      values.push_back(text(s.toneNumber[i][j]));
      table.push_back({"tonePlace", 186 + 4 * (c - 1) + (slot - 1), Type::uint8, 0});
      values.push_back(text(s.tonePlace[i][j]));
      // Choices are 8 bytes apart and slots 2, so choice 3, slot 2 is at 202 + 16 + 2 = 220. The
      // numbers end at 233, and the flag at 234 completes the 235 bytes.
      table.push_back({"characterNumber", 202 + 8 * (c - 1) + 2 * (slot - 1), Type::int16, 0});
      values.push_back(text(s.characterNumber[i][j]));
    }
  }
  table.push_back({"statusFlag", 234, Type::character, 0});
  values.push_back(text(s.statusFlag));
  static const bool tableChecked = (checkTable(table, 235), true);
  (void)tableChecked;
  for (size_t k = 0; k < table.size(); ++k) compare(bytes, table[k], values[k]);
}

void checkAgainstLayout(const uint8_t* bytes, const common::SettingsRecord& r) {
  const std::vector<Field> table{
      {"letterColour", 0, Type::int16, 0},    {"backgroundColour", 2, Type::int16, 0},
      {"lineWidth", 4, Type::character, 0},   {"characterForm", 5, Type::character, 0},
      {"characterFile", 6, Type::string, 15}, {"lessonFile", 22, Type::string, 15},
      {"givenKind", 38, Type::character, 0},  {"selectKind", 39, Type::character, 0},
      {"soundOn", 40, Type::uint8, 0},        {"strokeDelay", 41, Type::int16, 0}};
  // Same order as the table above. soundOn is compared as the whole byte, so a decoder that turned
  // 7 into 1 would fail here.
  const std::vector<std::string> values{
      text(r.letterColour),  text(r.backgroundColour), text(r.lineWidth), text(r.characterForm),
      text(r.characterFile), text(r.lessonFile),       text(r.givenKind), text(r.selectKind),
      text(r.soundOn),       text(r.strokeDelay)};
  static const bool tableChecked = (checkTable(table, 43), true);
  (void)tableChecked;
  for (size_t k = 0; k < table.size(); ++k) compare(bytes, table[k], values[k]);
}

}  // namespace fuzzsupport
