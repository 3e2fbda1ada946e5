// Every save path of the three programs under injected faults: the run is made
// once clean, counting its opens, creates, writes, flushes, renames and closes; then
// again for each N of each kind, with the Nth call failing once or from then
// on, as a full disk, a read-only folder or a failing device would make it
// fail. After each run every file must be exactly its old or its new self,
// and a save that did not happen must have been reported, by the program's
// message or by the run-time error report.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "char_editor/fendu.h"
#include "common/character_file.h"
#include "common/settings.h"
#include "lesson_editor/meldor.h"
#include "platform/internal/fault_injection.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/records.h"
#include "tests/support/temp_dir.h"
#include "trainer/tibren.h"

namespace {

namespace fs = std::filesystem;
using platform::faults::Call;
using platform::faults::Plan;
using platform::faults::Repeat;
using reliability::Bytes;
using reliability::FolderState;

struct SavePath {
  std::string name;
  int (*entry)();
  std::function<void()> setup;
  std::string keys;
  // What the program shows when this save fails, besides the run-time error report.
  std::vector<std::string> failureTexts;
};

// The errors of each kind of call that the real conditions give.
struct FaultKind {
  Call call;
  int error;
  bool partial;
};
const FaultKind FAULT_KINDS[] = {
    {Call::create, EACCES, false}, {Call::create, EROFS, false},  {Call::create, ENOSPC, false},
    {Call::write, ENOSPC, false},  {Call::write, ENOSPC, true},   {Call::flush, ENOSPC, false},
    {Call::flush, EIO, false},     {Call::rename, EACCES, false}, {Call::rename, EROFS, false},
    {Call::close, EIO, false},     {Call::close, ENOSPC, false},  {Call::open, EMFILE, false},
};

// The console line of a settings file that cannot be read at start-up.
bool startUpRefused(const reliability::RunResult& run) {
  for (const auto& e : run.events) {
    if (e.ev == platform::TraceKind::console &&
        (e.s == "Disk problems" || e.s == "disk problems reading param file" ||
         e.s == "Disk problems reading Param File"))
      return true;
  }
  return false;
}

// TIBREN's message for a lesson or character file it cannot open: the run
// ends before it comes to its save.
bool loadRefused(const reliability::RunResult& run) {
  return run.shows("    Disk problems!") || run.shows("Disk problems!");
}

common::SettingsRecord settingsOf(common::ProgramId program, char form = 'S') {
  common::SettingsRecord settings = common::defaultSettings(program);
  settings.characterForm = form;
  if (form == 'L')
    settings.characterFile.assign("LONG.FRM ");
  return settings;
}

const std::vector<std::string> FENDU_FAILURES = {
    " Disk Problems!", "        DISK PROBLEMS !        ", " Disk Problems! Not sorted"};
const std::vector<std::string> MELDOR_FAILURES = {"  Disk Problems !", " could not write file "};

std::string fenduSave(int number) {
  return "AN" + std::to_string(number) + "\rYQS";
}
std::string meldorScreen(int number) {
  return "AS" + std::to_string(number) + "\rxQ";
}

std::vector<SavePath> savePaths() {
  using common::ProgramId;
  auto fenduFiles = [](char form, bool shortFile, bool longFile) {
    return [=] {
      reliability::putSettings(settingsOf(ProgramId::fendu, form));
      if (shortFile)
        reliability::putFile("SHORT.FRM", reliability::starterWithoutTwenty("SHORT.FRM"));
      if (longFile)
        reliability::putFile("LONG.FRM", reliability::starterWithoutTwenty("LONG.FRM"));
    };
  };
  auto meldorFiles = [](bool lesson) {
    return [=] {
      reliability::putSettings(settingsOf(ProgramId::meldor));
      reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
      if (lesson)
        reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
    };
  };
  auto trainerFiles = [] {
    reliability::putSettings(settingsOf(ProgramId::tibren));
    reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
    reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
    reliability::putFile("FOREIA02.PIN", reliability::starterFile("FOREIA02.PIN"));
  };
  auto onlyCharacters = [] {
    reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
    reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
  };
  return {
      // FENDU's save with its sort, into each form, into existing and new files.
      {"fendu_S_append_sort", fenduMain, fenduFiles('S', true, false), " " + fenduSave(20) + "Q",
       FENDU_FAILURES},
      {"fendu_L_append_sort", fenduMain, fenduFiles('L', false, true), " " + fenduSave(20) + "Q",
       FENDU_FAILURES},
      {"fendu_B_append_sort", fenduMain, fenduFiles('B', true, true), " " + fenduSave(20) + "Q",
       FENDU_FAILURES},
      {"fendu_S_overwrite", fenduMain, fenduFiles('S', true, false), " " + fenduSave(7) + "YQ",
       FENDU_FAILURES},
      {"fendu_B_new_files", fenduMain, fenduFiles('B', false, false), " " + fenduSave(20) + "Q",
       FENDU_FAILURES},
      // MELDOR's append, into an existing and a new lesson file, and its overwrite.
      {"meldor_append", meldorMain, meldorFiles(true), "t" + meldorScreen(20) + "SQ",
       MELDOR_FAILURES},
      {"meldor_new_lesson", meldorMain, meldorFiles(false), "t" + meldorScreen(3) + "SQ",
       MELDOR_FAILURES},
      {"meldor_overwrite", meldorMain, meldorFiles(true), "t" + meldorScreen(3) + "SYQ",
       MELDOR_FAILURES},
      // Every rewrite of ZUZO.SHU: the display defaults of each program, TIBREN's
      // test defaults and vocabulary set (a new lesson kept, the old one kept),
      // and the creation at start-up.
      {"tibren_display_defaults",
       tibrenMain,
       trainerFiles,
       "xdL1Qq",
       {"Disk problems writing file "}},
      {"tibren_test_defaults", tibrenMain, trainerFiles, "xtG4Qq", {"Disk problems writing file "}},
      {"tibren_vocabulary_loaded",
       tibrenMain,
       trainerFiles,
       "xvYFOREIA02PYNq",
       {"could not write file"}},
      // The old name is written back unchanged; a second record in the old file
      // shows that the file was made anew.
      {"tibren_vocabulary_kept",
       tibrenMain,
       [trainerFiles] {
         trainerFiles();
         const Bytes once = testsupport::settingsFileBytes(settingsOf(common::ProgramId::tibren));
         Bytes twice(2 * once.size());
         std::copy(once.begin(), once.end(), twice.begin());
         std::copy(once.begin(), once.end(), twice.begin() + static_cast<long>(once.size()));
         reliability::putFile(common::SETTINGS_FILE_NAME, twice);
       },
       "xvY\bNq",
       {"problems writing file"}},
      {"meldor_display_defaults",
       meldorMain,
       meldorFiles(true),
       "tCL1QQ",
       {" could not write new ", "ZUZO.SHU param file"}},
      {"fendu_display_defaults",
       fenduMain,
       fenduFiles('S', true, false),
       " CL2QQ",
       {"could not write new", "ZUZO.SHU param file"}},
      {"tibren_settings_created", tibrenMain, onlyCharacters, "xq", {"Problem writing param file"}},
      {"meldor_settings_created", meldorMain, [] {}, "tQ", {"could not write New Param File"}},
      {"fendu_settings_created", fenduMain, [] {}, " Q", {"Could not write New Param File"}},
  };
}

bool fullSweep() {
  const char* full = std::getenv("RELIABILITY_FULL");
  return full != nullptr && std::string(full) == "1";
}

// Every N in the full sweep; the first two, the middle and the last two in the
// short one that every test run makes.
std::vector<long> positions(long count) {
  std::vector<long> all;
  for (long n = 1; n <= count; ++n) all.push_back(n);
  if (fullSweep() || count <= 5)
    return all;
  return {1, 2, (count + 1) / 2, count - 1, count};
}

void restore(const FolderState& state) {
  for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  for (const auto& [name, bytes] : state) reliability::putFile(name, bytes);
}

void PrintTo(const SavePath& path, std::ostream* out) {
  *out << path.name;
}

class FaultSweep : public testing::TestWithParam<SavePath> {};

TEST_P(FaultSweep, EveryFileIsItsOldOrNewSelfAndEveryLostSaveIsReported) {
  const SavePath& path = GetParam();
  testsupport::TempDir dir;
  path.setup();
  const FolderState before = reliability::folderState();

  platform::faults::countOnly();
  const reliability::RunResult clean = reliability::runProgram(path.entry, path.keys);
  platform::faults::disarm();
  const FolderState after = reliability::folderState();
  ASSERT_EQ(clean.exitCode, 0);
  ASSERT_TRUE(before != after) << "the clean run saved nothing";
  for (const std::string& text : path.failureTexts) ASSERT_FALSE(clean.shows(text)) << text;

  std::array<long, platform::faults::CALL_KINDS> counts{};
  for (int k = 0; k < platform::faults::CALL_KINDS; ++k)
    counts[k] = platform::faults::calls(static_cast<Call>(k));

  long injected = 0, harmless = 0, messages = 0, runtimeErrors = 0, compared = 0;
  long savedButReported = 0;
  long startUpFailures = 0;  // the settings or the vocabulary could not be read: no save came  // a
                             // run-time error report although the save is whole on disk
  std::vector<std::string> findings;
  for (const FaultKind& kind : FAULT_KINDS) {
    for (const Repeat repeat : {Repeat::once, Repeat::fromThenOn}) {
      for (const long n : positions(counts[static_cast<int>(kind.call)])) {
        const std::string fault = std::string(platform::faults::callName(kind.call)) + " #" +
                                  std::to_string(n) + " errno " + std::to_string(kind.error) +
                                  (kind.partial ? " partial" : "") +
                                  (repeat == Repeat::once ? " once" : " from then on");
        restore(before);
        platform::faults::arm(Plan{kind.call, n, repeat, kind.error, kind.partial});
        const reliability::RunResult run = reliability::runProgram(path.entry, path.keys);
        const long fired = platform::faults::injected();
        platform::faults::disarm();
        ++injected;
        if (fired < 1) {
          findings.push_back(fault + ": the run took another course than the clean one");
          continue;
        }

        const FolderState now = reliability::folderState();
        compared += static_cast<long>(now.size());
        for (const std::string& name : reliability::tornFiles(before, after, now))
          findings.push_back(fault + ": " + name + " is neither its old nor its new self");
        const bool runtimeError = run.reportsRuntimeError();
        bool message = false;
        // A message is cut to the 30 characters that fit its frame.
        for (const std::string& text : path.failureTexts)
          message = message || run.shows(text.substr(0, 30));
        if (runtimeError) {
          ++runtimeErrors;
          if (now == after) {
            ++savedButReported;
            std::cout << "NOTE " << path.name << " " << fault
                      << ": run-time error report with the save whole on disk\n";
          }
        } else if (run.exitCode == 1 && startUpRefused(run)) {
          // The settings could not be read at start-up (no descriptor left):
          // the program says so and ends before any save.
          ++startUpFailures;
        } else if (run.exitCode == 0 && now == before && loadRefused(run)) {
          ++startUpFailures;
        } else if (run.exitCode != 0) {
          // Anywhere but in the run-time error report the program goes on to the last Q.
          findings.push_back(fault + ": ended with exit code " + std::to_string(run.exitCode));
        } else if (now == after) {
          ++harmless;
        } else if (message) {
          ++messages;
        } else {
          findings.push_back(fault + ": a save was lost without a word");
        }
      }
    }
  }
  std::cout << "FAULTS " << path.name << " create=" << counts[0] << " write=" << counts[1]
            << " flush=" << counts[2] << " rename=" << counts[3] << " close=" << counts[4]
            << " read=" << counts[5] << " open=" << counts[6] << " injected=" << injected
            << " message=" << messages << " runtime_error=" << runtimeErrors
            << " of_them_saved=" << savedButReported << " refused_before_save=" << startUpFailures
            << " no_loss=" << harmless << " files_compared=" << compared
            << " findings=" << findings.size() << "\n";
  std::string listed;
  for (size_t i = 0; i < findings.size() && i < 25; ++i) listed += findings[i] + "\n";
  EXPECT_TRUE(findings.empty()) << findings.size() << " findings:\n" << listed;
}

INSTANTIATE_TEST_SUITE_P(SavePaths, FaultSweep, testing::ValuesIn(savePaths()),
                         [](const testing::TestParamInfo<SavePath>& info) {
                           return info.param.name;
                         });

}  // namespace
