// What the reliability tests share: the state of a folder as bytes, the starter
// data, and whole runs of the programs in process with their trace.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "common/settings.h"
#include "platform/backends/headless/headless.h"

namespace reliability {

using Bytes = std::vector<uint8_t>;
// Every regular file of a folder by name.
using FolderState = std::map<std::string, Bytes>;

FolderState folderState(const std::string& folder = ".");
// The starter data file of this name (packed by the build), as bytes.
Bytes starterFile(const std::string& name);
// A starter character file without the character numbered 20, so that saving
// 20 appends it out of order and the sort has to rewrite the file.
Bytes starterWithoutTwenty(const std::string& name);
void putFile(const std::string& name, const Bytes& bytes);
void putSettings(const common::SettingsRecord& settings);

// Files whose bytes are neither those before nor those after a clean run, or
// that neither had: empty when every file is exactly its old or its new self.
std::vector<std::string> tornFiles(const FolderState& before, const FolderState& after,
                                   const FolderState& now);

struct RunResult {
  int exitCode = -1;
  std::vector<platform::TraceEvent> events;
  bool shows(const std::string& text) const;
  // The console line of the run-time error report, with the exit code as its number.
  bool reportsRuntimeError() const;
};

RunResult runProgram(int (*entry)(), const std::string& keys, uint32_t seed = 1);

// Key bytes in the key notation of --keys and --keys-file: printable characters
// as they are, everything else (and the backslash) as \xHH.
std::string keyNotation(const std::string& keys);

// The small open data of the import's tests in `folder`: dictionary, stroke
// files, a word list of six words (words.txt), and a frequency list that ranks
// five characters at these numbers (where a test's character file has room).
void makeImportSources(const std::filesystem::path& folder, const std::vector<int>& ranks);

}  // namespace reliability
