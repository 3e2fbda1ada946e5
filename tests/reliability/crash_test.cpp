// The real programs killed (SIGKILL) at random moments of their saves: a large
// character or lesson file makes the save take long enough for the kill to land
// inside it. Afterwards every data file must be exactly its old or its new
// self. Each program writes its trace as it goes, so a kill is known to have
// landed inside the save when the trace holds the key that starts the save and
// not yet the wait for a key that follows it; kills before it, and runs that
// had ended before their kill, are counted apart. A kill cannot lose what the kernel already holds,
// so this shows the order of the steps (copy, flush, rename) and not what a power cut would do.
// CRASH_TRIALS sets the kills per save (a few by default, for every test run).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "tests/reliability/process_support.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"

#ifndef CARDTOOL_PATH
#error "CARDTOOL_PATH must name the data tool"
#endif
#ifndef RELIABILITY_BIN_DIR
#error "RELIABILITY_BIN_DIR must name the folder of the program binaries"
#endif

namespace {

namespace fs = std::filesystem;
using reliability::Bytes;
using reliability::FolderState;

// A character file of `count` characters, every number but the multiples of 7
// from 1 on, each with a few strokes.
Bytes largeCharacterFile(int count) {
  std::vector<common::CharacterRecord> records;
  int number = 0;
  for (int i = 0; i < count; ++i) {
    do ++number;
    while (number % 7 == 0);
    common::CharacterRecord record = common::newCharacter();
    record.dictionaryNumber = static_cast<int16_t>(number);
    record.pinyin.assign("MA      ");
    for (int j = 0; j < 6; ++j)
      record.lines[j] = {static_cast<uint8_t>(j % 2), static_cast<uint8_t>(1 + (number + j) % 48),
                         static_cast<uint8_t>(j * 7), static_cast<uint8_t>(49 - j),
                         static_cast<uint8_t>((number * j) % 50)};
    records.push_back(record);
  }
  return testsupport::characterFileBytes(records);
}

// A lesson file of `count` screens numbered 1..98 over and over.
Bytes largeLessonFile(int count) {
  std::vector<common::LessonScreen> screens;
  for (int i = 0; i < count; ++i) {
    common::LessonScreen screen;
    common::clearLessonScreen(screen);
    screen.screenNumber = static_cast<int16_t>(1 + i % 98);
    screen.meaning[0].assign("WORD " + std::to_string(i) + "                    ");
    screens.push_back(screen);
  }
  return testsupport::lessonFileBytes(screens);
}

struct CrashCase {
  std::string name;
  std::string program;
  std::function<void()> setup;
  std::string keys;
  size_t saveKey;  // the index in `keys` of the key that starts the save
};

void PrintTo(const CrashCase& c, std::ostream* out) {
  *out << c.name;
}

void putSettings(common::ProgramId program, char form) {
  common::SettingsRecord settings = common::defaultSettings(program);
  settings.characterForm = form;
  reliability::putSettings(settings);
}

std::vector<CrashCase> crashCases() {
  using common::ProgramId;
  const int characters = 8000;
  const int screens = 6000;
  return {
      {"fendu_S_append_sort", "fendu",
       [=] {
         putSettings(ProgramId::fendu, 'S');
         reliability::putFile("SHORT.FRM", largeCharacterFile(characters));
       },
       " AN4200\rYQSQ", 10},
      {"fendu_B_append_sort", "fendu",
       [=] {
         putSettings(ProgramId::fendu, 'B');
         reliability::putFile("SHORT.FRM", largeCharacterFile(characters));
         reliability::putFile("LONG.FRM", largeCharacterFile(characters / 2));
       },
       " AN14\rYQSQ", 8},
      {"fendu_overwrite", "fendu",
       [=] {
         putSettings(ProgramId::fendu, 'S');
         reliability::putFile("SHORT.FRM", largeCharacterFile(characters));
       },
       " AN4201\rYQSYQ", 10},
      {"meldor_append", "meldor",
       [=] {
         putSettings(ProgramId::meldor, 'S');
         reliability::putFile("FOREIA01.PIN", largeLessonFile(screens));
       },
       "tAS99\rxQSQ", 8},
      {"meldor_overwrite", "meldor",
       [=] {
         putSettings(ProgramId::meldor, 'S');
         reliability::putFile("FOREIA01.PIN", largeLessonFile(screens));
       },
       "tAS5\rxQSYQ", 7},
      {"fendu_display_defaults", "fendu", [=] { putSettings(ProgramId::fendu, 'S'); }, " CL2QQ", 3},
  };
}

int trials() {
  const char* value = std::getenv("CRASH_TRIALS");
  return value != nullptr ? std::max(1, std::atoi(value)) : 6;
}

bool isCopy(const std::string& name) {
  return name.find(".tmp-") != std::string::npos;
}

// The data files only: a copy left by a kill before its rename is counted apart.
FolderState dataFiles(const fs::path& folder, int& copies) {
  FolderState all = reliability::folderState(folder.string());
  FolderState data;
  for (auto& [name, bytes] : all) {
    if (isCopy(name)) {
      ++copies;
      fs::remove(folder / name);
    } else {
      data[name] = std::move(bytes);
    }
  }
  return data;
}

void restore(const fs::path& folder, const FolderState& state) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  for (const auto& [name, bytes] : state) testsupport::writeFileBytes(folder / name, bytes);
}

// How far a run got, from its trace: the keys taken and the waits for a key.
struct Progress {
  long keys = 0;
  long waits = 0;
};

Progress progressOf(const std::string& trace) {
  Progress progress;
  std::ifstream in(trace, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t at = text.find("\"ev\":\""); at != std::string::npos;
       at = text.find("\"ev\":\"", at + 1)) {
    if (text.compare(at + 6, 4, "key\"") == 0)
      ++progress.keys;
    else if (text.compare(at + 6, 9, "wait-key\"") == 0)
      ++progress.waits;
  }
  return progress;
}

// Waits until the run has taken the key that starts its save: the seconds that
// took, or -1 when the program ended first (then `ending` tells how).
double untilSaveStarts(reliability::Child& child, const std::string& trace, long keys,
                       reliability::Ending& ending) {
  const double started = reliability::secondsNow();
  for (;;) {
    if (progressOf(trace).keys >= keys)
      return reliability::secondsNow() - started;
    if (reliability::hasEnded(child, ending))
      return -1;
  }
}

class CrashTest : public testing::TestWithParam<CrashCase> {};

TEST_P(CrashTest, AKilledSaveLeavesEveryFileOldOrNew) {
  const CrashCase& c = GetParam();
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "data";
  fs::create_directory(data);
  fs::current_path(data);
  c.setup();
  fs::current_path(dir.path());
  const std::string keysFile = (dir.path() / "keys.txt").string();
  const std::string notation = reliability::keyNotation(c.keys);
  testsupport::writeFileBytes(keysFile, Bytes(notation.begin(), notation.end()));
  const std::string log = (dir.path() / "log.txt").string();
  const std::string binary = std::string(RELIABILITY_BIN_DIR) + "/" + c.program;
  const std::vector<std::string> arguments{"--headless", "--keys-file", keysFile};

  int copies = 0;
  const FolderState before = dataFiles(data, copies);
  const std::string trace = (dir.path() / "clean.json").string();
  std::vector<std::string> traced = arguments;
  traced.insert(traced.end(), {"--trace", trace});
  const reliability::Ending clean =
      reliability::waitFor(reliability::startProgram(binary, traced, data.string(), log), 120);
  ASSERT_FALSE(clean.timedOut);
  if (clean.exitCode != 0) {
    const Bytes lines = testsupport::readFileBytes(trace);
    const std::string text(lines.begin(), lines.end());
    FAIL() << "the clean run ended with " << clean.exitCode << "; its trace ends:\n"
           << text.substr(text.size() > 1500 ? text.size() - 1500 : 0);
  }
  const FolderState after = dataFiles(data, copies);
  ASSERT_TRUE(before != after) << "the clean run saved nothing";
  ASSERT_EQ(copies, 0);

  // The save starts when its key is taken and is over at the next wait for a
  // key (the last wait of the clean run): how long that takes in real time.
  const long saveKeys = static_cast<long>(c.saveKey) + 1;
  const long waitsAtEnd = progressOf(trace).waits;
  const std::string trialTrace = (dir.path() / "trial.json").string();
  std::vector<std::string> trialArguments = arguments;
  trialArguments.insert(trialArguments.end(), {"--trace", trialTrace});
  restore(data, before);
  double window = 0;
  {
    fs::remove(trialTrace);
    reliability::Child child =
        reliability::startProgram(binary, trialArguments, data.string(), log);
    reliability::Ending ending;
    if (untilSaveStarts(child, trialTrace, saveKeys, ending) >= 0) {
      const double from = reliability::secondsNow();
      while (progressOf(trialTrace).waits < waitsAtEnd && !reliability::hasEnded(child, ending)) {
      }
      window = reliability::secondsNow() - from;
    }
    reliability::waitFor(child, 120);
  }
  copies = 0;
  dataFiles(data, copies);

  // Half the kills at any moment of the run, half timed from the moment the
  // save starts, within its window.
  std::mt19937 random(20261220);
  std::uniform_real_distribution<double> anyMoment(0.0, clean.seconds);
  std::uniform_real_distribution<double> inSave(0.0, std::max(window, 0.0001));
  int oldSeen = 0, newSeen = 0, torn = 0, finished = 0, inside = 0, beforeSave = 0, afterSave = 0,
      compared = 0, insideOld = 0;
  std::vector<int> insideAt;  // the trials whose kill landed inside the save
  copies = 0;
  for (int trial = 0; trial < trials(); ++trial) {
    restore(data, before);
    fs::remove(trialTrace);
    const bool targeted = trial % 2 == 1;
    const double at = targeted ? inSave(random) : anyMoment(random);
    reliability::Child child =
        reliability::startProgram(binary, trialArguments, data.string(), log);
    reliability::Ending ending;
    bool ended = false;
    if (targeted)
      ended = untilSaveStarts(child, trialTrace, saveKeys, ending) < 0;
    if (!ended) {
      reliability::sleepMicroseconds(static_cast<long>(at * 1e6));
      ending = reliability::killNow(child);
      ended = !ending.signalled;
    }
    if (ended) {
      ++finished;
    } else {
      const Progress progress = progressOf(trialTrace);
      if (progress.keys < saveKeys)
        ++beforeSave;
      else if (progress.waits < waitsAtEnd)
        ++inside, insideAt.push_back(trial);
      else
        ++afterSave;
    }
    const FolderState now = dataFiles(data, copies);
    compared += static_cast<int>(now.size());
    const auto tornNames = reliability::tornFiles(before, after, now);
    torn += static_cast<int>(!tornNames.empty());
    for (const std::string& name : tornNames)
      ADD_FAILURE() << "killed after " << at << " s: " << name << " is neither old nor new";
    if (!insideAt.empty() && insideAt.back() == trial && now == before)
      ++insideOld;
    if (now == before)
      ++oldSeen;
    else if (now == after)
      ++newSeen;
  }
  std::cout << "CRASH " << c.name << " run_seconds=" << clean.seconds << " save_window=" << window
            << " kills=" << trials() << " in_save=" << inside << " in_save_old=" << insideOld
            << " before_save=" << beforeSave << " after_save=" << afterSave
            << " finished_first=" << finished << " old=" << oldSeen << " new=" << newSeen
            << " mixed=" << trials() - oldSeen - newSeen - torn << " torn=" << torn
            << " copies_left=" << copies << " files_compared=" << compared << "\n";
}

// The data tool killed while its import adds characters to a large SHORT.FRM
// and makes LONG.FRM and the character table: the kills fall at any moment of
// its run (it has no trace; its run is timed whole). Every file must be its
// old or its new self, or absent where it was absent; a kill between the two
// character files may leave one new and the other old.
TEST(CrashTest, AKilledImportLeavesEveryFileOldOrNew) {
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "data";
  const fs::path sources = dir.path() / "sources";
  fs::create_directory(data);
  // Ranks at multiples of 7, which the large file lacks: the import adds them.
  reliability::makeImportSources(sources, {7007, 7014, 7021, 7028, 7035});
  testsupport::writeFileBytes(data / "SHORT.FRM", largeCharacterFile(8000));
  const std::vector<std::string> arguments = {"import",
                                              "--strokes",
                                              (sources / "strokes").string(),
                                              "--dictionary",
                                              (sources / "dict.u8").string(),
                                              "--frequency",
                                              (sources / "freq.txt").string()};
  const std::string log = (dir.path() / "log.txt").string();
  int copies = 0;
  const FolderState before = dataFiles(data, copies);
  const reliability::Ending clean = reliability::waitFor(
      reliability::startProgram(CARDTOOL_PATH, arguments, data.string(), log), 120);
  ASSERT_EQ(clean.exitCode, 0) << "the clean import failed";
  const FolderState after = dataFiles(data, copies);
  ASSERT_TRUE(before != after) << "the clean import wrote nothing";
  ASSERT_EQ(copies, 0);

  std::mt19937 random(20261221);
  std::uniform_real_distribution<double> anyMoment(0.0, clean.seconds);
  int oldSeen = 0, newSeen = 0, torn = 0, finished = 0, compared = 0;
  copies = 0;
  for (int trial = 0; trial < trials(); ++trial) {
    restore(data, before);
    const double at = anyMoment(random);
    reliability::Child child =
        reliability::startProgram(CARDTOOL_PATH, arguments, data.string(), log);
    reliability::sleepMicroseconds(static_cast<long>(at * 1e6));
    const reliability::Ending ending = reliability::killNow(child);
    finished += static_cast<int>(!ending.signalled);
    const FolderState now = dataFiles(data, copies);
    compared += static_cast<int>(now.size());
    const auto tornNames = reliability::tornFiles(before, after, now);
    torn += static_cast<int>(!tornNames.empty());
    for (const std::string& name : tornNames)
      ADD_FAILURE() << "killed after " << at << " s: " << name << " is neither old nor new";
    oldSeen += static_cast<int>(now == before);
    newSeen += static_cast<int>(now == after);
  }
  std::cout << "CRASH cardtool_import run_seconds=" << clean.seconds << " kills=" << trials()
            << " finished_first=" << finished << " old=" << oldSeen << " new=" << newSeen
            << " mixed=" << trials() - oldSeen - newSeen - torn << " torn=" << torn
            << " copies_left=" << copies << " files_compared=" << compared << "\n";
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashTest, testing::ValuesIn(crashCases()),
                         [](const testing::TestParamInfo<CrashCase>& info) {
                           return info.param.name;
                         });

}  // namespace
