// One operation of a program on a record file (a save, a look-up, a step of a
// listing), from its first opening of the file to its last write: the
// programs open, read, write and close their files through it, so that what
// must hold for the whole of an operation is held in one place. A failure
// that the operation does not handle ends the program with the run-time error
// report, the file closed first; every write before it was whole.
//
// Another program may work on the same folder at the same time: from its first
// opening to its end an operation holds the folder's lock (shared when it only
// reads, Needs::readingOnly; exclusively otherwise), so that what it read is
// still so when it writes, and nobody else's save falls between the two.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/record_bytes.h"
#include "platform/storage/record_file.h"

namespace common {

// RecordFile::open of a name from the settings; a name that leaves the
// folder (platform::namesFileInFolder) is IO_PATH_NOT_FOUND.
[[nodiscard]] platform::IoResult openDataFile(platform::RecordFile& file, std::string_view name,
                                              int recordSize, platform::Needs needs);

class RecordOperation {
 public:
  // `needs` says whether the operation writes: a save opens its file for
  // writing, so that a file that takes no writing fails at the opening.
  RecordOperation(std::string_view name, int recordSize, platform::Needs needs);
  RecordOperation(const RecordOperation&) = delete;
  RecordOperation& operator=(const RecordOperation&) = delete;

  // The DOS-style code of opening the file (IO_OK, IO_FILE_NOT_FOUND, ...);
  // IO_ACCESS_DENIED when another program held the folder's lock too long;
  // IO_PATH_NOT_FOUND for a name that leaves the folder
  // (platform::namesFileInFolder).
  [[nodiscard]] platform::IoResult open();
  // Whether the open file is a whole number of records (an empty one is):
  // anything else is not a file of this kind, and no save replaces it.
  bool wholeRecords() const;
  void openOrEnd();
  long count() const;
  bool atEnd() const;
  // Record `index`, 0 <= index < count (any other index is a read error).
  RecordBytes readOrEnd(long index);
  // The records in order from index 0: the one after the last read.
  RecordBytes readNextOrEnd();
  // Every record of the open file from index 0 on.
  std::vector<RecordBytes> readAllOrEnd();
  // The same, for a file that may not fit in memory: IO_NOT_ENOUGH_MEMORY
  // (nothing kept) when the records cannot all be held; a read error ends.
  [[nodiscard]] platform::IoResult readAllOrEnd(std::vector<RecordBytes>& records);
  // Writes record `index` (count appends); IO_OK or the code of the failure.
  [[nodiscard]] platform::IoResult write(long index, const RecordBytes& record);
  void writeOrEnd(long index, const RecordBytes& record);
  // Replaces the whole file with these records: the open file through
  // platform::RecordFile::replaceAll (in place where no copy can be made), a
  // file not open (a new one) through platform::rewriteFile. IO_OK or the
  // code of the failure.
  [[nodiscard]] platform::IoResult rewrite(const std::vector<RecordBytes>& records);
  // The code of closing is not looked at: every write was flushed, so a
  // failing close loses nothing.
  void close();
  void closeOrEnd();
  // The operation is over: the file closed and the folder's lock let go, so
  // that a report shown afterwards keeps no other program waiting.
  void finish();
  [[noreturn]] void endWith(platform::IoResult code);

 private:
  std::string name_;
  std::string path_;  // the file the name stands for, while the lock is held
  int recordSize_;
  platform::Needs needs_;
  platform::FolderLock lock_;  // from the first open to the end of the operation
  platform::RecordFile file_;
};

}  // namespace common
