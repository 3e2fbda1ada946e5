/*
 * Tells which kind of data file a name and size stand for, moves whole files in and out, and words
 * the errors. The name decides the kind first, and the record sizes are consulted only when it
 * says nothing. Reads branch on the standard input name and otherwise go to the platform layer,
 * whose result code is handed back untouched. A caller with a failed code passes it to the message
 * functions, which look at the file system again before they fall back on the wording of the code.
 */
#include "tools/data_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <system_error>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "platform/storage/record_file.h"
#include "platform/storage/text_log.h"

namespace cardtool {

namespace {

std::string upperCase(std::string text) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which
  // bytes above 127 can be where char is signed.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// The last component of a path, upper-cased: the files come from a
// case-insensitive world.
std::string baseName(const std::string& name) {
  const auto slash = name.find_last_of('/');
  return upperCase(slash == std::string::npos ? name : name.substr(slash + 1));
}

bool endsWith(const std::string& text, const std::string& tail) {
  // The length test must come first: the sizes are unsigned, so the subtraction would wrap round
  // for a text shorter than the tail.
  return text.size() >= tail.size() &&
         text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

int recordSize(FileKind kind) {
  switch (kind) {
    case FileKind::settings:
      return common::SETTINGS_RECORD_SIZE;
    case FileKind::characters:
      return common::CHARACTER_RECORD_SIZE;
    case FileKind::lesson:
      break;
  }
  return common::LESSON_SCREEN_SIZE;
}

const char* kindWord(FileKind kind) {
  switch (kind) {
    case FileKind::settings:
      return "settings";
    case FileKind::characters:
      return "characters";
    case FileKind::lesson:
      break;
  }
  return "lesson";
}

const char* kindTitle(FileKind kind) {
  switch (kind) {
    case FileKind::settings:
      return "settings file";
    case FileKind::characters:
      return "character file";
    case FileKind::lesson:
      break;
  }
  return "lesson file";
}

bool kindFromWord(const std::string& word, FileKind& kind) {
  // Compares with kindWord itself, so both directions share one spelling. The match is exact,
  // letter case included, and `kind` is left alone when nothing matches.
  for (FileKind candidate : {FileKind::settings, FileKind::characters, FileKind::lesson}) {
    if (word == kindWord(candidate)) {
      kind = candidate;
      return true;
    }
  }
  return false;
}

// A known name settles the kind without a look at `size`, so true does not promise a whole number
// of records. `why` is set only on failure, and `kind` may have been overwritten even then.
bool kindOfFile(const std::string& name, long size, FileKind& kind, std::string& why) {
  const std::string base = baseName(name);
  if (base == common::SETTINGS_FILE_NAME) {
    kind = FileKind::settings;
    return true;
  }
  if (endsWith(base, ".FRM")) {
    kind = FileKind::characters;
    return true;
  }
  for (const char* extension : {".PIN", ".WAD", ".YAL", ".CAT"}) {
    if (endsWith(base, extension)) {
      kind = FileKind::lesson;
      return true;
    }
  }
  // Any other name: the size decides when it fits one record size only.
  int fits = 0;
  for (FileKind candidate : {FileKind::settings, FileKind::characters, FileKind::lesson}) {
    // Zero is divisible by every record size, so an empty file would otherwise seem to fit all
    // three kinds. By the sizes in the message below, 470 bytes is two records of 235 and nothing
    // else, while 9202 is both 214 records of 43 and 43 of 214, and is refused.
    if (size > 0 && size % recordSize(candidate) == 0) {
      kind = candidate;
      ++fits;
    }
  }
  if (fits == 1)
    return true;
  why = fits == 0 ? "its name is not one of the suite's and its size (" + std::to_string(size) +
                        " bytes) is no whole number of 43-, 214- or 235-byte records"
                  : "its name is not one of the suite's and its size (" + std::to_string(size) +
                        " bytes) fits more than one kind of record";
  return false;
}

namespace {

std::string readStandardInput() {
  // Reading the stream buffer directly keeps blanks and line ends, which formatted input would
  // skip.
  return std::string(std::istreambuf_iterator<char>(std::cin.rdbuf()),
                     std::istreambuf_iterator<char>());
}

// "is a folder, not a file" or "is not a regular file" for a name that is
// there and is no file; empty otherwise.
std::string kindOfNonFile(const std::string& name) {
  std::error_code failed;
  const std::filesystem::file_status status =
      std::filesystem::status(platform::resolveFileName(name), failed);
  // A missing file or a failed query gives an empty text, so that the caller reports the result
  // code instead. Links are followed: one that leads to a regular file counts as regular.
  if (failed || !std::filesystem::exists(status) || std::filesystem::is_regular_file(status))
    return {};
  return std::filesystem::is_directory(status) ? "is a folder, not a file"
                                               : "is not a regular file";
}

std::string problem(const std::string& name, platform::IoResult code, const char* doing) {
  // The state of the file is looked up when the message is made; a folder or other non-file
  // replaces the code's explanation altogether.
  const std::string kind = kindOfNonFile(name);
  return name + ": " + (kind.empty() ? std::string(doing) + " (" + ioMessage(code) + ")" : kind);
}

}  // namespace

platform::IoResult readWholeFile(const std::string& name, std::vector<uint8_t>& bytes) {
  // Standard input gives IO_OK even when it is empty, so a caller that needs content must check
  // for it.
  if (name == STANDARD_INPUT) {
    const std::string text = readStandardInput();
    bytes.assign(text.begin(), text.end());
    return platform::IO_OK;
  }
  return platform::readFileBytes(name, bytes);
}

platform::IoResult readWholeText(const std::string& name, std::string& text) {
  if (name == STANDARD_INPUT) {
    text = readStandardInput();
    return platform::IO_OK;
  }
  return platform::readTextFile(name, text);
}

bool notAFile(const std::string& name) {
  return name != STANDARD_INPUT && !kindOfNonFile(name).empty();
}

std::string cannotRead(const std::string& name, platform::IoResult code) {
  return problem(name, code, "cannot read it");
}

std::string cannotWrite(const std::string& name, platform::IoResult code) {
  return problem(name, code, "cannot write it");
}

platform::IoResult writeWholeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  return platform::rewriteFileBytes(name, bytes);
}

std::string ioMessage(platform::IoResult code) {
  switch (code) {
    case platform::IO_OK:
      return "no error";
    case platform::IO_FILE_NOT_FOUND:
      return "file not found";
    case platform::IO_PATH_NOT_FOUND:
      return "path not found";
    case platform::IO_TOO_MANY_FILES:
      return "too many open files";
    case platform::IO_ACCESS_DENIED:
      return "access denied";
    case platform::IO_NOT_ENOUGH_MEMORY:
      return "too large to hold in memory";
    case platform::IO_SHARING_VIOLATION:
      return "replaced or changed by another program meanwhile (a sync tool?)";
    case platform::IO_READ_ERROR:
      return "read error";
    case platform::IO_WRITE_ERROR:
      return "write error";
    // Codes without a wording of their own still show their number.
    default:
      return "error " + std::to_string(platform::ioCode(code));
  }
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  // With the error argument a name that cannot be looked up yields false, not an exception. Two
  // different paths to one file, as through a link, count as the same.
  const bool same = std::filesystem::equivalent(platform::resolveFileName(a),
                                                platform::resolveFileName(b), error);
  return !error && same;
}

}  // namespace cardtool
