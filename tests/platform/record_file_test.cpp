#include "platform/storage/record_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal/fault_injection.h"
#include "platform/internal/system_calls.h"
#include "platform/storage/text_log.h"
#include "tests/support/faults.h"
#include "tests/support/other_lock.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Root may write anywhere; the tests of read-only files and folders run their
// critical step as an ordinary user.
class AsOrdinaryUser {
 public:
  // Only the effective ids change, so the process can become root again. When the test is not run
  // by root, both flags stay false and the destructor has nothing to undo.
  AsOrdinaryUser() {
    if (geteuid() != 0)
      return;  // already one
    // The group goes first: once the user is no longer root, the system would refuse to change the
    // group.
    if (setegid(65534) != 0) {
      failed_ = true;
    } else if (seteuid(65534) != 0) {
      // The group has already changed here, so it is put back before the failure is reported;
      // going on with a half-changed identity would spoil later tests.
      failed_ = true;
      if (setegid(0) != 0)
        std::abort();
    } else {
      dropped_ = true;
    }
  }
  ~AsOrdinaryUser() {
    // The reverse order of the constructor: the user must be root again before the group can be
    // set to 0. Later tests count on the first identity, so a failure ends the run.
    if (dropped_ && (seteuid(0) != 0 || setegid(0) != 0))
      std::abort();
  }
  // A copy would switch back to root a second time, possibly while another object still needs the
  // ordinary user.
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;
  bool failed() const { return failed_; }

 private:
  bool dropped_ = false;
  bool failed_ = false;
};

// Lists what a user would see in the folder. Lock files are left out because locking may put one
// there, and the names are sorted because directory iteration has no fixed order.
std::vector<std::string> folderNames(const fs::path& folder = ".") {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    if (!testsupport::isLockFile(entry.path()))
      names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(RecordFileOpen, ResultCodes) {
  testsupport::TempDir dir;
  fs::create_directory("SHORT.FRM");
  testsupport::writeFileBytes("LONG.FRM", {1, 2, 3, 4});
  struct Case {
    const char* name;
    platform::IoResult code;
  };
  // A missing last part is "file not found", but a missing folder, or a plain file used as one, is
  // "path not found".
  const Case cases[] = {
      {"MISSING.PIN", platform::IO_FILE_NOT_FOUND},
      {"NOFOLDER/X.PIN", platform::IO_PATH_NOT_FOUND},
      {"LONG.FRM/X.PIN", platform::IO_PATH_NOT_FOUND},
      {"SHORT.FRM", platform::IO_ACCESS_DENIED},  // a folder with the file's name
      {"", platform::IO_FILE_NOT_FOUND},
      {"LONG.FRM", platform::IO_OK},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform::RecordFile file;
    EXPECT_EQ(file.open(c.name, 2), c.code) << c.name;
    EXPECT_EQ(file.isOpen(), c.code == platform::IO_OK) << c.name;
  }
}

TEST(RecordFileOpen, TrailingBlanksDroppedAndLetterCaseMatched) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("foreia01.pin", {9, 9});
  EXPECT_EQ(platform::resolveFileName("FOREIA01.PIN   "), "foreia01.pin");
  // With no file of that name in any case, the name keeps its own letters and loses only the
  // blanks.
  EXPECT_EQ(platform::resolveFileName("NEW.PIN  "), "NEW.PIN");
  platform::RecordFile file;
  ASSERT_EQ(file.open("FOREIA01.PIN ", 2), platform::IO_OK);
  EXPECT_EQ(file.count(), 1);

  // The exact name wins over one that differs in case.
  testsupport::writeFileBytes("FOREIA01.PIN", {1, 1, 1, 1});
  // Both spellings are in the folder now, so this needs a file system that tells letter case
  // apart.
  EXPECT_EQ(platform::resolveFileName("FOREIA01.PIN"), "FOREIA01.PIN");
  // A rewrite replaces the file that is there under another case, adds none.
  fs::remove("FOREIA01.PIN");
  // No spelling matches exactly, so the one on disk is taken and its name kept.
  ASSERT_EQ(platform::rewriteFile("Foreia01.Pin", 2, {{5, 6}}), platform::IO_OK);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"foreia01.pin"});
  EXPECT_EQ(testsupport::readFileBytes("foreia01.pin"), (Bytes{5, 6}));
}

// Only the blanks right before the dot and at the end go. The one inside "AB CD" belongs to the
// name and stays.
TEST(RecordFileOpen, BlanksThatPadTheNameBeforeItsExtensionAreDropped) {
  testsupport::TempDir dir;
  EXPECT_EQ(platform::resolveFileName("ABC     .PIN   "), "ABC.PIN");
  EXPECT_EQ(platform::resolveFileName("AB CD   .PIN"), "AB CD.PIN");
  EXPECT_EQ(platform::resolveFileName("SHORT.FRM      "), "SHORT.FRM");
  EXPECT_EQ(platform::resolveFileName("NOEXT   "), "NOEXT");
  ASSERT_EQ(platform::rewriteFile("ABC     .PIN", 2, {{1, 2}}), platform::IO_OK);
  EXPECT_EQ(folderNames(), std::vector<std::string>{"ABC.PIN"});
  platform::RecordFile file;
  EXPECT_EQ(file.open("ABC     .PIN", 2), platform::IO_OK);
}

TEST(RecordFileAccess, CountReadWriteAndEnd) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("F.DAT", {1, 2, 3, 4, 5, 6, 7});  // two records and a partial one
  platform::RecordFile file;
  ASSERT_EQ(file.open("F.DAT", 3), platform::IO_OK);
  // Seven bytes at 3 a record make two whole records; the byte left over is not counted.
  EXPECT_EQ(file.count(), 2);
  Bytes record(3);
  EXPECT_FALSE(file.atEnd());
  EXPECT_EQ(file.readNext(record.data()), platform::IO_OK);
  EXPECT_EQ(record, (Bytes{1, 2, 3}));
  EXPECT_EQ(file.readNext(record.data()), platform::IO_OK);
  EXPECT_EQ(record, (Bytes{4, 5, 6}));
  EXPECT_TRUE(file.atEnd());
  // Only the byte 7 is left, which is no whole record, so this is an error and not a short read.
  EXPECT_EQ(file.readNext(record.data()), platform::IO_READ_ERROR);
  EXPECT_EQ(file.read(-1, record.data()), platform::IO_READ_ERROR);

  // Appending at the count writes over the partial record.
  Bytes appended = {8, 8, 8};
  // Record 2 starts at byte 6, where the leftover byte lies, so the file grows from 7 to 9 bytes.
  EXPECT_EQ(file.write(2, appended.data()), platform::IO_OK);
  EXPECT_EQ(file.count(), 3);
  // With a count of 3, index 3 would append; index 4 would leave a gap and is refused.
  EXPECT_EQ(file.write(4, appended.data()), platform::IO_WRITE_ERROR);  // past the end
  Bytes changed = {0, 0, 0};
  EXPECT_EQ(file.write(0, changed.data()), platform::IO_OK);
  EXPECT_EQ(file.read(1, record.data()), platform::IO_OK);
  EXPECT_EQ(record, (Bytes{4, 5, 6}));
  EXPECT_EQ(file.close(), platform::IO_OK);
  EXPECT_FALSE(file.isOpen());
  EXPECT_EQ(testsupport::readFileBytes("F.DAT"), (Bytes{0, 0, 0, 4, 5, 6, 8, 8, 8}));
  EXPECT_EQ(file.read(0, record.data()), platform::IO_READ_ERROR);
}

// A file without write permission is read-only by its own bits, whoever runs
// the program: root, whom no permission binds, included.
TEST(RecordFileAccess, ReadOnlyFileIsReadOnlyForEveryUser) {
  for (const bool ordinary : {false, true}) {
    SCOPED_TRACE(ordinary ? "as an ordinary user" : "as the user running the test");
    testsupport::TempDir dir;
    testsupport::writeFileBytes("R.DAT", {1, 2});
    fs::permissions("R.DAT",
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Declared after the folder, so it is destroyed first and the folder is removed under the
    // first identity again.
    std::optional<AsOrdinaryUser> user;
    if (ordinary) {
      user.emplace();
      if (user->failed())
        GTEST_SKIP() << "cannot act as an ordinary user";
    }
    platform::RecordFile file;
    // A caller that says it needs writing is refused at the open. The default opens the file for
    // reading and refuses each later change instead.
    EXPECT_EQ(file.open("R.DAT", 2, platform::Needs::writing), platform::IO_ACCESS_DENIED);
    ASSERT_EQ(file.open("R.DAT", 2), platform::IO_OK);
    Bytes record(2);
    EXPECT_EQ(file.read(0, record.data()), platform::IO_OK);
    EXPECT_EQ(file.write(0, record.data()), platform::IO_ACCESS_DENIED);
    // Index 1 equals the count, so this is an append; it is refused like the overwrite before it.
    EXPECT_EQ(file.write(1, record.data()), platform::IO_ACCESS_DENIED);
    EXPECT_EQ(file.replaceAll({{3, 3}}), platform::IO_ACCESS_DENIED);
    file.close();
    EXPECT_EQ(platform::rewriteFile("R.DAT", 2, {{3, 3}}), platform::IO_ACCESS_DENIED);
    EXPECT_EQ(testsupport::readFileBytes("R.DAT"), (Bytes{1, 2}));
    EXPECT_EQ(folderNames(), std::vector<std::string>{"R.DAT"});
  }
}

// Where no copy can be made beside the file (a read-only folder), the file is
// replaced in place, and a write that fails there is taken back.
TEST(RecordFileAccess, WithoutRoomForACopyTheFileIsReplacedInPlace) {
  struct Case {
    const char* name;
    bool failingWrite;
    platform::IoResult result;
    Bytes after;
  };
  const Bytes old = {1, 1, 3, 3};
  for (const Case& c : {Case{"written", false, platform::IO_OK, {1, 1, 2, 2, 3, 3}},
                        Case{"taken back", true, platform::IO_WRITE_ERROR, old}}) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::writeFileBytes("F.DAT", old);
    // The file itself is open to all, so only the folder's bits, set next, stand in the way of a
    // copy.
    fs::permissions("F.DAT", fs::perms::all);
    fs::permissions(".", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_read |
                             fs::perms::others_exec);
    {
      // The inner block ends the change of user before the checks below and before the folder is
      // removed.
      AsOrdinaryUser user;
      if (user.failed())
        GTEST_SKIP() << "cannot act as an ordinary user";
      platform::RecordFile file;
      ASSERT_EQ(file.open("F.DAT", 2, platform::Needs::writing), platform::IO_OK);
      // Armed after the open, so the count starts with the writes of replaceAll. The fault lets a
      // part through before it fails, which leaves something to take back.
      if (c.failingWrite)
        platform::faults::arm(
            {platform::faults::Call::write, 1, platform::faults::Repeat::once, ENOSPC, true});
      EXPECT_EQ(file.replaceAll({{1, 1}, {2, 2}, {3, 3}}), c.result);
      platform::faults::disarm();
      // The count must follow the outcome: 6 bytes give 3 records when written, 4 bytes give 2
      // when taken back.
      EXPECT_EQ(file.count(), static_cast<long>(c.after.size() / 2));
    }
    EXPECT_EQ(testsupport::readFileBytes("F.DAT"), c.after);
    EXPECT_EQ(folderNames(), std::vector<std::string>{"F.DAT"});
  }
}

// Records of a big file, each telling its own index, so any mix-up shows.
Bytes indexedRecords(long count, int size) {
  Bytes bytes;
  // Byte k of a record holds byte k % 3 of the index, plus k. Record 1500 is 5 * 256 + 220, so it
  // begins with 220, 5 + 1 = 6 and 0 + 2 = 2. Sums over 255 wrap around.
  for (long i = 0; i < count; ++i)
    for (int k = 0; k < size; ++k) bytes.push_back(static_cast<uint8_t>((i >> (8 * (k % 3))) + k));
  return bytes;
}

// The index must lie within the bytes, as nothing here checks it.
Bytes recordOf(const Bytes& bytes, long index, int size) {
  return Bytes(bytes.begin() + index * size, bytes.begin() + (index + 1) * size);
}

// Reading in order goes through blocks read ahead; reading out of order, and
// writing, must still see every record as it is.
TEST(RecordFileAccess, ReadingAheadKeepsEveryRecordAndSeesOwnWrites) {
  testsupport::TempDir dir;
  constexpr int SIZE = 214;
  constexpr long COUNT = 3000;  // 640 KB: several blocks of the largest size
  Bytes bytes = indexedRecords(COUNT, SIZE);
  bytes.push_back(0xEE);  // a partial record at the end is no record
  testsupport::writeFileBytes("BIG.FRM", bytes);
  platform::RecordFile file;
  ASSERT_EQ(file.open("BIG.FRM", SIZE), platform::IO_OK);
  ASSERT_EQ(file.count(), COUNT);
  Bytes record(SIZE);
  long read = 0;
  for (; !file.atEnd(); ++read) {
    ASSERT_EQ(file.readNext(record.data()), platform::IO_OK) << read;
    ASSERT_EQ(record, recordOf(bytes, read, SIZE)) << read;
  }
  EXPECT_EQ(read, COUNT);
  EXPECT_EQ(file.readNext(record.data()), platform::IO_READ_ERROR);
  // The last record, the first, a step forward in the middle, a jump back, and then the record
  // after the earlier pair: orders in which a block kept from before could be mistaken for the
  // right one.
  for (long index : {2999L, 0L, 1500L, 1501L, 7L, 1502L}) {
    SCOPED_TRACE(index);
    ASSERT_EQ(file.read(index, record.data()), platform::IO_OK) << index;
    EXPECT_EQ(record, recordOf(bytes, index, SIZE)) << index;
  }

  // Our own writes: a record replaced inside the block just read, an append.
  for (long i = 0; i < 20; ++i) ASSERT_EQ(file.read(i, record.data()), platform::IO_OK);
  const Bytes changed(SIZE, 0x55);
  // Record 10 was among the 20 just read, so a block kept in memory would still show its old bytes
  // unless the write reaches it too.
  ASSERT_EQ(file.write(10, changed.data()), platform::IO_OK);
  ASSERT_EQ(file.read(10, record.data()), platform::IO_OK);
  EXPECT_EQ(record, changed);
  // A read by index also moves the place of readNext, so record 11 follows record 10.
  ASSERT_EQ(file.readNext(record.data()), platform::IO_OK);
  EXPECT_EQ(record, recordOf(bytes, 11, SIZE));
  // Writing at the count appends, and the new record starts where the odd byte 0xEE lies.
  ASSERT_EQ(file.write(COUNT, changed.data()), platform::IO_OK);
  EXPECT_EQ(file.count(), COUNT + 1);
  ASSERT_EQ(file.read(COUNT, record.data()), platform::IO_OK);
  EXPECT_EQ(record, changed);
  EXPECT_TRUE(file.atEnd());
  file.close();
  // The expected file is built from the same steps: record 10 changed, the odd byte dropped, the
  // new record added. The byte must go before the insert, or the last record would be shifted by
  // one.
  std::copy(changed.begin(), changed.end(), bytes.begin() + 10 * SIZE);
  bytes.pop_back();  // the append wrote over the partial record
  bytes.insert(bytes.end(), changed.begin(), changed.end());
  EXPECT_EQ(testsupport::readFileBytes("BIG.FRM"), bytes);
}

// A file that ends early under the reader (cut by someone else, or unreadable
// past a point) fails the first record that is not there whole, however far
// the reading had gone ahead, and every record before it reads.
TEST(RecordFileAccess, ARecordThatCannotBeReadWholeIsAReadError) {
  testsupport::TempDir dir;
  constexpr int SIZE = 100;
  const Bytes bytes = indexedRecords(2000, SIZE);
  for (const long cut : {3L, 700L, 1234L}) {
    SCOPED_TRACE(cut);
    testsupport::writeFileBytes("CUT.FRM", bytes);
    platform::RecordFile file;
    ASSERT_EQ(file.open("CUT.FRM", SIZE), platform::IO_OK);
    // The cut comes after the open, when the file has already been measured at 2000 records. It
    // leaves half a record: for a cut of 3 the file has 350 bytes, so records 0 to 2 are whole and
    // record 3 has only 50 bytes.
    ASSERT_EQ(truncate("CUT.FRM", cut * SIZE + SIZE / 2), 0);
    Bytes record(SIZE);
    for (long i = 0; i < cut; ++i) {
      ASSERT_EQ(file.readNext(record.data()), platform::IO_OK) << i;
      ASSERT_EQ(record, recordOf(bytes, i, SIZE)) << i;
    }
    EXPECT_EQ(file.readNext(record.data()), platform::IO_READ_ERROR);
    // The failure is lasting and tied to the record: asking by index fails again, while the record
    // before it still reads.
    EXPECT_EQ(file.read(cut, record.data()), platform::IO_READ_ERROR);
    EXPECT_EQ(file.read(cut - 1, record.data()), platform::IO_OK);
  }
}

// A read fault is aimed at a record, not at a system call: it hits the Nth
// record read wherever the read-ahead's blocks begin and end, and the records
// around it read whole.
TEST(RecordFileAccess, AReadFaultHitsTheNthRecordReadWhateverTheBlocks) {
  testsupport::TempDir dir;
  constexpr int SIZE = 100;
  constexpr long COUNT = 2000;  // single reads, then blocks of 40, 80, ... records
  const Bytes bytes = indexedRecords(COUNT, SIZE);
  testsupport::writeFileBytes("BIG.FRM", bytes);
  Bytes record(SIZE);
  {
    platform::RecordFile file;
    ASSERT_EQ(file.open("BIG.FRM", SIZE), platform::IO_OK);
    // Counts the calls without making one fail. The total must equal the number of records, though
    // blocks need fewer system calls.
    platform::faults::countOnly();
    while (!file.atEnd()) ASSERT_EQ(file.readNext(record.data()), platform::IO_OK);
    EXPECT_EQ(platform::faults::calls(platform::faults::Call::read), COUNT);
    platform::faults::disarm();
  }
  // Eight single reads and a first block of 40 end at reads 8 and 48, so 8, 9, 48 and 49 lie on
  // both sides of those edges. The first and the last read are tried as well.
  for (const long nth : {1L, 8L, 9L, 48L, 49L, 700L, COUNT}) {
    SCOPED_TRACE("record read #" + std::to_string(nth));
    platform::RecordFile file;
    ASSERT_EQ(file.open("BIG.FRM", SIZE), platform::IO_OK);
    // Armed after the open, so read number 1 is record 0.
    testsupport::ArmedFaults armed(
        {platform::faults::Call::read, nth, platform::faults::Repeat::once, EIO});
    for (long i = 0; i < COUNT; ++i) {
      // Faults are counted from 1 and records from 0, so fault 49 hits record 48. The fault
      // strikes once, and every later record must read whole.
      if (i == nth - 1) {
        ASSERT_EQ(file.read(i, record.data()), platform::IO_READ_ERROR) << i;
        continue;
      }
      ASSERT_EQ(file.read(i, record.data()), platform::IO_OK) << i;
      ASSERT_EQ(record, recordOf(bytes, i, SIZE)) << i;
    }
    EXPECT_EQ(platform::faults::injected(), 1);
  }
}

// A copy goes to the disk many records a call; a fault still lands on the
// record it is aimed at, and the old file stays.
TEST(RewriteFile, AFaultCanHitAnyRecordOfALargeCopy) {
  testsupport::TempDir dir;
  constexpr int SIZE = 3;
  constexpr long COUNT = 2500;  // more records than one call takes
  const Bytes bytes = indexedRecords(COUNT, SIZE);
  std::vector<Bytes> records;
  for (long i = 0; i < COUNT; ++i) records.push_back(recordOf(bytes, i, SIZE));
  const Bytes old = {1, 2, 3};

  platform::faults::countOnly();
  ASSERT_EQ(platform::rewriteFile("A.DAT", SIZE, records), platform::IO_OK);
  // One counted write for each record, even though many go out in one call; the loop below relies
  // on this to aim its faults.
  EXPECT_EQ(platform::faults::calls(platform::faults::Call::write), COUNT);
  platform::faults::disarm();
  EXPECT_EQ(testsupport::readFileBytes("A.DAT"), bytes);

  for (const long nth : {1L, 1024L, 1025L, 2500L}) {
    for (const bool partial : {false, true}) {
      SCOPED_TRACE(std::to_string(nth) + (partial ? " partial" : ""));
      // The old content is put back in every pass, so each failure is checked against the same
      // three bytes.
      testsupport::writeFileBytes("A.DAT", old);
      platform::faults::arm(platform::faults::Plan{
          platform::faults::Call::write, nth, platform::faults::Repeat::once, ENOSPC, partial});
      EXPECT_EQ(platform::rewriteFile("A.DAT", SIZE, records), platform::IO_WRITE_ERROR);
      EXPECT_EQ(platform::faults::injected(), 1);
      // A partial fault lets the nth write take only some of its bytes, and the call for the rest
      // is counted too: 1025 becomes 1026. A plain fault ends the work at the nth.
      EXPECT_EQ(platform::faults::calls(platform::faults::Call::write), partial ? nth + 1 : nth);
      platform::faults::disarm();
      EXPECT_EQ(testsupport::readFileBytes("A.DAT"), old);
      // The unfinished copy must be gone as well, not only the old file kept.
      EXPECT_EQ(folderNames(), std::vector<std::string>{"A.DAT"});
    }
  }
}

TEST(RewriteFile, CreatesOrReplacesWholeAndLeavesNoTempFile) {
  testsupport::TempDir dir;
  ASSERT_EQ(platform::rewriteFile("ZUZO.SHU  ", 2, {{1, 2}, {3, 4}}), platform::IO_OK);
  EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"), (Bytes{1, 2, 3, 4}));
  // Narrower permissions than a new file usually gets. The replacement must take them over, or a
  // rewrite would open the file to others.
  fs::permissions("ZUZO.SHU", fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_EQ(platform::rewriteFile("ZUZO.SHU", 2, {{9, 9}}), platform::IO_OK);
  EXPECT_EQ(testsupport::readFileBytes("ZUZO.SHU"), (Bytes{9, 9}));
  EXPECT_EQ(fs::status("ZUZO.SHU").permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // No records is a good request and makes an empty file, not an error.
  ASSERT_EQ(platform::rewriteFile("EMPTY.FRM", 2, {}), platform::IO_OK);
  EXPECT_TRUE(testsupport::readFileBytes("EMPTY.FRM").empty());
  EXPECT_EQ(folderNames(), (std::vector<std::string>{"EMPTY.FRM", "ZUZO.SHU"}));
  // A record of 3 bytes where the size is 2 is the caller's mistake, so it throws instead of
  // giving a result code, and it does so before a file appears.
  EXPECT_THROW((void)platform::rewriteFile("BAD.FRM", 2, {{1, 2, 3}}), std::invalid_argument);
  EXPECT_FALSE(fs::exists("BAD.FRM"));
}

// Where the folder lives beyond this file system (the page's, in the
// browser's storage), a change the observer could not keep there is a failed
// write: the program's own disk message, never a save that looks done.
TEST(RewriteFile, AChangeThatCannotBeKeptWhereItLastsIsAWriteError) {
  testsupport::TempDir dir;
  ASSERT_EQ(platform::rewriteFile("SHORT.FRM", 2, {{1, 2}}), platform::IO_OK);
  static int changes = 0;
  platform::sys::setChangeObserver([] {
    ++changes;
    return false;  // the browser refused the write
  });
  struct Reset {
    ~Reset() { platform::sys::setChangeObserver(nullptr); }
  } reset;
  EXPECT_EQ(platform::rewriteFile("SHORT.FRM", 2, {{1, 2}, {3, 4}}), platform::IO_WRITE_ERROR);
  platform::RecordFile file;
  ASSERT_EQ(file.open("SHORT.FRM", 2), platform::IO_OK);
  const Bytes record = {5, 6};
  EXPECT_EQ(file.write(file.count(), record.data()), platform::IO_WRITE_ERROR);  // an append
  (void)file.close();
  ASSERT_EQ(file.open("SHORT.FRM", 2), platform::IO_OK);
  EXPECT_EQ(file.write(0, record.data()), platform::IO_WRITE_ERROR);  // a record replaced
  (void)file.close();
  EXPECT_GT(changes, 0);
  platform::sys::setChangeObserver([] { return true; });
  EXPECT_EQ(platform::rewriteFile("SHORT.FRM", 2, {{7, 8}}), platform::IO_OK);
  EXPECT_EQ(testsupport::readFileBytes("SHORT.FRM"), (Bytes{7, 8}));
}

TEST(RewriteFile, RefusalsLeaveTheOldFileIntact) {
  testsupport::TempDir dir;
  const auto readOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec |
                              fs::perms::others_read | fs::perms::others_exec;
  fs::create_directory("ro");
  testsupport::writeFileBytes("ro/ZUZO.SHU", {7, 7});
  // The file may be written by all, so the refusal below comes from the folder. Here rewriteFile
  // refuses, whereas replaceAll on an open file writes in place.
  fs::permissions("ro/ZUZO.SHU", fs::perms::all);
  fs::permissions("ro", readOnlyFolder);
  fs::create_directory("rw");
  testsupport::writeFileBytes("rw/LOCKED.FRM", {5, 5});
  fs::permissions("rw/LOCKED.FRM", fs::perms::owner_read | fs::perms::others_read);
  // The other way round: the folder allows new files, and only the bits of LOCKED.FRM forbid the
  // change.
  fs::permissions("rw", fs::perms::all);
  {
    AsOrdinaryUser user;
    if (user.failed())
      GTEST_SKIP() << "cannot act as an ordinary user";
    // A read-only folder: no new copy can be made beside the old file.
    EXPECT_EQ(platform::rewriteFile("ro/ZUZO.SHU", 2, {{1, 1}}), platform::IO_ACCESS_DENIED);
    // A read-only file in a writable folder is not replaced either.
    EXPECT_EQ(platform::rewriteFile("rw/LOCKED.FRM", 2, {{1, 1}}), platform::IO_ACCESS_DENIED);
  }
  EXPECT_EQ(testsupport::readFileBytes("ro/ZUZO.SHU"), (Bytes{7, 7}));
  EXPECT_EQ(folderNames("ro"), std::vector<std::string>{"ZUZO.SHU"});
  EXPECT_EQ(testsupport::readFileBytes("rw/LOCKED.FRM"), (Bytes{5, 5}));
  EXPECT_EQ(folderNames("rw"), std::vector<std::string>{"LOCKED.FRM"});

  fs::create_directory("FOLDER.FRM");
  EXPECT_EQ(platform::rewriteFile("FOLDER.FRM", 2, {{1, 1}}), platform::IO_ACCESS_DENIED);
  EXPECT_TRUE(fs::is_directory("FOLDER.FRM"));
  EXPECT_EQ(platform::rewriteFile("NOFOLDER/X.FRM", 2, {{1, 1}}), platform::IO_PATH_NOT_FOUND);
  // A name of blanks only has nothing left once they are dropped.
  EXPECT_EQ(platform::rewriteFile("   ", 2, {{1, 1}}), platform::IO_PATH_NOT_FOUND);
}

}  // namespace

namespace sharing {

using testsupport::OtherProgramsLock;

// The wait is a setting of the whole process, so it is put back even when a test stops early.
// Shorter waits keep the refusals below quick.
struct ShortWait {
  ShortWait() { platform::setLockWait_ms(200); }
  ~ShortWait() { platform::setLockWait_ms(platform::LOCK_WAIT_MS); }
};

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST(FolderLock, ReadersShareWritersWaitABoundedTimeAndChangeNothing) {
  testsupport::TempDir dir;
  ShortWait wait;
  testsupport::writeFileBytes("A.DAT", {1, 2});
  {
    // Stands for another program that is reading: a shared lock lets other readers in but no
    // writer.
    OtherProgramsLock reading(LOCK_SH);
    platform::RecordFile reader;
    EXPECT_EQ(reader.open("A.DAT", 2, platform::Needs::readingOnly), platform::IO_OK);
    const uint8_t record[2] = {3, 4};
    EXPECT_EQ(reader.write(1, record), platform::IO_ACCESS_DENIED);
    // Closed before the writer tries, so that no lock of our own takes part in the timing.
    reader.close();
    const auto start = std::chrono::steady_clock::now();
    platform::RecordFile writer;
    EXPECT_EQ(writer.open("A.DAT", 2), platform::IO_ACCESS_DENIED);
    EXPECT_EQ(platform::rewriteFile("A.DAT", 2, {{3, 4}}), platform::IO_ACCESS_DENIED);
    const double waited = secondsSince(start);
    // Two attempts are refused and each waits 200 ms first, so at least 0.4 seconds pass. The
    // upper bound leaves room for a slow machine but would show a wait of the wrong length.
    EXPECT_GE(waited, 0.4);
    EXPECT_LT(waited, 3.0);
  }
  {
    OtherProgramsLock writing(LOCK_EX);
    platform::RecordFile reader;
    EXPECT_EQ(reader.open("A.DAT", 2, platform::Needs::readingOnly), platform::IO_ACCESS_DENIED);
  }
  EXPECT_EQ(testsupport::readFileBytes("A.DAT"), (Bytes{1, 2}));
}

// Something other than a plain file where the lock file goes switches no lock
// off: every change is refused, as when the lock cannot be had (two programs
// at once lost answers through a folder or a link named .ZUZO.LCK).
TEST(FolderLock, ALockFileThatIsNoPlainFileRefusesEveryChange) {
  const struct {
    const char* name;
    void (*make)();
  } cases[] = {
      {"folder", [] { std::filesystem::create_directory(platform::LOCK_FILE_NAME); }},
      {"link_to_a_file",
       [] {
         testsupport::writeFileBytes("elsewhere", {});
         std::filesystem::create_symlink("elsewhere", platform::LOCK_FILE_NAME);
       }},
      {"dangling_link",
       [] { std::filesystem::create_symlink("nowhere", platform::LOCK_FILE_NAME); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempDir dir;
    testsupport::writeFileBytes("A.DAT", {1, 2});
    c.make();
    platform::RecordFile writer;
    EXPECT_EQ(writer.open("A.DAT", 2), platform::IO_ACCESS_DENIED);
    EXPECT_EQ(platform::rewriteFile("A.DAT", 2, {{3, 4}}), platform::IO_ACCESS_DENIED);
    EXPECT_EQ(testsupport::readFileBytes("A.DAT"), (Bytes{1, 2}));
    EXPECT_FALSE(std::filesystem::exists("nowhere"));
  }
}

// One who may only read the folder takes no part in its lock, whatever rights
// a lock file left from an earlier state of the folder has; the folder's
// writer gives that lock file the folder's rights again.
TEST(FolderLock, NoOneWhoCannotWriteTheFolderHoldsItsLock) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "two users are needed: only root can act as another";
  testsupport::TempDir dir;
  testsupport::writeFileBytes("A.DAT", {1, 2});
  ::chmod(".", 0777);
  {
    platform::FolderLock first;  // the lock file made while the folder was open to all
    ASSERT_EQ(first.take("A.DAT", platform::LockKind::exclusive), platform::IO_OK);
  }
  struct stat status {};
  ASSERT_EQ(::stat(platform::LOCK_FILE_NAME, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0666u);
  ::chmod(".", 0755);
  platform::FolderLock reader;
  ::setfsgid(65534);
  ::setfsuid(65534);
  EXPECT_EQ(reader.take("A.DAT", platform::LockKind::exclusive), platform::IO_OK);
  ::setfsuid(0);
  ::setfsgid(0);
  {
    ShortWait wait;
    platform::RecordFile writer;
    EXPECT_EQ(writer.open("A.DAT", 2), platform::IO_OK) << "kept out by a reader";
  }
  ASSERT_EQ(::stat(platform::LOCK_FILE_NAME, &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// Another process holding the folder's lock file (or the lock file `path`)
// exclusively, as `user` (root: as this one's user) with an open of its own,
// until the object ends.
class LockHoldingProcess {
 public:
  explicit LockHoldingProcess(uid_t user = 0, const char* path = platform::LOCK_FILE_NAME) {
    if (::pipe(ready_) != 0 || ::pipe(done_) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      char byte = 'n';
      if (user == 0 || (::setgid(user) == 0 && ::setuid(user) == 0)) {
        const int fd = ::open(path, O_RDWR | O_CREAT, 0666);
        byte = fd >= 0 && ::flock(fd, LOCK_EX) == 0 ? 'y' : 'n';
      }
      (void)!::write(ready_[1], &byte, 1);
      (void)!::read(done_[0], &byte, 1);  // held until the test is done with it
      ::_exit(0);
    }
    char byte = 0;
    locked_ = ::read(ready_[0], &byte, 1) == 1 && byte == 'y';
  }
  ~LockHoldingProcess() {
    if (pid_ <= 0)
      return;
    (void)!::write(done_[1], "x", 1);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    for (int fd : {ready_[0], ready_[1], done_[0], done_[1]}) ::close(fd);
  }
  LockHoldingProcess(const LockHoldingProcess&) = delete;
  LockHoldingProcess& operator=(const LockHoldingProcess&) = delete;
  bool locked() const { return locked_; }
  pid_t pid() const { return pid_; }

 private:
  int ready_[2] = {-1, -1}, done_[2] = {-1, -1};
  pid_t pid_ = -1;
  bool locked_ = false;
};

// A reader who opened the lock file while it was open to all, and holds it,
// keeps no writer out: every holder is seen to be one who may not write the
// folder, so the writer takes the lock file that stands for that one, of the
// folder's rights, and goes on.
TEST(FolderLock, AReaderHoldingAnOldLockFileIsNoLongerWaitedFor) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "two users are needed: only root can act as another";
  testsupport::TempDir dir;
  testsupport::writeFileBytes("A.DAT", {1, 2});
  ::chmod(".", 0777);
  {
    platform::FolderLock first;
    ASSERT_EQ(first.take("A.DAT", platform::LockKind::exclusive), platform::IO_OK);
  }
  ::chmod(".", 0755);
  struct stat old {};
  ASSERT_EQ(::stat(platform::LOCK_FILE_NAME, &old), 0);
  {
    const LockHoldingProcess reader(65534);
    ASSERT_TRUE(reader.locked()) << "the reader could not take the old lock file";
    testing::internal::CaptureStderr();
    ShortWait wait;
    platform::RecordFile writer;
    EXPECT_EQ(writer.open("A.DAT", 2), platform::IO_OK) << "kept out by a reader";
    const uint8_t record[2] = {3, 4};
    EXPECT_EQ(writer.write(0, record), platform::IO_OK);
    testing::internal::GetCapturedStderr();
  }
  // The writer's lock stood in the file that stands for the old one, of the
  // folder's rights; the old one is left to the reader.
  struct stat now {};
  ASSERT_EQ(::stat(platform::LOCK_FILE_NAME, &now), 0);
  EXPECT_EQ(now.st_ino, old.st_ino);
  const std::string standing =
      std::string(platform::LOCK_FILE_NAME) + "-" + std::to_string(old.st_ino);
  ASSERT_EQ(::stat(standing.c_str(), &now), 0);
  EXPECT_EQ(now.st_mode & 07777, 0600u);
  EXPECT_EQ(testsupport::readFileBytes("A.DAT"), (Bytes{3, 4}));
}

// A shared folder with the sticky bit, its data file root's (the writers'),
// and a lock file planted there first by another user (65534), which nobody
// else may remove or rename over.
struct StickyFolder {
  static constexpr uid_t PLANTER = 65534;
  testsupport::TempDir dir;
  StickyFolder() {
    testsupport::writeFileBytes("A.DAT", {1, 2});
    ::chmod("A.DAT", 0644);
    ::chmod(".", 01777);
  }
  ~StickyFolder() { ::chmod(".", 0755); }
  // A lock file of the planter's, NAME, with these rights.
  static void plant(const std::string& name, mode_t mode) {
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      (void)!::fchown(fd, PLANTER, PLANTER);
      ::fchmod(fd, mode);
      ::close(fd);
    }
  }
  // The lock file that stands for NAME.
  static std::string standingFor(const std::string& name) {
    struct stat status {};
    ::lstat(name.c_str(), &status);
    return std::string(platform::LOCK_FILE_NAME) + "-" + std::to_string(status.st_ino);
  }
};

// A writer is never kept out by one who may not write the data: a lock file
// of such a user in a sticky folder, held or closed to others, is passed over
// for the one that stands for it (followed as far as the planter made them,
// eight at most); the lock of one who may write the data keeps others out as
// before. The writer is an ordinary user (65533), whose data file it is.
TEST(FolderLock, APlantedLockInAStickyFolderKeepsNoWriterOut) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "two users are needed: only root can act as another";
  constexpr uid_t WRITER = 65533;
  const struct {
    const char* name;
    mode_t mode;        // the planted lock files' rights
    int planted;        // how many: the lock file and those standing for it in turn
                        // (none: the writers' own lock file)
    int held;           // how many of them the planter holds (the last ones)
    bool plantersData;  // the planter may write the data file
    bool writerIn;
  } cases[] = {
      {"held", 0666, 1, 1, false, true},
      {"closed_to_others", 0600, 1, 0, false, true},
      {"closed_and_held", 0600, 1, 1, false, true},
      {"the_standing_ones_too", 0666, 4, 2, false, true},
      {"past_the_bound", 0600, 9, 0, false, false},
      {"ours_held_by_the_planter", 0666, 0, 1, false, true},
      {"held_by_one_who_may_write_the_data", 0666, 1, 1, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StickyFolder folder;
    ASSERT_EQ(::chown("A.DAT", WRITER, WRITER), 0);
    if (c.plantersData)
      ::chmod("A.DAT", 0666);
    std::vector<std::string> names{platform::LOCK_FILE_NAME};
    for (int k = 0; k < c.planted; ++k) {
      StickyFolder::plant(names.back(), c.mode);
      names.push_back(StickyFolder::standingFor(names.back()));
    }
    if (c.planted == 0) {  // the writers' own lock file, which the planter holds
      ::close(::open(platform::LOCK_FILE_NAME, O_RDWR | O_CREAT, 0666));
      ASSERT_EQ(::chown(platform::LOCK_FILE_NAME, WRITER, WRITER), 0);
      ::chmod(platform::LOCK_FILE_NAME, 0666);
      names.push_back(StickyFolder::standingFor(platform::LOCK_FILE_NAME));
    }
    std::vector<std::unique_ptr<LockHoldingProcess>> holders;
    for (int k = static_cast<int>(names.size()) - 1 - c.held;
         k < static_cast<int>(names.size()) - 1; ++k) {
      holders.push_back(
          std::make_unique<LockHoldingProcess>(StickyFolder::PLANTER, names[k].c_str()));
      ASSERT_TRUE(holders.back()->locked());
    }
    ShortWait wait;
    testing::internal::CaptureStderr();
    ::setfsgid(WRITER);
    ::setfsuid(WRITER);
    platform::RecordFile writer;
    const platform::IoResult opened = writer.open("A.DAT", 2);
    const uint8_t record[2] = {3, 4};
    const bool written = opened == platform::IO_OK && writer.write(0, record) == platform::IO_OK;
    writer.close();
    ::setfsuid(0);
    ::setfsgid(0);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(opened == platform::IO_OK, c.writerIn);
    EXPECT_EQ(written, c.writerIn);
    EXPECT_EQ(testsupport::readFileBytes("A.DAT"), c.writerIn ? (Bytes{3, 4}) : (Bytes{1, 2}));
    struct stat own {};
    if (c.writerIn) {
      EXPECT_EQ(::stat(names.back().c_str(), &own), 0) << "the writer's lock file";
      EXPECT_EQ(own.st_uid, WRITER);
    }
  }
}

// Another process of ours taking the folder's lock (exclusively, for A.DAT),
// held by the test at each step of its take: `next` is what it did ('l' it
// is about to look at the lock files, 'k' it holds one and is about to look
// at the others, 'I' it holds the folder, 'D' it was refused); `go` lets it
// on from a step, `free` lets it take the rest of its steps unheld. Once in,
// it holds the folder until the object ends.
class SteppedTake {
 public:
  SteppedTake() {
    if (::pipe(events_) != 0 || ::pipe(go_) != 0)
      return;
    pid_ = ::fork();
    if (pid_ != 0)
      return;
    eventsOut = events_[1];
    goIn = go_[0];
    platform::setLockStepObserver([](platform::LockStep step) {
      if (unheld)
        return;
      const char event = step == platform::LockStep::looking ? 'l' : 'k';
      char reply = 0;
      if (::write(eventsOut, &event, 1) != 1 || ::read(goIn, &reply, 1) != 1 || reply != 'g')
        unheld = true;
    });
    platform::setLockWait_ms(300);
    platform::FolderLock lock;
    const char result =
        lock.take("A.DAT", platform::LockKind::exclusive) == platform::IO_OK ? 'I' : 'D';
    (void)!::write(eventsOut, &result, 1);
    char end = 0;
    (void)!::read(goIn, &end, 1);  // held until the test ends it
    ::_exit(0);
  }
  ~SteppedTake() {
    if (pid_ <= 0)
      return;
    // Each byte frees a step or ends the hold (the pipes' other ends are
    // open in every process forked since, so no end of file would come).
    (void)!::write(go_[1], "ee", 2);
    ::waitpid(pid_, nullptr, 0);
    for (int fd : {events_[0], events_[1], go_[0], go_[1]}) ::close(fd);
  }
  SteppedTake(const SteppedTake&) = delete;
  SteppedTake& operator=(const SteppedTake&) = delete;
  char next() {
    char event = '?';
    return ::read(events_[0], &event, 1) == 1 ? event : '?';
  }
  void go() { (void)!::write(go_[1], "g", 1); }
  void free() { (void)!::write(go_[1], "f", 1); }

 private:
  static inline int eventsOut = -1, goIn = -1;
  static inline bool unheld = false;
  int events_[2] = {-1, -1}, go_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// Two writers past a planted lock file never hold the folder at once, however
// their steps fall: one takes the lock file itself (when it looked, the
// planter could write the data), the other the one standing for it (when it
// looked, the planter could not), or the planter puts a new lock file in place
// of the old one between them. Whichever looks at the other lock files second
// finds the first one's and lets go.
TEST(FolderLock, TwoWritersPastAPlantedLockNeverHoldTheFolderAtOnce) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "two users are needed: only root can act as another";
  // Steps: "Mn" writer n looks while the planter may write the data (so it
  // takes the lock file itself), "An" while it may not (the one standing for
  // it), "Kn" writer n looks at the other lock files; "R" the planter renames
  // a new lock file of its own over its old one.
  const struct {
    const char* steps;
    int in;  // the writer that holds the folder
  } cases[] = {
      {"M0 K0 A1 K1", 0}, {"M0 A1 K0 K1", 1}, {"M0 A1 K1 K0", 0},   {"A1 M0 K0 K1", 1},
      {"A1 M0 K1 K0", 0}, {"A1 K1 M0 K0", 1}, {"A0 K0 R A1 K1", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    StickyFolder folder;
    StickyFolder::plant(platform::LOCK_FILE_NAME, 0666);
    SteppedTake writers[2];
    char last[2] = {0, 0};
    std::istringstream steps(c.steps);
    for (std::string step; steps >> step;) {
      if (step == "R") {
        StickyFolder::plant("new", 0666);
        ASSERT_EQ(::rename("new", platform::LOCK_FILE_NAME), 0);
        continue;
      }
      SteppedTake& writer = writers[step[1] - '0'];
      char& seen = last[step[1] - '0'];
      if (step[0] == 'K') {
        ASSERT_EQ(seen, 'k');
        writer.go();
        seen = writer.next();  // in, or let go and about to look again
        continue;
      }
      ASSERT_EQ(writer.next(), 'l');
      ::chmod("A.DAT", step[0] == 'M' ? 0666 : 0644);
      writer.go();
      seen = writer.next();
      ASSERT_EQ(seen, 'k') << "locked no lock file";
    }
    for (int w = 0; w < 2; ++w) {
      if (last[w] == 'l' || last[w] == 'k')
        writers[w].free();
      while (last[w] != 'I' && last[w] != 'D' && last[w] != '?') last[w] = writers[w].next();
    }
    EXPECT_EQ(last[c.in], 'I');
    EXPECT_EQ(last[1 - c.in], 'D') << "both held the folder";
  }
}

// In a folder a group shares (setgid, group-writable), the files the suite
// makes take the folder's group and group write, as the lock file does: the
// log and ZUZO.SHU were made 0644 by whoever came first, and the others could
// save no answer.
TEST(FolderLock, FilesMadeInAGroupsFolderAreTheGroups) {
  testsupport::TempDir dir;
  constexpr gid_t GROUP = 65533;
  if (::chown(".", static_cast<uid_t>(-1), GROUP) != 0)
    GTEST_SKIP() << "the folder cannot be given another group here";
  ASSERT_EQ(::chmod(".", 02775), 0);
  const mode_t oldMask = ::umask(022);
  ASSERT_EQ(platform::rewriteFile("ZUZO.SHU", 2, {{1, 2}}), platform::IO_OK);
  ASSERT_EQ(platform::appendTextLines("A.PIN.review.tsv", "line\n", "header\n"), platform::IO_OK);
  ::umask(oldMask);
  for (const char* name : {"ZUZO.SHU", "A.PIN.review.tsv"}) {
    SCOPED_TRACE(name);
    struct stat status {};
    ASSERT_EQ(::stat(name, &status), 0);
    EXPECT_EQ(status.st_gid, GROUP);
    EXPECT_EQ(status.st_mode & 0070, 0060u) << std::oct << (status.st_mode & 07777);
  }
  ::chmod(".", 0755);
}

// A program that has to wait says who holds the lock.
TEST(FolderLock, AWaitSaysWhoHoldsTheLock) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("A.DAT", {1, 2});
  const LockHoldingProcess other;
  ASSERT_TRUE(other.locked());
  testing::internal::CaptureStderr();
  {
    ShortWait wait;
    platform::RecordFile writer;
    EXPECT_EQ(writer.open("A.DAT", 2), platform::IO_ACCESS_DENIED);
  }
  const std::string said = testing::internal::GetCapturedStderr();
  const pid_t child = other.pid();
  EXPECT_NE(said.find(": waiting for the lock of the folder "), std::string::npos) << said;
  EXPECT_NE(said.find("(process " + std::to_string(child) + " of user "), std::string::npos)
      << said;
}

TEST(FolderLock, OneProgramsLocksNestAndHoldUntilTheOutermostEnds) {
  testsupport::TempDir dir;
  ShortWait wait;
  testsupport::writeFileBytes("A.DAT", {1, 2});
  platform::FolderLock save;
  // The outer lock, held over several file operations as a save would do. The opens and the
  // rewrite inside must not wait for it or let it go.
  ASSERT_EQ(save.take("A.DAT", platform::LockKind::exclusive), platform::IO_OK);
  {
    platform::RecordFile file;
    ASSERT_EQ(file.open("A.DAT", 2, platform::Needs::readingOnly), platform::IO_OK);
    ASSERT_EQ(platform::rewriteFile("A.DAT", 2, {{5, 6}}), platform::IO_OK);
    platform::RecordFile again;
    ASSERT_EQ(again.open("A.DAT", 2), platform::IO_OK);
  }
  // The three inner users have ended by now. LOCK_NB makes the try fail at once instead of
  // waiting, and a refused shared lock means that an exclusive one is still held.
  EXPECT_FALSE(OtherProgramsLock(LOCK_SH | LOCK_NB).locked()) << "let go before the save ended";
  save.release();
  EXPECT_TRUE(OtherProgramsLock(LOCK_EX | LOCK_NB).locked());
  // Held shared, then wanted exclusive: the lock becomes exclusive.
  platform::RecordFile reader;
  ASSERT_EQ(reader.open("A.DAT", 2, platform::Needs::readingOnly), platform::IO_OK);
  ASSERT_EQ(platform::rewriteFile("A.DAT", 2, {{7, 8}}), platform::IO_OK);
  // The rewrite is over but the reader is still open, and the lock stays exclusive until the
  // reader closes: even a shared request is refused.
  EXPECT_FALSE(OtherProgramsLock(LOCK_SH | LOCK_NB).locked());
  reader.close();
  EXPECT_EQ(testsupport::readFileBytes("A.DAT"), (Bytes{7, 8}));
}

TEST(RewriteFile, RemovesLeftCopiesButNotOneALiveProgramIsWriting) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("A.DAT", {1});
  testsupport::writeFileBytes("A.DAT.tmp-00abcd", {7});
  testsupport::writeFileBytes("A.DAT.tmp-00beef", {8});
  // A flock belongs to the open file, not to the process, so this lock stands in the way of
  // another open in the same program just as a second program's would.
  const int live = ::open("A.DAT.tmp-00beef", O_RDWR);
  ASSERT_EQ(::flock(live, LOCK_EX), 0);
  // The rewrite clears away copies left beside the file and tells a dead one from a live one by
  // whether its lock can be had.
  ASSERT_EQ(platform::rewriteFile("A.DAT", 1, {{2}}), platform::IO_OK);
  EXPECT_FALSE(fs::exists("A.DAT.tmp-00abcd")) << "a copy nobody holds stayed";
  EXPECT_TRUE(fs::exists("A.DAT.tmp-00beef")) << "a live program's copy was removed";
  ::close(live);
  EXPECT_EQ(testsupport::readFileBytes("A.DAT"), (Bytes{2}));
}

TEST(RecordFileLinks, EverySaveWritesTheFileALinkPointsToAndKeepsTheLink) {
  testsupport::TempDir dir;
  fs::create_directory("real");
  testsupport::writeFileBytes("real/B.DAT", {1, 1, 2, 2});
  fs::create_symlink("real/B.DAT", "B.DAT");
  // Renaming a new copy onto B.DAT would replace the link itself, so the link has to be followed
  // first and the copy put in place of its target.
  ASSERT_EQ(platform::rewriteFile("B.DAT", 2, {{3, 3}, {4, 4}}), platform::IO_OK);
  {
    platform::RecordFile file;
    ASSERT_EQ(file.open("B.DAT", 2), platform::IO_OK);
    const uint8_t overwrite[2] = {5, 5};
    const uint8_t append[2] = {6, 6};
    // Index 1 overwrites 4, 4 and index 2 appends, which gives 3, 3, 5, 5, 6, 6 in the file the
    // link points to.
    ASSERT_EQ(file.write(1, overwrite), platform::IO_OK);
    ASSERT_EQ(file.write(2, append), platform::IO_OK);
  }
  EXPECT_TRUE(fs::is_symlink("B.DAT"));
  EXPECT_EQ(testsupport::readFileBytes("real/B.DAT"), (Bytes{3, 3, 5, 5, 6, 6}));
  EXPECT_EQ(testsupport::entriesBesideTheLock("real"), 1) << "a copy was left";
  // A link to a file not made yet: the file is made where it points.
  fs::create_symlink("real/NEW.DAT", "N.DAT");
  // The link points to nothing yet; a plain check for existence would say the file is missing, but
  // the link must still be followed.
  ASSERT_EQ(platform::rewriteFile("N.DAT", 2, {{9, 9}}), platform::IO_OK);
  EXPECT_TRUE(fs::is_symlink("N.DAT"));
  EXPECT_EQ(testsupport::readFileBytes("real/NEW.DAT"), (Bytes{9, 9}));
}

// A pipe opened for reading waits for a writer (as an ordinary user a
// read-only pipe cannot be opened for writing), so a wrong open hangs: the
// alarm ends such a run.
TEST(RecordFileOpen, AnythingButARegularFileIsRefusedAtOnce) {
  testsupport::TempDir dir;
  // Readable by all and writable by none, so an ordinary user could only open it for reading,
  // which is the open that waits.
  ASSERT_EQ(::mkfifo("P.DAT", 0444), 0);
  fs::create_symlink("/dev/null", "D.DAT");
  ::alarm(20);
  for (const char* name : {"P.DAT", "D.DAT"}) {
    SCOPED_TRACE(name);
    {
      AsOrdinaryUser user;
      platform::RecordFile file;
      EXPECT_EQ(file.open(name, 2), platform::IO_ACCESS_DENIED);
      EXPECT_EQ(file.open(name, 2, platform::Needs::readingOnly), platform::IO_ACCESS_DENIED);
      Bytes bytes;
      EXPECT_EQ(platform::readFileBytes(name, bytes), platform::IO_ACCESS_DENIED);
    }
    // Runs after the change of user has ended, so under root it is the kind of file that refuses
    // the rewrite, not its permissions.
    EXPECT_EQ(platform::rewriteFile(name, 2, {{1, 1}}), platform::IO_ACCESS_DENIED);
  }
  ::alarm(0);
  // The pipe, the link and the device must still be what they were: a rewrite that put a regular
  // file in their place would show here.
  EXPECT_TRUE(fs::is_fifo("P.DAT"));
  EXPECT_TRUE(fs::is_symlink("D.DAT"));
  EXPECT_TRUE(fs::is_character_file("/dev/null"));
}

}  // namespace sharing

// A sync tool puts another device's version in place by renaming a new file
// over the name (or a tool writes it in place): whatever was read before must
// not go back over it. Each write that would is refused, the newer file left
// exactly as it came and no copy left beside it.
TEST(RecordFileChangedMeanwhile, NoWriteGoesOverAFileReplacedOrChangedSinceTheOpen) {
  struct Change {
    const char* what;
    void (*make)();
  };
  const Change changes[] = {
      {"renamed over",
       [] {
         testsupport::writeFileBytes("NEW", {7, 7, 7, 7, 7, 7});
         fs::rename("NEW", "F.DAT");
       }},
      {"renamed over, same size and bytes",
       [] {
         testsupport::writeFileBytes("NEW", {1, 2, 3, 4, 5, 6});
         fs::rename("NEW", "F.DAT");
       }},
      {"written in place",
       [] {
         std::FILE* file = std::fopen("F.DAT", "ab");
         std::fputc(9, file);
         std::fclose(file);
       }},
  };
  struct Write {
    const char* what;
    platform::IoResult (*run)(platform::RecordFile&);
  };
  static const Bytes record = {0, 0, 0};
  const Write writes[] = {
      {"append", [](platform::RecordFile& f) { return f.write(2, record.data()); }},
      {"overwrite", [](platform::RecordFile& f) { return f.write(0, record.data()); }},
      {"replace all", [](platform::RecordFile& f) { return f.replaceAll({record}); }},
  };
  for (const Change& change : changes) {
    for (const Write& write : writes) {
      SCOPED_TRACE(std::string(change.what) + " / " + write.what);
      testsupport::TempDir dir;
      testsupport::writeFileBytes("F.DAT", {1, 2, 3, 4, 5, 6});
      platform::RecordFile file;
      ASSERT_EQ(file.open("F.DAT", 3), platform::IO_OK);
      change.make();
      const Bytes newer = testsupport::readFileBytes("F.DAT");
      EXPECT_EQ(write.run(file), platform::IO_SHARING_VIOLATION);
      file.close();
      EXPECT_EQ(testsupport::readFileBytes("F.DAT"), newer);
      EXPECT_EQ(folderNames(), std::vector<std::string>{"F.DAT"});
    }
  }
}

// Our own writes are no change from someone else: one open goes on writing.
TEST(RecordFileChangedMeanwhile, OwnWritesOneAfterAnotherGoThrough) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("F.DAT", {1, 2, 3});
  platform::RecordFile file;
  ASSERT_EQ(file.open("F.DAT", 3), platform::IO_OK);
  const Bytes a = {4, 4, 4}, b = {5, 5, 5};
  EXPECT_EQ(file.write(1, a.data()), platform::IO_OK);  // append in place
  EXPECT_EQ(file.write(0, b.data()), platform::IO_OK);  // a copy renamed over
  EXPECT_EQ(file.replaceAll({a, b, a}), platform::IO_OK);
  EXPECT_EQ(file.write(3, b.data()), platform::IO_OK);
  file.close();
  EXPECT_EQ(testsupport::readFileBytes("F.DAT"), (Bytes{4, 4, 4, 5, 5, 5, 4, 4, 4, 5, 5, 5}));
}

// A sync tool's new version renamed over the name while a program reads: the
// program reads the file it opened to the end, never a mixture of the two.
TEST(RecordFileChangedMeanwhile, AReadingGoesOnInTheFileItOpened) {
  testsupport::TempDir dir;
  Bytes old;
  for (int i = 0; i < 600; ++i) old.insert(old.end(), {1, 1, 1});  // past the first blocks
  testsupport::writeFileBytes("F.DAT", old);
  platform::RecordFile file;
  ASSERT_EQ(file.open("F.DAT", 3), platform::IO_OK);
  Bytes record(3);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(file.readNext(record.data()), platform::IO_OK);
  testsupport::writeFileBytes("NEW", Bytes(old.size(), 2));
  fs::rename("NEW", "F.DAT");
  long read = 10;
  while (!file.atEnd()) {
    ASSERT_EQ(file.readNext(record.data()), platform::IO_OK);
    EXPECT_EQ(record, (Bytes{1, 1, 1})) << "record " << read;
    ++read;
  }
  EXPECT_EQ(read, 600);
}
