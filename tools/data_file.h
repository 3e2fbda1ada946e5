// The suite's three kinds of data file as the data tool sees them: the kind of
// a file from its name and size, and whole-file reading and writing through the
// record layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/storage/io_result.h"

namespace cardtool {

enum class FileKind { settings, characters, lesson };

int recordSize(FileKind kind);
// "settings", "characters", "lesson": the words of the text form's type line.
const char* kindWord(FileKind kind);
// "settings file", "character file", "lesson file": for messages.
const char* kindTitle(FileKind kind);
bool kindFromWord(const std::string& word, FileKind& kind);

// The kind of a data file: ZUZO.SHU is the settings, .FRM a character file,
// .PIN .WAD .YAL .CAT a lesson file (letter case ignored); any other name is
// told by its size when exactly one record size divides it. False with the
// reason when the kind cannot be told.
bool kindOfFile(const std::string& name, long size, FileKind& kind, std::string& why);

// The name that stands for standard input where a file is read.
constexpr const char* STANDARD_INPUT = "-";

// The whole content of a file ("-": standard input, read to its end). Returns
// the record layer's result code (0, or 2 when the file does not exist, ...).
[[nodiscard]] platform::IoResult readWholeFile(const std::string& name,
                                               std::vector<uint8_t>& bytes);
// Replaces (or creates) the file with these bytes by writing a complete new
// file and renaming it over the old one. Returns the record layer's code.
[[nodiscard]] platform::IoResult writeWholeFile(const std::string& name,
                                                const std::vector<uint8_t>& bytes);

// The same for a text (a review log, a word list): only a regular file, or "-".
[[nodiscard]] platform::IoResult readWholeText(const std::string& name, std::string& text);

// A short explanation of a result code of the record layer.
std::string ioMessage(platform::IoResult code);

// What went wrong with the file `name`, for a message: "NAME: is a folder, not
// a file", "NAME: is not a regular file", else "NAME: cannot read it (why)"
// (or "cannot write it").
std::string cannotRead(const std::string& name, platform::IoResult code);
// True when `name` is there and is not a regular file (a folder, a pipe, ...).
bool notAFile(const std::string& name);
std::string cannotWrite(const std::string& name, platform::IoResult code);

// True when both names denote the same existing file.
bool sameFile(const std::string& a, const std::string& b);

}  // namespace cardtool
