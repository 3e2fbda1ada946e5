/*
 * Pins down the byte layout of the settings record and what loading and saving it through ZUZO.SHU
 * does on success and on failure. The record tests use encodeSettings and decodeSettings without a
 * screen or a file. The load tests start a program in a temporary folder through LoadRun, then
 * compare what was shown, how it ended, the session's settings and the bytes on disk. The save
 * tests separate a file that cannot be created, reported by the return value, from a later write
 * failure, which ends the program. The file name is relative, so the folder must be in place
 * first.
 */
#include "common/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/session.h"
#include "common/settings_screens.h"
#include "platform/backends/headless/headless.h"
#include "platform/graphics.h"
#include "platform/program_end.h"
#include "tests/support/temp_dir.h"

using platform::TraceKind;

namespace {

using common::ProgramId;
using common::SETTINGS_RECORD_SIZE;
using common::SettingsRecord;

// Copies the fixed-size array into a vector, so that it compares directly with readFileBytes and a
// test can append to it.
std::vector<uint8_t> bytesOf(const SettingsRecord& settings) {
  const auto bytes = common::encodeSettings(settings);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Two-byte numbers are stored low byte first: 500 is 0x01F4, so F4 sits at 41 and 01 at 42. A file
// name takes 16 bytes, a length byte and then 15 characters padded with blanks, which gives 6 to
// 21 and 22 to 37.
TEST(SettingsRecord, DefaultRecordBytes) {
  std::array<uint8_t, SETTINGS_RECORD_SIZE> expected{};
  expected[0] = 0;
  expected[1] = 0;
  expected[2] = 1;
  expected[3] = 0;
  expected[4] = 'N';
  expected[5] = 'S';
  expected[6] = 15;
  // The literal has exactly 15 characters, so the copy leaves out the terminating zero and ends
  // just before the next length byte at 22.
  std::memcpy(&expected[7], "SHORT.FRM      ", 15);
  expected[22] = 15;
  std::memcpy(&expected[23], "FOREIA01.PIN   ", 15);
  expected[38] = 'C';
  expected[39] = 'E';
  expected[40] = 1;
  expected[41] = 0xF4;  // 500
  expected[42] = 0x01;
  EXPECT_EQ(common::encodeSettings(common::defaultSettings(ProgramId::tibren)), expected);
  EXPECT_EQ(common::encodeSettings(common::defaultSettings(ProgramId::meldor)), expected);
  // FENDU differs from the other two in this one byte, its line width.
  expected[4] = 'W';
  EXPECT_EQ(common::encodeSettings(common::defaultSettings(ProgramId::fendu)), expected);
}

TEST(SettingsRecord, DecodeEncodeRoundTrip) {
  std::array<uint8_t, SETTINGS_RECORD_SIZE> bytes;
  // The values wrap past 255: index 42 gives 128 + 210 = 338, stored as 82. Because 5 is odd the
  // bytes do not repeat within the record, so two swapped fields would be noticed.
  for (int i = 0; i < SETTINGS_RECORD_SIZE; ++i) bytes[i] = static_cast<uint8_t>(0x80 + i * 5);
  // The pattern would put 158 and 238 into the two length bytes, above the capacity of 15. Lengths
  // in range keep this test apart from the clamping tests below.
  bytes[6] = 9;
  bytes[22] = 12;
  EXPECT_EQ(common::encodeSettings(common::decodeSettings(bytes.data())), bytes);

  const SettingsRecord decoded = common::decodeSettings(bytes.data());
  // 0x80 is the low byte and 0x85 the high one, so the result is negative as a signed 16-bit
  // number.
  EXPECT_EQ(decoded.letterColour, static_cast<int16_t>(0x8580));
  EXPECT_EQ(decoded.strokeDelay, static_cast<int16_t>(bytes[41] | (bytes[42] << 8)));
  EXPECT_EQ(decoded.characterFile.length, 9);
  EXPECT_EQ(decoded.lessonFile.length, 12);
}

TEST(SettingsRecord, LengthAboveCapacityIsClamped) {
  auto bytes = common::encodeSettings(common::defaultSettings(ProgramId::tibren));
  // 16 is the first length past the capacity and 255 the largest a byte can hold; both must read
  // as 15 characters.
  bytes[6] = 16;
  bytes[22] = 255;
  const SettingsRecord decoded = common::decodeSettings(bytes.data());
  EXPECT_EQ(decoded.characterFile.str(), "SHORT.FRM      ");
  EXPECT_EQ(decoded.lessonFile.str(), "FOREIA01.PIN   ");
}

// A field that a program only carries (FENDU's lessonFile) is written back
// with its bytes as read, a length byte above the capacity included; one that
// is assigned anew gets its own length.
TEST(SettingsRecord, LengthAboveCapacityIsWrittenBackAsRead) {
  for (const uint8_t length : {uint8_t{16}, uint8_t{200}, uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(length));
    auto bytes = common::encodeSettings(common::defaultSettings(ProgramId::fendu));
    bytes[22] = length;
    SettingsRecord settings = common::decodeSettings(bytes.data());
    // The name has not been touched since decoding, so the raw length byte must come back even
    // though reading the name clamps it to 15.
    EXPECT_EQ(common::encodeSettings(settings), bytes);
    settings.lessonFile.assign("FOREIA02.PIN   ");
    EXPECT_EQ(common::encodeSettings(settings)[22], 15);
  }
}

// A start-up of loadSettings on a fresh headless screen; the program end, if
// any, is caught and its code kept.
struct LoadRun {
  platform::HeadlessMachine machine;
  common::Session session;
  // Stays -1 when loadSettings returns normally, which tells a continued start from an end with
  // any code the tests expect.
  int exitCode = -1;

  explicit LoadRun(ProgramId program) {
    std::string message;
    platform::openGraphics(message);
    session.program = program;
    // Drops what opening the screen recorded, so that shown() lists the output of loadSettings
    // alone.
    machine.clearEvents();
    try {
      common::loadSettings(session);
    } catch (const platform::ProgramEnd& end) {
      exitCode = end.code;
    }
  }

  // Flattens the trace into strings in the order of events, for instance "pause 5000" or a text
  // followed by " @0,20". Other kinds of event are skipped, so a test that expects an empty list
  // still allows them.
  std::vector<std::string> shown() const {
    std::vector<std::string> found;
    for (const auto& e : machine.events()) {
      if (e.ev == TraceKind::text)
        found.push_back(e.s + " @" + std::to_string(e.x) + "," + std::to_string(e.y));
      if (e.ev == TraceKind::pause)
        found.push_back("pause " + std::to_string(e.value));
      if (e.ev == TraceKind::console)
        found.push_back("console " + e.s);
    }
    return found;
  }
};

// The strings are in the form shown() produces, position included, so a test can compare them
// without further work.
struct ProgramTexts {
  ProgramId program;
  std::string notice;
  std::string noticePause;
  std::string failed;
  std::string diskProblem;
};

const ProgramTexts PROGRAM_TEXTS[] = {
    {ProgramId::tibren, "Opening new param file @0,0", "pause 5000",
     "Problem writing param file @10,20", "console Disk problems"},
    {ProgramId::meldor, "Writing New Param file @0,20", "pause 2500",
     "could not write New Param File @0,30", "console disk problems reading param file"},
    {ProgramId::fendu, "Writing new param file @0,20", "pause 3000",
     "Could not write New Param File @0,30", "console Disk problems reading Param File"},
};

TEST(LoadSettings, CreatesTheFileThenReadsItSilently) {
  for (const ProgramTexts& t : PROGRAM_TEXTS) {
    SCOPED_TRACE(t.notice);
    // A new folder for each program: a file left by the previous pass would be read silently and
    // no notice would appear.
    testsupport::TempDir dir;
    const SettingsRecord defaults = common::defaultSettings(t.program);
    {
      LoadRun run(t.program);
      EXPECT_EQ(run.exitCode, -1);
      EXPECT_EQ(run.shown(), (std::vector<std::string>{t.notice, t.noticePause}));
      EXPECT_EQ(run.session.settings, defaults);
      EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"), bytesOf(defaults));
    }
    {
      // The same folder now holds the file written above, so neither a notice nor a pause may
      // appear.
      LoadRun run(t.program);
      EXPECT_TRUE(run.shown().empty());
      EXPECT_EQ(run.session.settings, defaults);
    }
  }
  EXPECT_EQ(common::defaultSettings(ProgramId::fendu).lineWidth, 'W');
  EXPECT_EQ(common::defaultSettings(ProgramId::tibren).lineWidth, 'N');
}

// The three programs share one file. TIBREN must take over FENDU's stored values, the 'W' line
// width among them, and not put its own default 'N' back.
TEST(LoadSettings, ReadsAnotherProgramsValues) {
  testsupport::TempDir dir;
  SettingsRecord stored = common::defaultSettings(ProgramId::fendu);
  stored.letterColour = 1;
  stored.backgroundColour = 4;
  stored.characterFile.assign("LONG.FRM ");
  stored.soundOn = 0;
  stored.strokeDelay = 100;
  std::vector<uint8_t> bytes = bytesOf(stored);
  bytes.push_back(0x77);  // a longer file: only its first record counts
  testsupport::writeFileBytes("ZUZO.SHU", bytes);
  LoadRun run(ProgramId::tibren);
  EXPECT_TRUE(run.shown().empty());
  EXPECT_EQ(run.session.settings, stored);
}

// Five bytes are less than a record, so nothing of them may be used: the stored 'W' and the colour
// 1 give way to MELDOR's 'N' and 0, in the session and on disk.
TEST(LoadSettings, ShortFileIsMadeAnewWithTheDefaults) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("ZUZO.SHU", {1, 0, 4, 0, 'W'});
  LoadRun run(ProgramId::meldor);
  EXPECT_EQ(run.exitCode, -1);
  EXPECT_EQ(run.shown(), (std::vector<std::string>{"Writing New Param file @0,20", "pause 2500"}));
  EXPECT_EQ(run.session.settings, common::defaultSettings(ProgramId::meldor));
  EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"),
            bytesOf(common::defaultSettings(ProgramId::meldor)));
}

// Makes the current folder one in which no file can be created: read-only for
// an ordinary user; for root, who ignores permission bits, a folder that has
// been removed while it is the current one.
void makeCurrentFolderUnwritable(const testsupport::TempDir& dir) {
  if (geteuid() != 0) {
    // Keeping the search permission lets the program find out that the file is missing; without it
    // the lookup itself would be refused.
    std::filesystem::permissions(
        dir.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    return;
  }
  const auto gone = dir.path() / "gone";
  std::filesystem::create_directory(gone);
  // The folder has to be entered before it is removed, because a removed folder can no longer be
  // made the current one.
  std::filesystem::current_path(gone);
  std::filesystem::remove(gone);
}

TEST(LoadSettings, UncreatableFileShowsTheFailureEveryStart) {
  for (const ProgramTexts& t : PROGRAM_TEXTS) {
    SCOPED_TRACE(t.notice);
    testsupport::TempDir dir;
    makeCurrentFolderUnwritable(dir);
    // The first start leaves no file behind, so the second goes through the same notice and
    // failure. Both carry on with the defaults instead of ending.
    for (int start = 0; start < 2; ++start) {
      LoadRun run(t.program);
      EXPECT_EQ(run.exitCode, -1);
      EXPECT_EQ(run.shown(),
                (std::vector<std::string>{t.notice, t.noticePause, t.failed, "pause 2000"}));
      EXPECT_EQ(run.session.settings, common::defaultSettings(t.program));
    }
    EXPECT_FALSE(std::filesystem::exists("ZUZO.SHU"));
  }
}

TEST(LoadSettings, OtherOpenErrorEndsTheProgram) {
  for (const ProgramTexts& t : PROGRAM_TEXTS) {
    SCOPED_TRACE(t.notice);
    testsupport::TempDir dir;
    // A folder where the file should be cannot be opened as a file of records.
    std::filesystem::create_directory("ZUZO.SHU");
    // This error is not treated as a missing file: no creation is announced, the message goes to
    // the console and the program ends with code 1.
    LoadRun run(t.program);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.shown(), (std::vector<std::string>{t.diskProblem, "pause 5000"}));
  }
}

// Files may grow to only a few bytes while it lives, so that writing a whole
// record fails after the file was created.
class FileSizeLimit {
 public:
  FileSizeLimit() {
    getrlimit(RLIMIT_FSIZE, &old_);
    // Writing past the limit raises SIGXFSZ, which by default kills the process. With the signal
    // ignored, the write returns an error that the code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old_;
    // 20 bytes cut off a record in its first file name. Lowering just the soft limit leaves the
    // hard one alone, so the destructor may raise it again without special rights.
    small.rlim_cur = 20;
    setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    // The limit goes back before the signal handler, so that no write can meet the small limit
    // with the default handler in place.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
};

TEST(LoadSettings, WriteFailureAfterCreationIsAFailedCreation) {
  testsupport::TempDir dir;
  // Copies outlive the block, which ends the run and lifts the limit before the remaining checks.
  std::vector<std::string> shown;
  SettingsRecord loaded;
  {
    FileSizeLimit limit;
    LoadRun run(ProgramId::fendu);
    EXPECT_EQ(run.exitCode, -1);
    shown = run.shown();
    loaded = run.session.settings;
  }
  EXPECT_EQ(shown,
            (std::vector<std::string>{"Writing new param file @0,20", "pause 3000",
                                      "Could not write New Param File @0,30", "pause 2000"}));
  EXPECT_EQ(loaded, common::defaultSettings(ProgramId::fendu));
  // The partly written file must be gone, or the next start would find a short file instead of
  // none.
  EXPECT_FALSE(std::filesystem::exists("ZUZO.SHU"));
}

// Unlike a failed creation, this failure does not come back as a return value: ProgramEnd is
// thrown with code 101.
TEST(SaveSettings, WriteFailureAfterCreationIsARuntimeError) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine;
  const std::vector<uint8_t> old = bytesOf(common::defaultSettings(ProgramId::tibren));
  testsupport::writeFileBytes("ZUZO.SHU", old);
  int code = -1;
  {
    FileSizeLimit limit;
    try {
      // FENDU's record differs from the stored TIBREN one in its line width, so finding the old
      // bytes afterwards shows that nothing was overwritten.
      common::saveSettings(common::defaultSettings(ProgramId::fendu));
    } catch (const platform::ProgramEnd& end) {
      code = end.code;
    }
  }
  EXPECT_EQ(code, 101);
  EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"), old) << "the old file is kept";
  bool reported = false;
  // Looks at events of every kind, so the test does not depend on how the message is put out.
  for (const auto& e : machine.events()) reported = reported || e.s == "Runtime error 101";
  EXPECT_TRUE(reported);
}

TEST(SaveSettings, RewritesTheWholeFile) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine;
  // The old content is longer than the new record, so leftover 0xEE bytes at the end would make
  // the comparison fail.
  testsupport::writeFileBytes("ZUZO.SHU", std::vector<uint8_t>(100, 0xEE));
  SettingsRecord settings = common::defaultSettings(ProgramId::meldor);
  settings.lessonFile.assign("ABC     .PIN");
  EXPECT_EQ(common::saveSettings(settings), platform::IO_OK);
  EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"), bytesOf(settings));
}

TEST(SaveSettings, ReportsACreationFailure) {
  testsupport::TempDir dir;
  platform::HeadlessMachine machine;
  makeCurrentFolderUnwritable(dir);
  // The failure is returned to the caller; a thrown ProgramEnd would fail this test.
  EXPECT_NE(common::saveSettings(common::defaultSettings(ProgramId::tibren)), platform::IO_OK);
  EXPECT_FALSE(std::filesystem::exists("ZUZO.SHU"));
}

}  // namespace
