// Scripted monkeys: each program, headless, fed a seeded random stream of the
// keys a user can press (menu letters, digits, Enter, Backspace, Escape, Tab,
// the cursor and function keys, any printable character), from the starter
// data and from folders of damaged files. A run ends at Q or when its keys are
// used up; the next run goes on with the rest of the stream in the same folder.
// No run may crash (signal, sanitizer report), hang (a bound on real time per
// run, and on the virtual time from a key to the next wait for a key), or end
// other than by Q, its keys, a start-up failure or the run-time error report;
// afterwards every data file that was sound stays sound for `cardtool check`,
// and every file a program made passes it. MONKEY_KEYS sets the keys per case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "platform/backends/headless/headless.h"
#include "tests/reliability/process_support.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

#ifndef CARDTOOL_PATH
#error "CARDTOOL_PATH must name the data tool"
#endif

namespace {

namespace fs = std::filesystem;
using platform::TraceKind;
using reliability::Bytes;

// A key a program may wait for longest: a quiz screen at the slow speed draws
// sixteen characters of up to forty strokes at a second each, about 14 minutes
// of virtual time. Anything past an hour is a hang.
constexpr long LONGEST_KEY_MS = 3600L * 1000;
constexpr double RUN_LIMIT_SECONDS = 300;
constexpr size_t KEYS_PER_RUN = 4000;

// The keys a user can press, weighted towards those that move through menus:
// also any byte at all, any scan code after the 0 of a special key, and the
// names a user may give a name entry (Enter alone, blanks, dots), each with the
// letter that may follow it.
class KeyStream {
 public:
  explicit KeyStream(uint32_t seed) : random_(seed) {}
  std::string next() {
    static const std::string MENU = "ABCDEFGILMNPRSTVYabcdefgilmnprstvy";
    static const std::string SPECIAL = "HPKMGOIQRS;<=>?@ABCD\x85\x86";  // scan codes
    static const std::vector<std::string> NAMES = {"\r",     "\rP",     "N\rP",    "        \rW",
                                                   "   \rY", "....\rC", ". . \rP", "........\rP",
                                                   ".\r",    " .\rp",   "N   \rC", "N..\rY"};
    const int kind = pick(100);
    if (kind < 36)
      return std::string(1, MENU[pick(static_cast<int>(MENU.size()))]);
    if (kind < 54)
      return std::string(1, static_cast<char>('0' + pick(10)));
    if (kind < 66) {
      static const char CONTROL[] = {13, 8, 27, 9};
      return std::string(1, CONTROL[pick(4)]);
    }
    if (kind < 72)
      return std::string(1, '\0') + SPECIAL[pick(static_cast<int>(SPECIAL.size()))];
    if (kind < 74)
      return std::string(1, '\0') + static_cast<char>(pick(256));
    if (kind < 75)
      return pick(2) == 0 ? "Q" : "q";
    if (kind < 80)
      return NAMES[pick(static_cast<int>(NAMES.size()))];
    if (kind < 86)
      return std::string(1, static_cast<char>(pick(256)));
    return std::string(1, static_cast<char>(32 + pick(95)));
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
  std::mt19937 random_;
};

struct Setup {
  std::string name;
  std::function<void()> make;
};

Bytes characterFileOf(const std::vector<common::CharacterRecord>& records) {
  return testsupport::characterFileBytes(records, false);
}

void starterData() {
  for (const char* name : {"SHORT.FRM", "LONG.FRM", "FOREIA01.PIN", "FOREIA02.PIN", "FOREIA03.YAL"})
    reliability::putFile(name, reliability::starterFile(name));
}

// Damaged in the values: records no program writes, but whole.
void damagedValues() {
  starterData();
  common::SettingsRecord settings = common::defaultSettings(common::ProgramId::tibren);
  settings.letterColour = 7;
  settings.backgroundColour = 99;
  settings.lineWidth = 'X';
  settings.characterForm = 'Z';
  settings.givenKind = 'Q';
  settings.selectKind = 0;
  settings.soundOn = 9;
  settings.strokeDelay = -32768;
  settings.characterFile.assign("SHORT.FRM");
  settings.characterFile.length = 200;  // clamped on reading
  settings.lessonFile.length = 255;
  reliability::putSettings(settings);

  std::vector<common::CharacterRecord> characters{common::headerCharacterRecord()};
  for (int n : {40, 41, 41, 9999, 3, -5, 32767, 42, 43}) {
    SCOPED_TRACE(n);
    common::CharacterRecord record = common::newCharacter();
    record.dictionaryNumber = static_cast<int16_t>(n);
    record.pinyin.length = 255;
    record.toneNumber = 200;
    record.tonePlace = 250;
    record.statusFlag = n == 41 ? 'D' : '~';
    for (int j = 0; j < common::STROKE_LINE_COUNT; ++j)
      record.lines[j] = {static_cast<uint8_t>(j * 37), static_cast<uint8_t>(255 - j),
                         static_cast<uint8_t>(j * 11), 255, static_cast<uint8_t>(j * 53)};
    characters.push_back(record);
  }
  reliability::putFile("SHORT.FRM", characterFileOf(characters));

  Bytes lesson = reliability::starterFile("FOREIA01.PIN");
  for (size_t at = common::LESSON_SCREEN_SIZE; at + common::LESSON_SCREEN_SIZE <= lesson.size();
       at += common::LESSON_SCREEN_SIZE) {
    lesson[at + 2] = 255;    // meaning 1 longer than its capacity
    lesson[at + 106] = 200;  // sound 1 likewise
    lesson[at + 170] = 99;   // a tone number no program writes
    lesson[at + 186] = 255;  // a tone place past the sound
    lesson[at + 202] = 0xFF;
    lesson[at + 203] = 0xFF;  // character number -1
  }
  reliability::putFile("FOREIA01.PIN", lesson);
}

// Damaged in the form: torn, empty, short and oversized files.
void damagedForm() {
  starterData();
  const Bytes settings = reliability::starterFile("FOREIA01.PIN");
  reliability::putFile(common::SETTINGS_FILE_NAME, Bytes(20, 0x41));  // shorter than a record
  Bytes torn = reliability::starterFile("SHORT.FRM");
  torn.resize(torn.size() - 100);
  reliability::putFile("SHORT.FRM", torn);
  reliability::putFile("LONG.FRM", Bytes{});
  // More screens than TIBREN's table holds.
  Bytes big;
  while (big.size() < 80 * static_cast<size_t>(common::LESSON_SCREEN_SIZE))
    big.insert(big.end(), settings.begin() + common::LESSON_SCREEN_SIZE, settings.end());
  big.insert(big.begin(), settings.begin(), settings.begin() + common::LESSON_SCREEN_SIZE);
  big.resize(big.size() + 17);
  reliability::putFile("FOREIA01.PIN", big);
  reliability::putFile("FOREIA02.PIN", Bytes(100, 0));
}

struct MonkeyCase {
  std::string program;
  Setup setup;
};

void PrintTo(const MonkeyCase& c, std::ostream* out) {
  *out << c.program << "_" << c.setup.name;
}

std::vector<MonkeyCase> monkeyCases() {
  const std::vector<Setup> setups = {
      {"starter", starterData}, {"damaged_values", damagedValues}, {"damaged_form", damagedForm}};
  std::vector<MonkeyCase> cases;
  for (const char* program : {"tibren", "meldor", "fendu"})
    for (const Setup& setup : setups) cases.push_back({program, setup});
  return cases;
}

long keysPerCase() {
  const char* value = std::getenv("MONKEY_KEYS");
  return value != nullptr ? std::max(1L, std::atol(value)) : 400;
}

bool isDataFile(const std::string& name) {
  std::string upper = name;
  std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
  for (const char* ending : {".SHU", ".FRM", ".PIN", ".WAD", ".YAL", ".CAT"})
    if (upper.size() > 4 && upper.compare(upper.size() - 4, 4, ending) == 0)
      return true;
  return false;
}

bool passesCheck(const fs::path& file, const fs::path& log) {
  fs::remove(log);
  const reliability::Ending ending = reliability::waitFor(
      reliability::startProgram(CARDTOOL_PATH, {"check", file.string()}, ".", log.string()), 60);
  if (ending.timedOut || ending.signalled)
    return false;
  if (ending.exitCode == 0)
    return true;
  // A lesson file with its header alone is what MELDOR writes when a screen
  // numbered 0 is saved into a new file (it creates the file, then writes
  // nothing): the data tool notes that TIBREN cannot use it, but nothing in it
  // is damaged.
  const Bytes bytes = testsupport::readFileBytes(log);
  const std::string text(bytes.begin(), bytes.end());
  return ending.exitCode == 1 &&
         text.find("no screens after the header record") != std::string::npos &&
         std::count(text.begin(), text.end(), '\n') == 1;
}

std::string textOf(const fs::path& file) {
  const Bytes bytes = testsupport::readFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// What a run's trace shows: the keys taken, the longest virtual time from a key
// to the next wait for a key, the console lines and the exit code.
struct TraceFacts {
  long keys = 0;
  long longestKeyMs = 0;
  std::vector<std::string> console;
  int exitCode = -1;
};

long numberAfter(const std::string& line, const std::string& field) {
  const size_t at = line.find("\"" + field + "\":");
  return at == std::string::npos ? -1 : std::atol(line.c_str() + at + field.size() + 3);
}

std::string stringAfter(const std::string& line, const std::string& field) {
  const size_t at = line.find("\"" + field + "\":\"");
  if (at == std::string::npos)
    return "";
  const size_t from = at + field.size() + 4;
  return line.substr(from, line.find('"', from) - from);
}

TraceFacts readTrace(const fs::path& trace) {
  TraceFacts facts;
  std::ifstream in(trace);
  std::string line;
  long keyAt = -1;
  while (std::getline(in, line)) {
    const std::optional<TraceKind> ev = platform::traceKindNamed(stringAfter(line, "ev"));
    const long t = numberAfter(line, "t");
    if (ev == TraceKind::key) {
      ++facts.keys;
      keyAt = t;
    } else if (ev == TraceKind::waitKey || ev == TraceKind::exit) {
      if (keyAt >= 0)
        facts.longestKeyMs = std::max(facts.longestKeyMs, t - keyAt);
      keyAt = -1;
      if (ev == TraceKind::exit)
        facts.exitCode = static_cast<int>(numberAfter(line, "code"));
    } else if (ev == TraceKind::console) {
      facts.console.push_back(stringAfter(line, "s"));
    }
  }
  return facts;
}

bool sanitizerSpoke(const fs::path& log) {
  const Bytes bytes = testsupport::readFileBytes(log);
  const std::string text(bytes.begin(), bytes.end());
  return text.find("Sanitizer") != std::string::npos ||
         text.find("runtime error:") != std::string::npos;
}

class Monkey : public testing::TestWithParam<MonkeyCase> {};

TEST_P(Monkey, NoCrashNoHangAndEverySoundFileStaysSound) {
  const MonkeyCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);
  fs::current_path(data);
  c.setup.make();
  fs::current_path(dir.path());
  const fs::path scratch = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : dir.path();
  const fs::path trace = scratch / ("monkey-" + std::to_string(::getpid()) + ".json");
  const fs::path keysFile = dir.path() / "keys.txt";
  const fs::path log = dir.path() / "log.txt";
  const fs::path checkLog = dir.path() / "check.txt";
  const std::string binary = std::string(RELIABILITY_BIN_DIR) + "/" + c.program;

  // The files that are sound at the start must stay so.
  std::set<std::string> sound, startNames;
  for (const auto& entry : fs::directory_iterator(data)) {
    startNames.insert(entry.path().filename().string());
    if (passesCheck(entry.path(), checkLog))
      sound.insert(entry.path().filename().string());
  }

  std::hash<std::string> hash;
  KeyStream stream(static_cast<uint32_t>(hash(c.program + c.setup.name)));
  std::vector<std::string> pending;
  long taken = 0, runs = 0, longest = 0, checks = 0;
  std::map<int, long> endings;
  for (uint32_t seed = 1; taken < keysPerCase(); ++seed) {
    while (pending.size() < KEYS_PER_RUN) pending.push_back(stream.next());
    std::string keys;
    for (const std::string& key : pending) keys += key;
    const std::string notation = reliability::keyNotation(keys);
    testsupport::writeFileBytes(keysFile, Bytes(notation.begin(), notation.end()));
    fs::remove(log);
    const reliability::Ending ending = reliability::waitFor(
        reliability::startProgram(binary,
                                  {"--headless", "--keys-file", keysFile.string(), "--seed",
                                   std::to_string(seed), "--trace", trace.string()},
                                  data.string(), log.string()),
        RUN_LIMIT_SECONDS);
    ++runs;
    const TraceFacts facts = readTrace(trace);
    fs::remove(trace);
    const std::string where =
        "run " + std::to_string(runs) + " after " + std::to_string(taken) + " keys";
    ASSERT_FALSE(ending.timedOut) << where << ": no end within " << RUN_LIMIT_SECONDS << " s";
    ASSERT_FALSE(ending.signalled) << where << ": signal " << ending.signal;
    ASSERT_FALSE(sanitizerSpoke(log)) << where << ": a sanitizer reported";
    EXPECT_LE(facts.longestKeyMs, LONGEST_KEY_MS) << where;
    longest = std::max(longest, facts.longestKeyMs);
    ++endings[ending.exitCode];
    const int code = ending.exitCode;
    const bool runtimeReport =
        std::find(facts.console.begin(), facts.console.end(),
                  "Runtime error " + std::to_string(code)) != facts.console.end();
    EXPECT_TRUE(code == 0 || code == 99 || code == 1 || runtimeReport)
        << where << ": exit code " << code;

    // Sound files and files a program made must pass; a damaged file that a
    // program wrote anew and that passes now must go on passing.
    for (const auto& entry : fs::directory_iterator(data)) {
      const std::string name = entry.path().filename().string();
      if (!entry.is_regular_file() || !isDataFile(name))
        continue;
      const bool mustPass = sound.count(name) > 0 || startNames.count(name) == 0;
      const bool passes = passesCheck(entry.path(), checkLog);
      checks += mustPass ? 1 : 0;
      if (mustPass) {
        EXPECT_TRUE(passes) << where << ": " << name << " fails the check:\n" << textOf(checkLog);
      }
      if (passes)
        sound.insert(name);
    }

    // The keys this run took are gone; a run that took none drops one, so the
    // stream always moves on.
    const long used = std::max(1L, std::min<long>(facts.keys, static_cast<long>(pending.size())));
    pending.erase(pending.begin(), pending.begin() + used);
    taken += used;
  }
  std::string ends;
  for (const auto& [code, count] : endings)
    ends += " exit" + std::to_string(code) + "=" + std::to_string(count);
  std::cout << "MONKEY " << c.program << " " << c.setup.name << " keys=" << taken
            << " runs=" << runs << " longest_key_ms=" << longest << " file_checks=" << checks
            << ends << "\n";
}

INSTANTIATE_TEST_SUITE_P(Programs, Monkey, testing::ValuesIn(monkeyCases()),
                         [](const testing::TestParamInfo<MonkeyCase>& info) {
                           return info.param.program + "_" + info.param.setup.name;
                         });

}  // namespace
