// Two of the real programs started together on one folder, again and again:
// two FENDU saving into one large SHORT.FRM, two MELDOR appending to one lesson
// file, MELDOR and FENDU each rewriting ZUZO.SHU and then saving, TIBREN
// loading while FENDU saves; the data tool's import adding characters while
// FENDU saves, and its words making the lesson file MELDOR appends to; and two
// FENDU saving into one file, one of them through a link from another folder. Afterwards every
// record that a program reported saved is in its file exactly once, nothing else was added, every
// file passes the data tool's check, ZUZO.SHU is one of the two records written whole, and no
// program ended otherwise than at its last Q. CONCURRENCY_PAIRS sets the pairs of each kind (a few
// by default, for every test run).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "tests/reliability/process_support.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/other_lock.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

#ifndef CARDTOOL_PATH
#error "CARDTOOL_PATH must name the data tool"
#endif

namespace {

namespace fs = std::filesystem;
using reliability::Bytes;

constexpr int CHARACTERS = 8000;  // 1.7 MB: a sorted rewrite takes a while
constexpr int SCREENS = 60;       // room for the appends below the trainer's 69

// Free numbers that a save can add: 1050, 1150, ... 7950 are not in the file.
bool freeCharacterNumber(int number) {
  return number > 1000 && number % 100 == 50;
}

Bytes characterFile() {
  std::vector<common::CharacterRecord> records;
  for (int number = 1, added = 0; added < CHARACTERS; ++number) {
    if (freeCharacterNumber(number))
      continue;
    common::CharacterRecord record = common::newCharacter();
    record.dictionaryNumber = static_cast<int16_t>(number);
    record.pinyin.assign("MA      ");
    record.lines[0] = {0, static_cast<uint8_t>(1 + number % 48), 5, 40, 45};
    records.push_back(record);
    ++added;
  }
  return testsupport::characterFileBytes(records);
}

// Screens 1..SCREENS; a save adds a number above them.
Bytes lessonFile() {
  std::vector<common::LessonScreen> screens;
  for (int i = 1; i <= SCREENS; ++i) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(i);
    std::string meaning = "WORD " + std::to_string(i);
    meaning.resize(25, ' ');
    screen.meaning[0].assign(meaning);
    screens.push_back(screen);
  }
  return testsupport::lessonFileBytes(screens);
}

const Bytes& cachedCharacters() {
  static const Bytes bytes = characterFile();
  return bytes;
}
const Bytes& cachedLesson() {
  static const Bytes bytes = lessonFile();
  return bytes;
}

// One program of a pair: what it is given, and what it saves (0: nothing).
// The data tool is given its arguments instead of keys, and adds `numbers`.
struct Side {
  std::string program;
  std::string keys;
  std::string file;  // the data file it saves into
  int number = 0;    // the character or screen number it saves
  std::vector<std::string> toolArguments;
  std::vector<int> numbers;
  std::string folder;  // where it runs, within the pair's folder (empty: there)
};

// The data tool's sources for the pairs with an import or a word list, made
// once in `work`; and the numbers of what that import or those lessons add,
// measured by running each alone (see addedNumbers).
struct ToolData {
  fs::path sources;
  std::vector<int> imported;       // character numbers the import adds to SHORT.FRM
  std::vector<int> lessonScreens;  // screen numbers of the lesson words makes
};
ToolData& toolData() {
  static ToolData data;
  return data;
}

std::vector<std::string> sourceArguments() {
  const fs::path& s = toolData().sources;
  return {"--strokes",   (s / "strokes").string(), "--dictionary", (s / "dict.u8").string(),
          "--frequency", (s / "freq.txt").string()};
}

Side importSide() {
  std::vector<std::string> arguments = {"import", "--short", "SHORT.FRM", "--long", "LONG.FRM"};
  for (const std::string& a : sourceArguments()) arguments.push_back(a);
  return {"cardtool", "", "SHORT.FRM", 0, arguments, toolData().imported, ""};
}

// words makes FOREIA01.PIN, the lesson MELDOR appends to, with its characters
// in files of its own, so that the lesson file is what the two share.
Side wordsSide() {
  std::vector<std::string> arguments = {"words",   (toolData().sources / "words.txt").string(),
                                        "--name",  "FOREIA",
                                        "--short", "W.FRM",
                                        "--long",  "WL.FRM"};
  for (const std::string& a : sourceArguments()) arguments.push_back(a);
  return {"cardtool", "", "FOREIA01.PIN", 0, arguments, toolData().lessonScreens, ""};
}

std::vector<int> numbersIn(const Bytes& bytes, int recordSize) {
  std::vector<int> numbers;
  for (size_t at = static_cast<size_t>(recordSize); at + recordSize <= bytes.size();
       at += recordSize)
    numbers.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
  return numbers;
}

struct PairKind {
  std::string name;
  // The two sides, from two distinct free numbers drawn for this pair.
  std::function<std::vector<Side>(int, int)> sides;
  bool characterNumbers;  // the numbers drawn are character numbers (else screens)
};

void PrintTo(const PairKind& kind, std::ostream* out) {
  *out << kind.name;
}

Side fenduSave(int number, bool changeSettings) {
  return {
      "fendu",
      std::string(" ") + (changeSettings ? "CL2Q" : "") + "AN" + std::to_string(number) + "\rYQSQ",
      "SHORT.FRM",
      number,
      {},
      {},
      ""};
}

Side meldorSave(int number, bool changeSettings) {
  return {
      "meldor",
      std::string("t") + (changeSettings ? "CL1Q" : "") + "AS" + std::to_string(number) + "\rxQSQ",
      "FOREIA01.PIN",
      number,
      {},
      {},
      ""};
}

std::vector<PairKind> pairKinds() {
  return {
      {"fendu_fendu",
       [](int a, int b) {
         return std::vector{fenduSave(a, false), fenduSave(b, false)};
       },
       true},
      {"meldor_meldor",
       [](int a, int b) {
         return std::vector{meldorSave(a, false), meldorSave(b, false)};
       },
       false},
      // Both rewrite ZUZO.SHU at once, then each saves into its own file.
      {"meldor_fendu",
       [](int a, int b) {
         return std::vector{meldorSave(SCREENS + 1 + a % 30, true), fenduSave(b, true)};
       },
       true},
      {"tibren_fendu",
       [](int a, int) {
         return std::vector{Side{"tibren", "xq", "", 0, {}, {}, ""}, fenduSave(a, false)};
       },
       true},
      // The data tool's import adds its characters to SHORT.FRM (numbers from
      // 7050 on) while FENDU saves a number below them.
      {"fendu_import",
       [](int a, int) {
         return std::vector{fenduSave(a < 7000 ? a : a - 6000, false), importSide()};
       },
       true},
      // MELDOR appends a screen to the lesson file that the data tool's words
      // makes at the same moment (the file is not there at the start).
      {"meldor_words",
       [](int a, int) {
         return std::vector{meldorSave(a, false), wordsSide()};
       },
       false},
      // One FENDU saves through a link in a folder of its own (B/SHORT.FRM
      // pointing at ../SHORT.FRM) while the other saves in the file's folder.
      {"fendu_link",
       [](int a, int b) {
         Side linked = fenduSave(a, false);
         linked.folder = "B";
         return std::vector{linked, fenduSave(b, false)};
       },
       true},
  };
}

// CONCURRENCY_PROGRAMS names another folder of the three binaries (an older
// build, to see what the harness finds there).
std::string binary(const std::string& program) {
  const char* folder = std::getenv("CONCURRENCY_PROGRAMS");
  return std::string(folder != nullptr ? folder : RELIABILITY_BIN_DIR) + "/" + program;
}

int pairs() {
  const char* value = std::getenv("CONCURRENCY_PAIRS");
  return value != nullptr ? std::max(1, std::atoi(value)) : 4;
}

std::string textOf(const fs::path& file) {
  if (!fs::exists(file))
    return "";
  const Bytes bytes = testsupport::readFileBytes(file);
  return std::string(bytes.begin(), bytes.end());
}

// What a program's trace says of its save: reported failed, or not.
bool reportsFailure(const std::string& trace) {
  for (const char* text : {"DISK PROBLEMS", "Disk Problems", "Disk problems", "could not write",
                           "Could not write", "Did not write", "Not sorted"}) {
    if (trace.find(text) != std::string::npos)
      return true;
  }
  return false;
}

bool passesCheck(const fs::path& file, const fs::path& log, std::string& findings) {
  fs::remove(log);
  const reliability::Ending ending = reliability::waitFor(
      reliability::startProgram(CARDTOOL_PATH, {"check", file.string()}, ".", log.string()), 60);
  findings = textOf(log);
  return !ending.timedOut && !ending.signalled && ending.exitCode == 0;
}

// How many records of the file carry this number.
int recordsNumbered(const Bytes& bytes, int recordSize, int number) {
  int found = 0;
  for (size_t at = 0; at + recordSize <= bytes.size(); at += recordSize) {
    if (static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)) == number)
      ++found;
  }
  return found;
}

struct Tally {
  int pairs = 0;
  int saves = 0;
  int refused = 0;  // saves reported failed (another program held the lock too long)
  int lost = 0;
  int doubled = 0;
  int runtimeErrors = 0;
  int otherEnds = 0;
  int checkFailures = 0;
  int settingsTorn = 0;
  int copiesLeft = 0;
};

// The ZUZO.SHU that each side leaves when it runs alone: with the pair's, one
// of them must be the file afterwards.
std::vector<Bytes> settingsAlone(const PairKind& kind, const fs::path& work) {
  std::vector<Bytes> results;
  const std::vector<Side> sides = kind.sides(1050, 1150);
  for (const Side& side : sides) {
    if (side.program == "cardtool")
      continue;  // the tool's commands here write no settings
    const fs::path folder = work / ("alone-" + side.program);
    fs::create_directories(folder);
    fs::current_path(folder);
    reliability::putSettings(common::defaultSettings(common::ProgramId::fendu));
    const std::string notation = reliability::keyNotation(side.keys);
    testsupport::writeFileBytes("keys.txt", Bytes(notation.begin(), notation.end()));
    fs::current_path(work);
    reliability::waitFor(
        reliability::startProgram(binary(side.program), {"--headless", "--keys-file", "keys.txt"},
                                  folder.string(), (work / "alone.log").string()),
        60);
    results.push_back(testsupport::readFileBytes(folder / "ZUZO.SHU"));
  }
  return results;
}

// What the import and the word list add when each runs alone on the pairs'
// files: the numbers every pair then looks for.
void measureToolData(const fs::path& work) {
  ToolData& data = toolData();
  data.sources = work / "tool-sources";
  reliability::makeImportSources(data.sources, {7050, 7150, 7250, 7350, 7450});
  const fs::path alone = work / "alone-tool";
  fs::create_directories(alone);
  testsupport::writeFileBytes(alone / "SHORT.FRM", cachedCharacters());
  for (const Side& side : {importSide(), wordsSide()})
    reliability::waitFor(reliability::startProgram(CARDTOOL_PATH, side.toolArguments,
                                                   alone.string(), (work / "alone.log").string()),
                         60);
  const std::vector<int> before = numbersIn(cachedCharacters(), common::CHARACTER_RECORD_SIZE);
  for (int n :
       numbersIn(testsupport::readFileBytes(alone / "SHORT.FRM"), common::CHARACTER_RECORD_SIZE))
    if (std::find(before.begin(), before.end(), n) == before.end())
      data.imported.push_back(n);
  data.lessonScreens =
      numbersIn(testsupport::readFileBytes(alone / "FOREIA01.PIN"), common::LESSON_SCREEN_SIZE);
  fs::remove_all(alone);
}

class Concurrency : public testing::TestWithParam<PairKind> {};

TEST_P(Concurrency, NothingSavedIsLostOrDoubledAndNoProgramFails) {
  const PairKind& kind = GetParam();
  testsupport::TempDir dir;
  const fs::path work = dir.path();
  measureToolData(work);
  ASSERT_FALSE(toolData().imported.empty()) << "the import alone added nothing";
  ASSERT_FALSE(toolData().lessonScreens.empty()) << "words alone made no lesson";
  const std::vector<Bytes> settingsResults = settingsAlone(kind, work);
  std::mt19937 random(20261220);
  std::vector<int> freeNumbers;
  if (kind.characterNumbers) {
    for (int n = 1001; n < 8000; ++n)
      if (freeCharacterNumber(n))
        freeNumbers.push_back(n);
  } else {
    for (int n = SCREENS + 1; n <= 99; ++n) freeNumbers.push_back(n);
  }
  const Bytes characters = cachedCharacters();
  const Bytes lesson = kind.name == "tibren_fendu"   ? reliability::starterFile("FOREIA01.PIN")
                       : kind.name == "meldor_words" ? Bytes{}
                                                     : cachedLesson();
  Tally tally;
  const double started = reliability::secondsNow();
  for (int pair = 0; pair < pairs(); ++pair) {
    std::shuffle(freeNumbers.begin(), freeNumbers.end(), random);
    const std::vector<Side> sides = kind.sides(freeNumbers[0], freeNumbers[1]);
    const fs::path folder = work / "data";
    fs::remove_all(folder);
    fs::create_directories(folder);
    testsupport::writeFileBytes(folder / "SHORT.FRM", characters);
    if (!lesson.empty())
      testsupport::writeFileBytes(folder / "FOREIA01.PIN", lesson);
    fs::current_path(folder);
    reliability::putSettings(common::defaultSettings(common::ProgramId::fendu));
    for (const Side& side : sides) {
      if (side.folder.empty())
        continue;
      fs::create_directories(side.folder);
      fs::copy_file("ZUZO.SHU", fs::path(side.folder) / "ZUZO.SHU");
      fs::create_symlink("../" + side.file, fs::path(side.folder) / side.file);
    }
    fs::current_path(work);
    const Bytes settingsBefore = testsupport::readFileBytes(folder / "ZUZO.SHU");

    std::vector<reliability::Child> children;
    for (size_t s = 0; s < sides.size(); ++s) {
      const std::string notation = reliability::keyNotation(sides[s].keys);
      const fs::path keys = work / ("keys" + std::to_string(s) + ".txt");
      testsupport::writeFileBytes(keys, Bytes(notation.begin(), notation.end()));
      fs::remove(work / ("trace" + std::to_string(s) + ".json"));
    }
    for (size_t s = 0; s < sides.size(); ++s) {
      const std::string n = std::to_string(s);
      const fs::path where = sides[s].folder.empty() ? folder : folder / sides[s].folder;
      if (sides[s].program == "cardtool") {
        children.push_back(reliability::startProgram(binary("cardtool"), sides[s].toolArguments,
                                                     where.string(),
                                                     (work / ("log" + n + ".txt")).string()));
        continue;
      }
      children.push_back(reliability::startProgram(
          binary(sides[s].program),
          {"--headless", "--keys-file", (work / ("keys" + n + ".txt")).string(), "--trace",
           (work / ("trace" + n + ".json")).string()},
          where.string(), (work / ("log" + n + ".txt")).string()));
    }
    std::vector<bool> saved(sides.size(), false);
    for (size_t s = 0; s < sides.size(); ++s) {
      const reliability::Ending ending = reliability::waitFor(children[s], 120);
      if (sides[s].program == "cardtool") {
        // 0 done; 2 refused with a message (the lock held too long, or the
        // lesson file there already); anything else is a failure.
        ++tally.saves;
        saved[s] = !ending.timedOut && !ending.signalled && ending.exitCode == 0;
        tally.refused += static_cast<int>(!saved[s]);
        if (ending.timedOut || ending.signalled || (ending.exitCode != 0 && ending.exitCode != 2)) {
          ++tally.otherEnds;
          ADD_FAILURE() << "pair " << pair << ": cardtool ended with " << ending.exitCode << "\n"
                        << textOf(work / ("log" + std::to_string(s) + ".txt"));
        }
        continue;
      }
      const std::string trace = textOf(work / ("trace" + std::to_string(s) + ".json"));
      if (trace.find("Runtime error") != std::string::npos) {
        ++tally.runtimeErrors;
        ADD_FAILURE() << "pair " << pair << ": " << sides[s].program
                      << " ended with a run-time error";
      } else if (ending.timedOut || ending.signalled || ending.exitCode != 0) {
        ++tally.otherEnds;
        ADD_FAILURE() << "pair " << pair << ": " << sides[s].program << " ended with "
                      << ending.exitCode << (ending.timedOut ? " (timed out)" : "");
      }
      if (sides[s].number != 0) {
        ++tally.saves;
        saved[s] = !reportsFailure(trace) && ending.exitCode == 0;
        tally.refused += static_cast<int>(!saved[s]);
      }
    }

    for (size_t s = 0; s < sides.size(); ++s) {
      std::vector<int> numbers = sides[s].numbers;
      if (sides[s].number != 0)
        numbers.push_back(sides[s].number);
      if (numbers.empty())
        continue;  // a side that saves nothing
      const Bytes bytes = fs::exists(folder / sides[s].file)
                              ? testsupport::readFileBytes(folder / sides[s].file)
                              : Bytes{};
      const int size =
          sides[s].file == "SHORT.FRM" ? common::CHARACTER_RECORD_SIZE : common::LESSON_SCREEN_SIZE;
      for (const int number : numbers) {
        const int found = recordsNumbered(bytes, size, number);
        if (saved[s] && found == 0) {
          ++tally.lost;
          ADD_FAILURE() << "pair " << pair << ": " << sides[s].program << " reported " << number
                        << " saved and it is not in " << sides[s].file;
        } else if (found > 1) {
          ++tally.doubled;
          ADD_FAILURE() << "pair " << pair << ": " << number << " is in " << sides[s].file << " "
                        << found << " times";
        }
      }
    }
    // Nothing but the saves reported was added (a file made by the pair
    // has its header record too).
    for (const std::string& file : {std::string("SHORT.FRM"), std::string("FOREIA01.PIN")}) {
      const int size =
          file == "SHORT.FRM" ? common::CHARACTER_RECORD_SIZE : common::LESSON_SCREEN_SIZE;
      size_t added = 0;
      for (size_t s = 0; s < sides.size(); ++s)
        if (saved[s] && sides[s].file == file)
          added += sides[s].number != 0 ? 1 : sides[s].numbers.size();
      const size_t before = (file == "SHORT.FRM" ? characters : lesson).size();
      const size_t header = before == 0 && added > 0 ? 1 : 0;
      const size_t now = fs::exists(folder / file) ? fs::file_size(folder / file) : 0;
      EXPECT_EQ(now, before + (added + header) * size) << "pair " << pair << ": " << file;
    }
    for (const char* file : {"SHORT.FRM", "FOREIA01.PIN", "ZUZO.SHU"}) {
      if (!fs::exists(folder / file))
        continue;  // the lesson of a words pair that neither side made
      std::string findings;
      if (!passesCheck(folder / file, work / "check.txt", findings)) {
        ++tally.checkFailures;
        ADD_FAILURE() << "pair " << pair << ": " << file << " fails the check:\n" << findings;
      }
    }
    const Bytes settingsNow = testsupport::readFileBytes(folder / "ZUZO.SHU");
    const bool settingsWhole =
        settingsNow == settingsBefore || std::find(settingsResults.begin(), settingsResults.end(),
                                                   settingsNow) != settingsResults.end();
    if (!settingsWhole) {
      ++tally.settingsTorn;
      ADD_FAILURE() << "pair " << pair << ": ZUZO.SHU is none of the records written";
    }
    for (const auto& entry : fs::directory_iterator(folder))
      tally.copiesLeft +=
          static_cast<int>(entry.path().filename().string().find(".tmp-") != std::string::npos);
    ++tally.pairs;
  }
  EXPECT_EQ(tally.copiesLeft, 0);
  std::cout << "CONCURRENCY " << kind.name << " pairs=" << tally.pairs << " saves=" << tally.saves
            << " refused=" << tally.refused << " lost=" << tally.lost
            << " doubled=" << tally.doubled << " runtime_errors=" << tally.runtimeErrors
            << " other_ends=" << tally.otherEnds << " check_failures=" << tally.checkFailures
            << " settings_torn=" << tally.settingsTorn << " copies_left=" << tally.copiesLeft
            << " seconds=" << reliability::secondsNow() - started << "\n";
}

INSTANTIATE_TEST_SUITE_P(Pairs, Concurrency, testing::ValuesIn(pairKinds()),
                         [](const testing::TestParamInfo<PairKind>& info) {
                           return info.param.name;
                         });

// A save that waits for the user's answer to its overwrite question holds no
// lock: another program takes the folder's lock meanwhile and changes the file
// (the record asked about moves, or goes). Answered Y, the save searches
// afresh: the record of that number is overwritten where it now stands, or the
// new one is added, once.
struct WaitingCase {
  const char* name;
  std::string program;
  std::string keys;      // up to the overwrite question
  std::string question;  // its text in the trace
  std::string file;
  int recordSize;
  // The file before the save, the one put in its place while the save waits,
  // and the numbers in it afterwards, in file order.
  std::vector<int> before, meanwhile, after;
};

void PrintTo(const WaitingCase& c, std::ostream* out) {
  *out << c.name;
}

Bytes oldRecords(const WaitingCase& c, const std::vector<int>& numbers) {
  if (c.program == "fendu") {
    std::vector<common::CharacterRecord> records;
    for (const int number : numbers) {
      common::CharacterRecord record = common::newCharacter();
      record.dictionaryNumber = static_cast<int16_t>(number);
      record.pinyin.assign("OLD     ");
      records.push_back(record);
    }
    return testsupport::characterFileBytes(records);
  }
  std::vector<common::LessonScreen> screens;
  for (const int number : numbers) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(number);
    screen.meaning[0].assign("OLD                      ");
    screens.push_back(screen);
  }
  return testsupport::lessonFileBytes(screens);
}

// The numbers of the records after the header, and how many of them still
// hold a record written by the test ("OLD" at the place of the pinyin or the
// first meaning).
std::vector<int> numbersOf(const Bytes& bytes, int recordSize, int& old) {
  std::vector<int> numbers;
  old = 0;
  for (size_t at = static_cast<size_t>(recordSize); at + recordSize <= bytes.size();
       at += recordSize) {
    numbers.push_back(static_cast<int16_t>(bytes[at] | (bytes[at + 1] << 8)));
    const std::string record(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at) + recordSize);
    old += static_cast<int>(record.find("OLD") != std::string::npos);
  }
  return numbers;
}

// The folder's lock as another program takes it, within `seconds`; -1 if not.
int lockFolder(const fs::path& folder, double seconds) {
  const int fd = testsupport::OtherProgramsLock(LOCK_SH | LOCK_NB, folder).release();
  const double until = reliability::secondsNow() + seconds;
  while (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (reliability::secondsNow() > until) {
      ::close(fd);
      return -1;
    }
    reliability::sleepMicroseconds(5000);
  }
  return fd;
}

class WaitingSave : public testing::TestWithParam<WaitingCase> {};

TEST_P(WaitingSave, HoldsNoLockAndSearchesAfreshAfterTheAnswer) {
  const WaitingCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path work = dir.path();
  const fs::path folder = work / "data";
  fs::create_directories(folder);
  testsupport::writeFileBytes(folder / c.file, oldRecords(c, c.before));
  fs::current_path(folder);
  reliability::putSettings(common::defaultSettings(common::ProgramId::fendu));
  fs::current_path(work);
  const std::string notation = reliability::keyNotation(c.keys);
  testsupport::writeFileBytes(work / "keys.txt", Bytes(notation.begin(), notation.end()));

  int input[2];
  ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
  reliability::Child child =
      reliability::startProgram(binary(c.program),
                                {"--headless", "--keys-file", (work / "keys.txt").string(),
                                 "--keys-stdin", "--trace", (work / "trace.json").string()},
                                folder.string(), (work / "log.txt").string(), input[0]);
  ::close(input[0]);
  const double until = reliability::secondsNow() + 30;
  reliability::Ending ending;
  bool asked = false;
  while (!asked && reliability::secondsNow() < until && !reliability::hasEnded(child, ending)) {
    asked = textOf(work / "trace.json").find(c.question) != std::string::npos;
    reliability::sleepMicroseconds(5000);
  }
  const int lock = asked ? lockFolder(folder, 3) : -1;
  if (lock >= 0) {
    testsupport::writeFileBytes(folder / c.file, oldRecords(c, c.meanwhile));
    ::close(lock);
  }
  const std::string answer = "YQ";
  EXPECT_EQ(::write(input[1], answer.data(), answer.size()), 2);
  ::close(input[1]);
  ending = reliability::waitFor(child, 30);
  ASSERT_TRUE(asked) << "the save never asked its question";
  ASSERT_GE(lock, 0) << "the save held the folder's lock while it waited for the answer";
  EXPECT_EQ(ending.exitCode, 0);
  int old = 0;
  EXPECT_EQ(numbersOf(testsupport::readFileBytes(folder / c.file), c.recordSize, old), c.after);
  EXPECT_EQ(old, static_cast<int>(c.after.size()) - 1) << "the save's own record is not there once";
}

INSTANTIATE_TEST_SUITE_P(Programs, WaitingSave,
                         testing::Values(WaitingCase{"FenduRecordMoved",
                                                     "fendu",
                                                     " AN20\rYQS",
                                                     "Okay overwrite (N/Y)",
                                                     "SHORT.FRM",
                                                     common::CHARACTER_RECORD_SIZE,
                                                     {10, 20, 30},
                                                     {5, 10, 20, 30},
                                                     {5, 10, 20, 30}},
                                         WaitingCase{"FenduRecordGone",
                                                     "fendu",
                                                     " AN20\rYQS",
                                                     "Okay overwrite (N/Y)",
                                                     "SHORT.FRM",
                                                     common::CHARACTER_RECORD_SIZE,
                                                     {10, 20, 30},
                                                     {10, 30},
                                                     {10, 20, 30}},
                                         WaitingCase{"MeldorRecordMoved",
                                                     "meldor",
                                                     "tAS2\rxQS",
                                                     "okay to overwrite(N/Y)",
                                                     "FOREIA01.PIN",
                                                     common::LESSON_SCREEN_SIZE,
                                                     {1, 2, 3},
                                                     {9, 1, 2, 3},
                                                     {9, 1, 2, 3}},
                                         WaitingCase{"MeldorRecordGone",
                                                     "meldor",
                                                     "tAS2\rxQS",
                                                     "okay to overwrite(N/Y)",
                                                     "FOREIA01.PIN",
                                                     common::LESSON_SCREEN_SIZE,
                                                     {1, 2, 3},
                                                     {1, 3},
                                                     {1, 3, 2}}),
                         [](const testing::TestParamInfo<WaitingCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
