// Real conditions of the file system, not simulated: a read-only folder, a
// read-only file, a file that is a folder, an unreadable file, a full disk and
// a read-only file system (a small memory file system mounted for the test,
// where the machine lets a test mount one). Each program is run whole through the save or the
// start-up that meets the condition: it shows the message or the run-time error report that belongs
// there, goes on where it should, and loses nothing. Permission bits do not bind root, so as root
// the checks run with the file-system user of an ordinary account.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "char_editor/fendu.h"
#include "common/character_file.h"
#include "common/lesson_file.h"
#include "common/settings.h"
#include "lesson_editor/meldor.h"
#include "platform/storage/folder_lock.h"
#include "tests/reliability/reliability_support.h"
#include "tests/support/other_lock.h"
#include "tests/support/temp_dir.h"
#include "trainer/tibren.h"

using platform::TraceKind;

namespace {

namespace fs = std::filesystem;
using common::ProgramId;
using reliability::Bytes;
using reliability::FolderState;

constexpr uid_t NOBODY = 65534;

// The file-system user of an ordinary account for the lifetime of the guard.
class AsOrdinaryUser {
 public:
  AsOrdinaryUser() {
    if (geteuid() == 0) {
      setfsuid(NOBODY);
      setfsgid(NOBODY);
      switched_ = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == NOBODY;
    }
  }
  ~AsOrdinaryUser() {
    if (switched_) {
      setfsuid(0);
      setfsgid(0);
    }
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

 private:
  bool switched_ = false;
};

bool canCreateIn(const fs::path& folder) {
  const fs::path probe = folder / "probe";
  const bool created = static_cast<bool>(std::ofstream(probe));
  std::error_code ignored;
  fs::remove(probe, ignored);
  return created;
}

bool canRead(const fs::path& file) {
  return static_cast<bool>(std::ifstream(file));
}

void settingsOf(ProgramId program) {
  reliability::putSettings(common::defaultSettings(program));
}

void trainerFiles() {
  settingsOf(ProgramId::tibren);
  reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
  reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
}

void meldorFiles(bool lesson) {
  settingsOf(ProgramId::meldor);
  reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
  if (lesson)
    reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
}

void fenduFiles() {
  settingsOf(ProgramId::fendu);
  reliability::putFile("SHORT.FRM", reliability::starterWithoutTwenty("SHORT.FRM"));
}

enum class Condition { readOnlyFolder, readOnlyFile, fileIsFolder, unreadableFile, readOnlyPipe };

struct Case {
  std::string name;
  Condition condition;
  std::string file;  // the file the condition is made on
  std::function<void()> setup;
  int (*entry)();
  std::string keys;
  std::string shown;  // text on the screen, or the console line
  int exitCode;
  bool changes;  // the save goes through (a writable file in a read-only folder)
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// The text as the screen shows it: a message is cut to 30 characters.
bool shows(const reliability::RunResult& run, const std::string& text) {
  for (const auto& e : run.events)
    if ((e.ev == TraceKind::text || e.ev == TraceKind::console) &&
        (e.s == text || e.s == text.substr(0, 30)))
      return true;
  return false;
}

std::vector<Case> cases() {
  const std::string fenduSave = " AN20\rYQSQ";
  const std::string meldorSave = "tAS20\rxQSQ";
  return {
      // A read-only folder: no file can be made or replaced in it.
      {"ro_folder_tibren_display_defaults", Condition::readOnlyFolder, ".", trainerFiles,
       tibrenMain, "xdL1Qq", "Disk problems writing file ", 0, false},
      {"ro_folder_tibren_test_defaults", Condition::readOnlyFolder, ".", trainerFiles, tibrenMain,
       "xtG4Qq", "Disk problems writing file ", 0, false},
      {"ro_folder_meldor_display_defaults", Condition::readOnlyFolder, ".",
       [] { meldorFiles(true); }, meldorMain, "tCL1QQ", " could not write new ", 0, false},
      {"ro_folder_fendu_display_defaults", Condition::readOnlyFolder, ".", fenduFiles, fenduMain,
       " CL2QQ", "could not write new", 0, false},
      // The file itself is writable: the character is added and sorted in place.
      {"ro_folder_fendu_save", Condition::readOnlyFolder, ".", fenduFiles, fenduMain, fenduSave,
       " old record count was: ", 0, true},
      {"ro_folder_meldor_new_lesson", Condition::readOnlyFolder, ".", [] { meldorFiles(false); },
       meldorMain, meldorSave, "Runtime error 5", 5, false},
      {"ro_folder_meldor_append", Condition::readOnlyFolder, ".", [] { meldorFiles(true); },
       meldorMain, meldorSave, "Writing to screen: ", 0, true},
      {"ro_folder_meldor_overwrite", Condition::readOnlyFolder, ".", [] { meldorFiles(true); },
       meldorMain, "tAS3\rxQSYQ", "Writing to screen: ", 0, true},
      {"ro_folder_tibren_settings_created", Condition::readOnlyFolder, ".",
       [] {
         reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
         reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
       },
       tibrenMain, "xq", "Problem writing param file", 0, false},
      {"ro_folder_meldor_settings_created", Condition::readOnlyFolder, ".", [] {}, meldorMain, "tQ",
       "could not write New Param File", 0, false},
      {"ro_folder_fendu_settings_created", Condition::readOnlyFolder, ".", [] {}, fenduMain, " Q",
       "Could not write New Param File", 0, false},
      // A read-only file in a writable folder.
      {"ro_file_settings_tibren", Condition::readOnlyFile, "ZUZO.SHU", trainerFiles, tibrenMain,
       "xtQq", "Disk problems writing file ", 0, false},
      {"ro_file_settings_fendu", Condition::readOnlyFile, "ZUZO.SHU", fenduFiles, fenduMain,
       " CL2QQ", "could not write new", 0, false},
      {"ro_file_character_fendu_save", Condition::readOnlyFile, "SHORT.FRM", fenduFiles, fenduMain,
       fenduSave, "        DISK PROBLEMS !        ", 0, false},
      {"ro_file_lesson_meldor_append", Condition::readOnlyFile, "FOREIA01.PIN",
       [] { meldorFiles(true); }, meldorMain, meldorSave, "  Disk Problems !", 0, false},
      {"ro_file_lesson_meldor_overwrite", Condition::readOnlyFile, "FOREIA01.PIN",
       [] { meldorFiles(true); }, meldorMain, "tAS3\rxQSYQ", "  Disk Problems !", 0, false},
      // A file that is a folder.
      {"folder_settings_tibren", Condition::fileIsFolder, "ZUZO.SHU", [] {}, tibrenMain, "x",
       "Disk problems", 1, false},
      {"folder_settings_meldor", Condition::fileIsFolder, "ZUZO.SHU", [] {}, meldorMain, "t",
       "disk problems reading param file", 1, false},
      {"folder_settings_fendu", Condition::fileIsFolder, "ZUZO.SHU", [] {}, fenduMain, " ",
       "Disk problems reading Param File", 1, false},
      {"folder_character_fendu_save", Condition::fileIsFolder, "SHORT.FRM",
       [] { settingsOf(ProgramId::fendu); }, fenduMain, fenduSave,
       "        DISK PROBLEMS !        ", 0, false},
      {"folder_lesson_meldor_save", Condition::fileIsFolder, "FOREIA01.PIN",
       [] { meldorFiles(false); }, meldorMain, meldorSave, "  Disk Problems !", 0, false},
      {"folder_lesson_tibren_start", Condition::fileIsFolder, "FOREIA01.PIN",
       [] {
         settingsOf(ProgramId::tibren);
         reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
       },
       tibrenMain, "x", "    Disk problems!", 0, false},
      // A file that cannot be read.
      {"unreadable_settings_tibren", Condition::unreadableFile, "ZUZO.SHU", trainerFiles,
       tibrenMain, "x", "Disk problems", 1, false},
      {"unreadable_settings_fendu", Condition::unreadableFile, "ZUZO.SHU", fenduFiles, fenduMain,
       " ", "Disk problems reading Param File", 1, false},
      {"unreadable_character_tibren", Condition::unreadableFile, "SHORT.FRM", trainerFiles,
       tibrenMain, "xq", "Disk problems!", 0, false},
      {"unreadable_character_fendu_save", Condition::unreadableFile, "SHORT.FRM", fenduFiles,
       fenduMain, fenduSave, "        DISK PROBLEMS !        ", 0, false},
      {"unreadable_lesson_meldor_save", Condition::unreadableFile, "FOREIA01.PIN",
       [] { meldorFiles(true); }, meldorMain, meldorSave, "  Disk Problems !", 0, false},
      // A read-only pipe in the place of a file: opened for reading it would
      // wait for a writer that never comes.
      {"pipe_settings_tibren", Condition::readOnlyPipe, "ZUZO.SHU", trainerFiles, tibrenMain, "x",
       "Disk problems", 1, false},
      {"pipe_settings_fendu", Condition::readOnlyPipe, "ZUZO.SHU", fenduFiles, fenduMain, " ",
       "Disk problems reading Param File", 1, false},
      {"pipe_character_tibren", Condition::readOnlyPipe, "SHORT.FRM", trainerFiles, tibrenMain,
       "xq", "Disk problems!", 0, false},
      {"pipe_character_fendu_save", Condition::readOnlyPipe, "SHORT.FRM", fenduFiles, fenduMain,
       fenduSave, "        DISK PROBLEMS !        ", 0, false},
      {"pipe_lesson_meldor_save", Condition::readOnlyPipe, "FOREIA01.PIN",
       [] { meldorFiles(true); }, meldorMain, meldorSave, "  Disk Problems !", 0, false},
  };
}

class Conditions : public testing::TestWithParam<Case> {};

TEST_P(Conditions, TheMessageShowsAndNothingIsLost) {
  const Case& c = GetParam();
  testsupport::TempDir dir;
  c.setup();
  switch (c.condition) {
    case Condition::readOnlyFolder:
      fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
      break;
    case Condition::readOnlyFile:
      fs::permissions(".", fs::perms::all);
      fs::permissions(c.file,
                      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
      break;
    case Condition::fileIsFolder:
      fs::create_directory(c.file);
      break;
    case Condition::unreadableFile:
      fs::permissions(".", fs::perms::all);
      fs::permissions(c.file, fs::perms::none);
      break;
    case Condition::readOnlyPipe:
      fs::permissions(".", fs::perms::all);
      fs::remove(c.file);
      ASSERT_EQ(mkfifo(c.file.c_str(), 0444), 0);
      break;
  }
  // Everything else stays readable and writable for the ordinary user.
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename() != c.file && entry.is_regular_file())
      fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::others_read | fs::perms::others_write);
  const FolderState before = reliability::folderState();

  reliability::RunResult run;
  {
    AsOrdinaryUser user;
    const bool conditionHolds = c.condition == Condition::readOnlyFolder ? !canCreateIn(".")
                                : c.condition == Condition::readOnlyFile
                                    ? !static_cast<bool>(std::ofstream(c.file, std::ios::app))
                                : c.condition == Condition::unreadableFile ? !canRead(c.file)
                                                                           : true;
    if (!conditionHolds) {
      fs::permissions(".", fs::perms::all);
      GTEST_SKIP() << "the condition cannot be made here (permissions do not bind this user)";
    }
    alarm(60);  // a run that waits on the pipe ends the test here
    run = reliability::runProgram(c.entry, c.keys);
    alarm(0);
  }
  fs::permissions(".", fs::perms::all);
  EXPECT_TRUE(shows(run, c.shown)) << "\"" << c.shown << "\" not shown";
  EXPECT_EQ(run.exitCode, c.exitCode);
  if (c.exitCode > 1) {
    EXPECT_TRUE(run.reportsRuntimeError());
  }
  const FolderState after = reliability::folderState();
  if (c.changes) {
    EXPECT_TRUE(after != before);
    EXPECT_EQ(after.size(), before.size());
  } else {
    EXPECT_TRUE(after == before) << "a file changed, appeared or went";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Conditions, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Names of data files in ZUZO.SHU that leave the program's folder (written by
// other means: the programs' own dialogs never make them). Each field is read
// by each program that uses it; the name is refused with the program's
// disk-problem message, and nothing outside the folder, nor a device, is read
// or written.
TEST(NamesFromTheSettings, ANameThatLeavesTheFolderIsRefused) {
  struct NameCase {
    const char* name;
    ProgramId program;
    int (*entry)();
    bool lessonField;  // lessonFile, else characterFile
    std::string value;
    std::string keys;
    std::string shown;
  };
  const std::string meldorSave = "tAS20\rxQSQ";
  const NameCase cases[] = {
      {"meldor_save_lesson_up", ProgramId::meldor, meldorMain, true, "../outside/vic", meldorSave,
       "  Disk Problems !"},
      {"meldor_save_lesson_absolute", ProgramId::meldor, meldorMain, true, "ABSOLUTE", meldorSave,
       "  Disk Problems !"},
      {"meldor_save_lesson_device", ProgramId::meldor, meldorMain, true, "NUL     .PIN", meldorSave,
       "  Disk Problems !"},
      {"meldor_retrieve_lesson", ProgramId::meldor, meldorMain, true, "../outside/L.PIN", "tR3\rYQ",
       "  Disk Problems !"},
      {"meldor_display_characters", ProgramId::meldor, meldorMain, false, "../outside/C.FRM",
       "tR3\rYQ", "  Disk Problems !"},
      {"tibren_lesson", ProgramId::tibren, tibrenMain, true, "../outside/L.PIN", "x",
       "    Disk problems!"},
      {"tibren_characters", ProgramId::tibren, tibrenMain, false, "../outside/C.FRM", "xq",
       "Disk problems!"},
      {"fendu_listing", ProgramId::fendu, fenduMain, false, "../outside/C.FRM", " LQ",
       "  Disk problems or no file    "},
      {"fendu_listing_dot_dot", ProgramId::fendu, fenduMain, false, "..", " LQ",
       "  Disk problems or no file    "},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    fs::create_directory("outside");
    fs::create_directory("data");
    // What the names point at outside: a text file of the user's, and sound
    // data files that the programs would take.
    fs::current_path("outside");
    reliability::putFile("vic", Bytes{'k', 'e', 'e', 'p', '\n'});
    reliability::putFile("L.PIN", reliability::starterFile("FOREIA01.PIN"));
    reliability::putFile("C.FRM", reliability::starterFile("SHORT.FRM"));
    const FolderState outsideBefore = reliability::folderState();
    fs::current_path(dir.path() / "data");
    reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
    reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
    common::SettingsRecord settings = common::defaultSettings(c.program);
    // An absolute name fits the field's 15 characters only near the root.
    const std::string absolute = "/tmp/fc-" + std::to_string(::getpid() % 100000);
    if (c.value == "ABSOLUTE")
      std::ofstream(absolute) << "keep\n";
    const std::string value = c.value == "ABSOLUTE" ? absolute : c.value;
    (c.lessonField ? settings.lessonFile : settings.characterFile).assign(value);
    reliability::putSettings(settings);
    const FolderState before = reliability::folderState();

    const reliability::RunResult run = reliability::runProgram(c.entry, c.keys);
    EXPECT_TRUE(shows(run, c.shown)) << "\"" << c.shown << "\" not shown";
    EXPECT_FALSE(run.reportsRuntimeError());
    EXPECT_TRUE(reliability::folderState() == before) << "a file of the folder changed";
    fs::current_path(dir.path() / "outside");
    EXPECT_TRUE(reliability::folderState() == outsideBefore) << "a file outside changed";
    fs::current_path(dir.path());
    if (c.value == "ABSOLUTE") {
      std::ifstream kept(absolute);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "keep\n");
      fs::remove(absolute);
    }
  }
}

// The file-system user (and group) of another account for the lifetime of the
// guard; only root can take one, so the tests below skip for anyone else.
class AsUser {
 public:
  explicit AsUser(uid_t user) {
    setfsgid(user);
    setfsuid(user);
  }
  ~AsUser() {
    setfsuid(0);
    setfsgid(0);
  }
  AsUser(const AsUser&) = delete;
  AsUser& operator=(const AsUser&) = delete;
};

constexpr uid_t OTHER_USER = 65533;  // no account needed: a number is a user to the kernel

struct Owners {
  uid_t user;
  gid_t group;
  mode_t mode;
  bool operator==(const Owners&) const = default;
};

Owners ownersOf(const std::string& name) {
  struct stat status {};
  ::stat(name.c_str(), &status);
  return {status.st_uid, status.st_gid, status.st_mode & 07777};
}

// Saves of a file owned by another user: in a shared folder with the sticky
// bit (mode 1777), where only the owner may rename over the file, the save
// goes in place (it ended with run-time error 101, the work lost); and a save
// by copy keeps the file's owner, group and rights (root's save made the file
// root's, and the owner's next save wrote nothing).
TEST(SharedFolders, ASaveOfAnotherUsersFileKeepsItAndItsOwner) {
  if (geteuid() != 0)
    GTEST_SKIP() << "two users are needed: only root can act as another";
  struct SaveCase {
    const char* name;
    bool sticky;  // the folder 1777 and the save made by OTHER_USER; else root's, in 0755
    const char* file;
    mode_t mode;
    int (*entry)();
    std::string keys;
    std::string shown;
  };
  const SaveCase cases[] = {
      {"sticky_fendu_save", true, "SHORT.FRM", 0666, fenduMain, " AN20\rYQSQ",
       " old record count was: "},
      {"sticky_meldor_overwrite", true, "FOREIA01.PIN", 0666, meldorMain, "tAS3\rxQSYQ",
       "Writing to screen: "},
      {"sticky_meldor_append", true, "FOREIA01.PIN", 0666, meldorMain, "tAS20\rxQSQ",
       "Writing to screen: "},
      {"owner_kept_fendu_save", false, "SHORT.FRM", 0664, fenduMain, " AN20\rYQSQ",
       " old record count was: "},
      {"owner_kept_meldor_overwrite", false, "FOREIA01.PIN", 0664, meldorMain, "tAS3\rxQSYQ",
       "Writing to screen: "},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    reliability::putFile("SHORT.FRM", reliability::starterWithoutTwenty("SHORT.FRM"));
    reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
    reliability::putSettings(
        common::defaultSettings(c.entry == fenduMain ? ProgramId::fendu : ProgramId::meldor));
    ::chmod("ZUZO.SHU", 0666);
    ASSERT_EQ(::chown(c.file, NOBODY, NOBODY), 0);
    ASSERT_EQ(::chmod(c.file, c.mode), 0);
    ASSERT_EQ(::chmod(".", c.sticky ? 01777 : 0755), 0);
    const Owners owners = ownersOf(c.file);
    const Bytes before = testsupport::readFileBytes(c.file);
    reliability::RunResult run;
    if (c.sticky) {
      AsUser other(OTHER_USER);
      run = reliability::runProgram(c.entry, c.keys);
    } else {
      run = reliability::runProgram(c.entry, c.keys);
    }
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(run.reportsRuntimeError());
    EXPECT_TRUE(shows(run, c.shown)) << "\"" << c.shown << "\" not shown";
    EXPECT_NE(testsupport::readFileBytes(c.file), before) << "not saved";
    EXPECT_TRUE(ownersOf(c.file) == owners) << "owner, group or rights changed";
    ::chmod(".", 0755);
  }
}

// Another user who may read the folder but not write it holds every lock
// that user can take (the folder itself, locked shared as the programs did
// it; the lock file, which that user cannot open; the programs' own shared
// lock, in which such a reader takes no part): root's save goes through at
// once. It used to wait for the lock and show the disk-problem messages.
TEST(SharedFolders, AReaderWhoCannotWriteTheFolderHoldsUpNoSave) {
  if (geteuid() != 0)
    GTEST_SKIP() << "two users are needed: only root can act as another";
  testsupport::TempDir dir;
  ::chmod(".", 0755);
  fenduFiles();
  {
    platform::FolderLock first;  // the lock file made, as any save makes it
    ASSERT_EQ(first.take("SHORT.FRM", platform::LockKind::exclusive), platform::IO_OK);
  }
  const Bytes before = testsupport::readFileBytes("SHORT.FRM");
  int folder = -1, lockFile = -1;
  platform::FolderLock reader;
  {
    AsUser other(NOBODY);
    folder = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    EXPECT_EQ(::flock(folder, LOCK_SH), 0);
    lockFile = ::open(platform::LOCK_FILE_NAME, O_RDONLY);
    EXPECT_LT(lockFile, 0) << "a reader could open the lock file";
    EXPECT_EQ(reader.take("SHORT.FRM", platform::LockKind::shared), platform::IO_OK);
  }
  platform::setLockWait_ms(300);
  const reliability::RunResult run = reliability::runProgram(fenduMain, " AN20\rYQSQ");
  platform::setLockWait_ms(platform::LOCK_WAIT_MS);
  ::close(folder);
  if (lockFile >= 0)
    ::close(lockFile);
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_FALSE(shows(run, " Disk Problems!"));
  EXPECT_TRUE(shows(run, " old record count was: "));
  EXPECT_NE(testsupport::readFileBytes("SHORT.FRM"), before) << "not saved";
}

// A data file that is a symbolic link into another folder is locked where
// the file is: a save through the link waits for a lock taken on the file's
// own folder (it took the link's folder's and went through, so that two saves
// at once lost one), and then writes the file there, the link kept.
TEST(LinksIntoAnotherFolder, TheSaveTakesTheLockOfTheFilesFolder) {
  struct LinkCase {
    const char* name;
    int (*entry)();
    ProgramId program;
    const char* file;
    std::string keys;
    std::string refused;  // shown while the other folder is locked
    std::string saved;
  };
  const LinkCase cases[] = {
      {"fendu_save", fenduMain, ProgramId::fendu, "SHORT.FRM", " AN20\rYQSQ",
       "        DISK PROBLEMS !        ", " old record count was: "},
      {"meldor_append", meldorMain, ProgramId::meldor, "FOREIA01.PIN", "tAS20\rxQSQ",
       "  Disk Problems !", "Writing to screen: "},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    fs::create_directory("A");
    fs::create_directory("B");
    fs::current_path("A");
    reliability::putFile("SHORT.FRM", reliability::starterWithoutTwenty("SHORT.FRM"));
    reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
    const Bytes before = testsupport::readFileBytes(c.file);
    fs::current_path(dir.path() / "B");
    reliability::putSettings(common::defaultSettings(c.program));
    reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
    fs::remove(c.file);
    fs::create_symlink(std::string("../A/") + c.file, c.file);
    platform::setLockWait_ms(200);
    reliability::RunResult run;
    {
      testsupport::OtherProgramsLock other(LOCK_EX, dir.path() / "A");
      ASSERT_TRUE(other.locked());
      run = reliability::runProgram(c.entry, c.keys);
    }
    platform::setLockWait_ms(platform::LOCK_WAIT_MS);
    EXPECT_TRUE(shows(run, c.refused)) << "saved while the file's folder was locked";
    EXPECT_EQ(testsupport::readFileBytes(dir.path() / "A" / c.file), before);
    run = reliability::runProgram(c.entry, c.keys);
    EXPECT_TRUE(shows(run, c.saved));
    EXPECT_NE(testsupport::readFileBytes(dir.path() / "A" / c.file), before);
    EXPECT_TRUE(fs::is_symlink(c.file));
    fs::current_path(dir.path());
  }
}

// A small memory file system in a mount namespace of the test's own, so that
// nothing outside sees it: filled up, it is a full disk; mounted read-only, a
// read-only file system.
class SmallFileSystem : public testing::Test {
 protected:
  void SetUp() override {
    if (unshare(CLONE_NEWNS) != 0 ||
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace here (" << std::strerror(errno) << ")";
    disk_ = dir_.path() / "disk";
    fs::create_directory(disk_);
    if (mount("tmpfs", disk_.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "no small file system can be mounted here (" << std::strerror(errno) << ")";
    mounted_ = true;
    fs::current_path(disk_);
  }
  void TearDown() override {
    if (mounted_) {
      fs::current_path(dir_.path());
      umount2(disk_.c_str(), MNT_DETACH);
    }
  }
  // Fills what is left of the disk.
  static void fill() {
    std::ofstream filler("FILLER", std::ios::binary);
    const std::vector<char> block(4096, 'F');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) &&
           filler.flush()) {
    }
    filler.clear();
    for (int i = 0; i < 4096 && filler.put('F') && filler.flush(); ++i) {
    }
  }
  testsupport::TempDir dir_;
  fs::path disk_;
  bool mounted_ = false;
};

struct MountedCase {
  std::string name;
  std::function<void()> setup;
  int (*entry)();
  std::string keys;
  std::string shown;
  int exitCode;
  // Written in place, as no copy fits on the full disk (an overwrite, an
  // append into the slack of the file's last page); else nothing changes.
  bool inPlace = false;
};

// A character file of 19 records ends 30 bytes short of a page: on a full disk
// not even the new character fits in place.
void fenduFilesEndingAtAPage() {
  fenduFiles();
  const Bytes all = reliability::starterWithoutTwenty("SHORT.FRM");
  reliability::putFile("SHORT.FRM",
                       Bytes(all.begin(), all.begin() + 19 * common::CHARACTER_RECORD_SIZE));
}

TEST_F(SmallFileSystem, OnAFullDiskEverySaveFailsCleanlyOrIsWrittenInPlace) {
  const MountedCase fullCases[] = {
      {"meldor_overwrite", [] { meldorFiles(true); }, meldorMain, "tAS3\rxQSYQ",
       "Writing to screen: ", 0, true},
      {"fendu_overwrite", fenduFiles, fenduMain, " AN7\rYQSYQ", "this number. Okay overwrite (N/Y)",
       0, true},
      {"fendu_save_fits", fenduFiles, fenduMain, " AN20\rYQSQ", " old record count was: ", 0, true},
      {"fendu_save", fenduFilesEndingAtAPage, fenduMain, " AN20\rYQSQ", "Runtime error 101", 101},
      {"fendu_display_defaults", fenduFiles, fenduMain, " CL2QQ", "Runtime error 101", 101},
      // 17 records end 101 bytes short of a page, so the disk has no room left
      // even inside the file's last page.
      {"meldor_append",
       [] {
         meldorFiles(true);
         Bytes lesson = reliability::starterFile("FOREIA01.PIN");
         const Bytes screen(lesson.end() - common::LESSON_SCREEN_SIZE, lesson.end());
         while (lesson.size() < 17u * common::LESSON_SCREEN_SIZE)
           lesson.insert(lesson.end(), screen.begin(), screen.end());
         reliability::putFile("FOREIA01.PIN", lesson);
       },
       meldorMain, "tAS20\rxQSQ", " could not write file ", 0},
      {"meldor_new_lesson", [] { meldorFiles(false); }, meldorMain, "tAS20\rxQSQ",
       " could not write file ", 0},
      {"tibren_test_defaults", trainerFiles, tibrenMain, "xtG4Qq", "Runtime error 101", 101},
      {"tibren_settings_created",
       [] {
         reliability::putFile("SHORT.FRM", reliability::starterFile("SHORT.FRM"));
         reliability::putFile("FOREIA01.PIN", reliability::starterFile("FOREIA01.PIN"));
       },
       tibrenMain, "xq", "Problem writing param file", 0},
  };
  for (const MountedCase& c : fullCases) {
    SCOPED_TRACE(c.name);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.setup();
    fill();
    const FolderState before = reliability::folderState();
    const reliability::RunResult run = reliability::runProgram(c.entry, c.keys);
    EXPECT_TRUE(shows(run, c.shown)) << "\"" << c.shown << "\" not shown";
    EXPECT_EQ(run.exitCode, c.exitCode);
    const FolderState after = reliability::folderState();
    if (c.inPlace) {
      EXPECT_TRUE(after != before) << "nothing was written";
      EXPECT_EQ(after.size(), before.size()) << "a file appeared or went";
    } else {
      EXPECT_TRUE(after == before) << "a file changed, appeared or went";
    }
  }
}

// A read-only file system: even root cannot write there.
TEST_F(SmallFileSystem, OnAReadOnlyFileSystemEverySaveIsRefusedWithItsMessage) {
  const MountedCase cases[] = {
      {"fendu_save", fenduFiles, fenduMain, " AN20\rYQSQ", "        DISK PROBLEMS !        ", 0},
      {"fendu_display_defaults", fenduFiles, fenduMain, " CL2QQ", "could not write new", 0},
      {"meldor_append", [] { meldorFiles(true); }, meldorMain, "tAS20\rxQSQ", "  Disk Problems !",
       0},
      {"meldor_new_lesson", [] { meldorFiles(false); }, meldorMain, "tAS20\rxQSQ",
       "Runtime error 5", 5},
      {"tibren_test_defaults", trainerFiles, tibrenMain, "xtG4Qq", "Disk problems writing file ",
       0},
  };
  for (const MountedCase& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT, nullptr), 0)
        << std::strerror(errno);
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
    c.setup();
    const FolderState before = reliability::folderState();
    ASSERT_EQ(mount(nullptr, disk_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    const reliability::RunResult run = reliability::runProgram(c.entry, c.keys);
    EXPECT_TRUE(shows(run, c.shown)) << "\"" << c.shown << "\" not shown";
    EXPECT_EQ(run.exitCode, c.exitCode);
    EXPECT_TRUE(reliability::folderState() == before) << "a file changed, appeared or went";
  }
}

}  // namespace
