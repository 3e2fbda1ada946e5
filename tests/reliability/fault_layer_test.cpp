// The fault layer itself: the Nth call of a kind fails once or from then on,
// a short write comes before the full disk's refusal, and a rewrite or an
// append that meets a fault leaves the file exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include "platform/internal/fault_injection.h"
#include "platform/storage/output_file.h"
#include "platform/storage/record_file.h"
#include "tests/support/other_lock.h"
#include "tests/support/temp_dir.h"

namespace {

using platform::faults::Call;
using platform::faults::Plan;
using platform::faults::Repeat;
using Bytes = std::vector<uint8_t>;

struct FaultKind {
  Call call;
  int error;
  bool partial;
};

struct Disarm {
  ~Disarm() { platform::faults::disarm(); }
};

TEST(FaultLayer, CountsEveryKindOfCallOfARewrite) {
  testsupport::TempDir dir;
  Disarm disarm;
  platform::faults::countOnly();
  ASSERT_EQ(platform::rewriteFile("A.DAT", 2, {{1, 2}, {3, 4}}), platform::IO_OK);
  EXPECT_EQ(platform::faults::calls(Call::create), 1);
  EXPECT_EQ(platform::faults::calls(Call::write), 2);
  EXPECT_EQ(platform::faults::calls(Call::flush), 2);  // the data, then the folder
  EXPECT_EQ(platform::faults::calls(Call::rename), 1);
  EXPECT_EQ(platform::faults::calls(Call::close), 3);  // the copy, the folder, the folder's lock
  // The folder's lock file (looked for, then made), the folder to flush.
  EXPECT_EQ(platform::faults::calls(Call::open), 3);
  EXPECT_EQ(platform::faults::injected(), 0);
}

TEST(FaultLayer, OnceFailsOnlyTheNthCallAndFromThenOnEveryLaterOne) {
  testsupport::TempDir dir;
  Disarm disarm;
  struct Case {
    Repeat repeat;
    std::vector<platform::IoResult> expected;  // results of five rewrites in a row
  };
  const Case cases[] = {
      {Repeat::once,
       {platform::IO_OK, platform::IO_WRITE_ERROR, platform::IO_OK, platform::IO_OK,
        platform::IO_OK}},
      {Repeat::fromThenOn,
       {platform::IO_OK, platform::IO_WRITE_ERROR, platform::IO_WRITE_ERROR,
        platform::IO_WRITE_ERROR, platform::IO_WRITE_ERROR}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.repeat == Repeat::once ? "once" : "from then on");
    testsupport::writeFileBytes("B.DAT", {9, 9});
    platform::faults::arm(Plan{Call::rename, 2, c.repeat, EROFS, false});
    std::vector<platform::IoResult> results;
    for (int i = 0; i < 5; ++i) results.push_back(platform::rewriteFile("B.DAT", 2, {{1, 1}}));
    EXPECT_EQ(results, c.expected);
    platform::faults::disarm();
  }
}

// The output files (pictures, dumps, exports) go the same way: every failing
// call leaves the file that was there as it was, and no new file beside it.
// The sheet's error path used to remove whatever name it was given; the new
// file is on the disk before its rename (a failed flush is a failed write).
TEST(FaultLayer, EveryFaultOfAnOutputFileLeavesTheOldFileAndNoNewOne) {
  testsupport::TempDir dir;
  Disarm disarm;
  const Bytes old{7, 7, 7, 7};
  const Call calls[] = {Call::create, Call::write, Call::flush, Call::close, Call::rename};
  for (const Call call : calls) {
    SCOPED_TRACE(platform::faults::callName(call));
    testsupport::writeFileBytes("page.png", old);
    platform::faults::arm(Plan{call, 1, Repeat::once, call == Call::write ? ENOSPC : EIO, true});
    std::string error;
    EXPECT_FALSE(platform::writeOutputFile("page.png", Bytes(5000, 1), error));
    EXPECT_EQ(platform::faults::injected(), 1);
    platform::faults::disarm();
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(testsupport::readFileBytes("page.png"), old);
    EXPECT_EQ(testsupport::entriesBesideTheLock(), 1);
  }
}

TEST(FaultLayer, EveryFaultOfARewriteLeavesTheOldFileAndNoCopy) {
  testsupport::TempDir dir;
  Disarm disarm;
  const Bytes old{7, 7, 7, 7};
  struct Case {
    Call call;
    int error;
    bool partial;
    platform::IoResult result;
  };
  const Case cases[] = {
      {Call::create, EACCES, false, platform::IO_ACCESS_DENIED},
      {Call::create, EROFS, false, platform::IO_ACCESS_DENIED},
      {Call::write, ENOSPC, false, platform::IO_WRITE_ERROR},
      {Call::write, ENOSPC, true, platform::IO_WRITE_ERROR},
      {Call::flush, ENOSPC, false, platform::IO_WRITE_ERROR},
      {Call::close, EIO, false, platform::IO_WRITE_ERROR},
      {Call::rename, EROFS, false, platform::IO_WRITE_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::faults::callName(c.call));
    testsupport::writeFileBytes("C.DAT", old);
    platform::faults::arm(Plan{c.call, 1, Repeat::once, c.error, c.partial});
    EXPECT_EQ(platform::rewriteFile("C.DAT", 2, {{1, 2}, {3, 4}, {5, 6}}), c.result);
    EXPECT_EQ(platform::faults::injected(), 1);
    platform::faults::disarm();
    EXPECT_EQ(testsupport::readFileBytes("C.DAT"), old);
    EXPECT_EQ(testsupport::entriesBesideTheLock(), 1);
  }
}

TEST(FaultLayer, AFailedAppendLeavesTheFileAsItWas) {
  testsupport::TempDir dir;
  Disarm disarm;
  const Bytes old{1, 1, 1, 2, 2, 2};
  struct Case {
    Call call;
    bool partial;
  };
  for (const Case c :
       {Case{Call::write, false}, Case{Call::write, true}, Case{Call::flush, false}}) {
    SCOPED_TRACE(platform::faults::callName(c.call));
    testsupport::writeFileBytes("D.DAT", old);
    platform::RecordFile file;
    ASSERT_EQ(file.open("D.DAT", 3), platform::IO_OK);
    platform::faults::arm(Plan{c.call, 1, Repeat::once, ENOSPC, c.partial});
    const uint8_t record[3] = {3, 3, 3};
    EXPECT_EQ(file.write(2, record), platform::IO_WRITE_ERROR);
    platform::faults::disarm();
    EXPECT_EQ(file.count(), 2);
    file.close();
    EXPECT_EQ(testsupport::readFileBytes("D.DAT"), old);
  }
}

TEST(FaultLayer, AFailedOverwriteLeavesTheRecordAsItWas) {
  testsupport::TempDir dir;
  Disarm disarm;
  const Bytes old{1, 1, 1, 2, 2, 2};
  const FaultKind cases[] = {
      {Call::write, ENOSPC, true},
      {Call::write, EIO, false},
      {Call::flush, EIO, false},
      {Call::rename, EROFS, false},
  };
  for (const FaultKind& c : cases) {
    for (const Repeat repeat : {Repeat::once, Repeat::fromThenOn}) {
      SCOPED_TRACE(platform::faults::callName(c.call));
      testsupport::writeFileBytes("E.DAT", old);
      platform::RecordFile file;
      ASSERT_EQ(file.open("E.DAT", 3), platform::IO_OK);
      platform::faults::arm(Plan{c.call, 1, repeat, c.error, c.partial});
      const uint8_t record[3] = {9, 9, 9};
      EXPECT_EQ(file.write(1, record), platform::IO_WRITE_ERROR);
      platform::faults::disarm();
      file.close();
      EXPECT_EQ(testsupport::readFileBytes("E.DAT"), old);
      EXPECT_EQ(testsupport::entriesBesideTheLock(), 1);
    }
  }
  // Without a fault the record is replaced and the file goes on being usable.
  testsupport::writeFileBytes("E.DAT", old);
  platform::RecordFile file;
  ASSERT_EQ(file.open("E.DAT", 3), platform::IO_OK);
  const uint8_t record[3] = {9, 9, 9};
  ASSERT_EQ(file.write(1, record), platform::IO_OK);
  uint8_t back[3] = {};
  ASSERT_EQ(file.read(1, back), platform::IO_OK);
  EXPECT_EQ(Bytes(back, back + 3), (Bytes{9, 9, 9}));
  ASSERT_EQ(file.write(2, record), platform::IO_OK);
  file.close();
  EXPECT_EQ(testsupport::readFileBytes("E.DAT"), (Bytes{1, 1, 1, 9, 9, 9, 9, 9, 9}));
}

// Once the copy is renamed over the file the record is on disk: no open or
// close that fails after that (no descriptor left, a failing device) may make
// the write report a failure, and the file goes on being usable.
TEST(FaultLayer, AnOverwriteOnDiskIsReportedWrittenWhateverFailsAfterTheRename) {
  testsupport::TempDir dir;
  Disarm disarm;
  const FaultKind cases[] = {{Call::open, EMFILE, false}, {Call::close, EIO, false}};
  for (const FaultKind& c : cases) {
    SCOPED_TRACE(platform::faults::callName(c.call));
    testsupport::writeFileBytes("F.DAT", {1, 1, 1, 2, 2, 2});
    platform::RecordFile file;
    ASSERT_EQ(file.open("F.DAT", 3), platform::IO_OK);
    platform::faults::arm(Plan{c.call, 1, Repeat::fromThenOn, c.error, false});
    const uint8_t record[3] = {9, 9, 9};
    EXPECT_EQ(file.write(1, record), platform::IO_OK);
    EXPECT_EQ(file.write(2, record), platform::IO_OK);
    platform::faults::disarm();
    file.close();
    EXPECT_EQ(testsupport::readFileBytes("F.DAT"), (Bytes{1, 1, 1, 9, 9, 9, 9, 9, 9}));
  }
}

TEST(FaultLayer, ARewriteClearsTheCopiesThatAKilledSaveOfTheSameFileLeft) {
  testsupport::TempDir dir;
  for (const char* name : {"ZUZO.SHU.tmp-00abcd", "ZUZO.SHU.tmp-1f2e3d", "ZUZO.SHU.tmp-keep99",
                           "ZUZO.SHU.tmp-00abcde", "SHORT.FRM.tmp-00abcd"})
    testsupport::writeFileBytes(name, {1});
  ASSERT_EQ(platform::rewriteFile("ZUZO.SHU", 2, {{4, 4}}), platform::IO_OK);
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator("."))
    if (!testsupport::isLockFile(entry.path()))
      left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"SHORT.FRM.tmp-00abcd", "ZUZO.SHU",
                                            "ZUZO.SHU.tmp-00abcde", "ZUZO.SHU.tmp-keep99"}));
}

}  // namespace
