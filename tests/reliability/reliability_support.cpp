/*
 * Gives the reliability tests a way to compare folders, to prepare input files and to run a
 * program inside the test process. A folder is read into a map from name to bytes, and three such
 * maps, from before a run, after a clean run and now, show which files are in neither proper
 * state. Runs go through a headless machine fed with keys and a seed, and their trace is kept for
 * later questions.
 */
#include "tests/reliability/reliability_support.h"

#include <algorithm>
#include <filesystem>
#include <set>

#include "common/character_file.h"
#include "tests/support/other_lock.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "tests/support/trace.h"

using platform::TraceKind;

#ifndef SAMPLE_DATA_DIR
#error "SAMPLE_DATA_DIR must name the folder of the packed starter data"
#endif

namespace reliability {

namespace fs = std::filesystem;

FolderState folderState(const std::string& folder) {
  FolderState state;
  for (const auto& entry : fs::directory_iterator(folder)) {
    // The lock file is the folder's, left by the first lock: no data file.
    if (testsupport::isLockFile(entry.path()))
      continue;
    // A folder inside is entered with a slash after its name and no bytes, so its coming or going
    // shows in a comparison, but its contents don't.
    if (entry.is_regular_file())
      state[entry.path().filename().string()] = testsupport::readFileBytes(entry.path());
    else
      state[entry.path().filename().string() + "/"] = {};
  }
  return state;
}

Bytes starterFile(const std::string& name) {
  const fs::path path = fs::path(SAMPLE_DATA_DIR) / name;
  // Checked here so that the failure names the whole path.
  if (!fs::exists(path))
    throw std::runtime_error("starter data file missing: " + path.string());
  return testsupport::readFileBytes(path);
}

Bytes starterWithoutTwenty(const std::string& name) {
  const Bytes all = starterFile(name);
  Bytes kept;
  // Steps by whole records; bytes after the last whole one are not copied.
  for (size_t at = 0; at + common::CHARACTER_RECORD_SIZE <= all.size();
       at += common::CHARACTER_RECORD_SIZE) {
    if (common::decodeCharacter(all.data() + at).dictionaryNumber != 20)
      kept.insert(kept.end(), all.begin() + at, all.begin() + at + common::CHARACTER_RECORD_SIZE);
  }
  return kept;
}

void putFile(const std::string& name, const Bytes& bytes) {
  testsupport::writeFileBytes(name, bytes);
}

void putSettings(const common::SettingsRecord& settings) {
  testsupport::writeSettingsFile(settings);
}

// A missing file is nullopt and so differs from an empty one. A file that was absent before and
// has 10 bytes after is torn at 0 or 5 bytes, but not when it is absent or has all 10.
std::vector<std::string> tornFiles(const FolderState& before, const FolderState& after,
                                   const FolderState& now) {
  std::set<std::string> names;
  // Names from all three states are needed: one found just in now is a stray file, one missing
  // from now may be a lost one.
  for (const auto* state : {&before, &after, &now})
    for (const auto& [name, bytes] : *state) names.insert(name);
  auto valueIn = [](const FolderState& state, const std::string& name) -> std::optional<Bytes> {
    const auto found = state.find(name);
    if (found == state.end())
      return std::nullopt;
    return found->second;
  };
  std::vector<std::string> torn;
  for (const std::string& name : names) {
    const auto value = valueIn(now, name);
    if (value != valueIn(before, name) && value != valueIn(after, name))
      torn.push_back(name);
  }
  return torn;
}

bool RunResult::shows(const std::string& text) const {
  return testsupport::Trace{events}.findText(text) >= 0;
}

bool RunResult::reportsRuntimeError() const {
  // The whole line must match: exit code 5 needs exactly "Runtime error 5".
  const std::string line = "Runtime error " + std::to_string(exitCode);
  return std::any_of(events.begin(), events.end(), [&](const platform::TraceEvent& e) {
    return e.ev == TraceKind::console && e.s == line;
  });
}

RunResult runProgram(int (*entry)(), const std::string& keys, uint32_t seed) {
  platform::HeadlessOptions options;
  options.keys = keys;
  options.seed = seed;
  platform::HeadlessMachine machine(options);
  RunResult result;
  result.exitCode = machine.run(entry);
  result.events = machine.events();
  return result;
}

std::string keyNotation(const std::string& keys) {
  static const char HEX[] = "0123456789ABCDEF";
  std::string notation;
  for (const char key : keys) {
    // char may be signed, and a byte such as 0xE4 would then be negative and give a bad index into
    // HEX. As unsigned it splits into 14 and 4 and comes out as \xE4.
    const auto byte = static_cast<uint8_t>(key);
    // The backslash is escaped too, or a typed one would read as the start of an escape.
    if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
      notation += key;
    } else {
      notation += "\\x";
      notation += HEX[byte >> 4];
      notation += HEX[byte & 15];
    }
  }
  return notation;
}

void makeImportSources(const fs::path& folder, const std::vector<int>& ranks) {
  fs::create_directories(folder / "strokes");
  auto text = [](const fs::path& file, const std::string& content) {
    testsupport::writeFileBytes(file, Bytes(content.begin(), content.end()));
  };
  text(folder / "dict.u8",
       "# CC-CEDICT\n"
       "你 你 [ni3] /you/\n"
       "好 好 [hao3] /good/well/\n"
       "你好 你好 [ni3 hao3] /hello/hi/\n"
       "們 们 [men5] /plural marker/\n"
       "你們 你们 [ni3 men5] /you (plural)/\n"
       "門 门 [men2] /door/\n"
       "子 子 [zi3] /child/\n"
       "好人 好人 [hao3 ren2] /good person/\n"
       "人 人 [ren2] /person, people/\n");
  const char* ranked[] = {"人\t100\t1\tren2\tperson", "你\t90\t2\tni3\tyou",
                          "好\t80\t3\thao3\tgood", "们\t70\t4\tmen5\tplural",
                          "门\t60\t5\tmen2\tdoor"};
  std::string frequencies;
  // The ranks pair with the rows in order: {7, 9} writes two lines, 7 for 人 and 9 for 你. Ranks
  // past the fifth are ignored.
  for (size_t k = 0; k < ranks.size() && k < 5; ++k)
    frequencies += std::to_string(ranks[k]) + "\t" + ranked[k] + "\n";
  text(folder / "freq.txt", frequencies);
  // Each character gets its own height, from 200 for 人 to 900 for 子, so no two stroke files are
  // alike.
  int height = 100;
  for (const char* c : {"人", "你", "好", "们", "們", "门", "門", "子"}) {
    height += 100;
    text(folder / "strokes" / (std::string(c) + ".json"),
         "{\"strokes\": [\"M 0 0 Z\"], \"medians\": [[[100, " + std::to_string(height) +
             "], [900, " + std::to_string(height) + "]], [[500, 800], [500, 0], [400, 100]]]}");
  }
  text(folder / "words.txt", "你好\n你们\n好人\n人\n好\n子\n");
}

}  // namespace reliability
