// Files of fixed-size records in the current directory, with DOS-style result
// codes. Names come blank-padded from the records; trailing blanks are dropped,
// and when the exact name does not exist a name differing only in letter case
// is used.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/file_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/io_result.h"

namespace platform {

// What an opening needs. A file whose permission bits allow no writing at all
// is read-only for every user, root included, as a file's read-only mark is.
// The folder's lock is taken with the opening and held until the close:
// shared for readingOnly, exclusively otherwise, so that what is read is still
// so when the write follows.
enum class Needs {
  readingOnly,  // reading alone, beside other readers; every write refused
  reading,      // reading, and writing where the file allows it
  writing,      // reading and writing: a file that takes no writing is refused
};

// What a file is and how it stood: its device, inode, size and modification
// time. A file renamed into its place is another inode; one written in place
// has another time or size.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t size = -1;
  int64_t mtime_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens an existing regular file (through a symbolic link too) for reading
  // and writing; for Needs::reading a file that takes no writing is opened for
  // reading only, for Needs::writing it is refused with IO_ACCESS_DENIED.
  // Returns IO_OK, IO_FILE_NOT_FOUND or another DOS-style code; anything but a
  // regular file (a folder, a pipe, a device) is IO_ACCESS_DENIED, and is never
  // waited on.
  [[nodiscard]] IoResult open(std::string_view name, int recordSize, Needs needs = Needs::reading);
  bool isOpen() const;
  // Whole records in the file: size / recordSize.
  long count() const;
  // Whether nothing lies past the last whole record (an empty file: true).
  bool wholeRecords() const { return fd_ >= 0 && size_ % recordSize_ == 0; }
  // Reads record `index` (0 <= index < count) whole. IO_OK or IO_READ_ERROR.
  [[nodiscard]] IoResult read(long index, uint8_t* bytes);
  // Sequential reading from record 0: the next record, and the end-of-file test.
  [[nodiscard]] IoResult readNext(uint8_t* bytes);
  bool atEnd() const;
  // Every write first makes sure that the name still stands for the file that
  // was opened, as this program left it: the folder's lock keeps out the
  // programs of this machine, but not a sync tool or an editor, which replace
  // a file by renaming a new one over it. A file replaced or changed since
  // (other than by our own writes) is not written: IO_SHARING_VIOLATION, and
  // the newer file stays as it is, never overwritten with what was read
  // before it came.
  //
  // Writes record `index` (0 <= index <= count; count appends) whole and flushes.
  // IO_OK or IO_WRITE_ERROR (IO_ACCESS_DENIED when opened read-only). A record
  // in the file is replaced by a whole new copy of the file renamed over it,
  // so that a crash or a full disk cannot leave it half written; where no copy
  // can be made beside the file (the folder refuses it, or there is no room
  // for it) the record is written in place. A failed write is taken back:
  // either way a failure leaves the file as it was.
  [[nodiscard]] IoResult write(long index, const uint8_t* bytes);
  // Replaces the whole file with these records, as write() replaces one: a
  // new copy renamed over the file, or where no copy can be made the records
  // written in place and the old contents put back if that fails. IO_OK,
  // IO_WRITE_ERROR, or IO_ACCESS_DENIED when opened read-only.
  [[nodiscard]] IoResult replaceAll(const std::vector<std::vector<uint8_t>>& records);
  IoResult close();

 private:
  friend IoResult readFileBytes(std::string_view name, std::vector<uint8_t>& bytes);
  IoResult openLocked(const std::string& path, Needs needs);
  IoResult replaceRecord(long index, const uint8_t* bytes);
  IoResult writeInPlace(const std::vector<uint8_t>& whole);
  IoResult goOnWith(int copy);
  // Whether the name still stands for the file opened, unchanged since its
  // open or our last write; takeIdentity notes what it is now.
  bool stillAsOpened() const;
  void noteIdentity();
  // The first `length` bytes of the file, read straight into place.
  bool readAll(uint8_t* bytes, size_t length);
  bool readBlock(long index);
  void dropReadAhead();

  int fd_ = -1;
  int recordSize_ = 0;
  long position_ = 0;
  bool writable_ = false;
  std::string path_;
  FolderLock lock_;
  // The file's length, taken at the open and kept by our own writes: the
  // folder's lock keeps every other program's writes out until the close.
  int64_t size_ = 0;
  // The file opened: its device and inode, and its modification time after
  // the open or our last write.
  FileIdentity identity_;
  // Records read ahead for reading in order: block_ holds blockRecords_
  // records from blockFirst_ on. Any write drops them.
  std::vector<uint8_t> block_;
  long blockFirst_ = 0;
  long blockRecords_ = 0;
  long inOrder_ = 0;    // records fetched in order in a row
  long readAhead_ = 0;  // records in the last block fetched ahead (0: none yet)
};

// Replaces the whole file (or creates it) with these records: a complete new
// file is written beside the old one, flushed and renamed over it, so that a
// crash or a full disk leaves the old file or the new one, never a torn one.
// Returns IO_OK; the DOS-style code when the file cannot be created (read-only
// folder or file: IO_ACCESS_DENIED); IO_WRITE_ERROR when there is no room for
// the new file or writing, flushing or renaming it failed (the old file is then
// untouched). Through a symbolic link the file it points to is replaced and
// the link kept. Takes the folder's lock exclusively for the rewrite unless
// this process holds it already; IO_ACCESS_DENIED when another program held it
// too long.
[[nodiscard]] IoResult rewriteFile(std::string_view name, int recordSize,
                                   const std::vector<std::vector<uint8_t>>& records);

// A whole file of any size as bytes, under the folder's shared lock: IO_OK, the
// open's code, IO_READ_ERROR, or IO_NOT_ENOUGH_MEMORY when it does not fit.
[[nodiscard]] IoResult readFileBytes(std::string_view name, std::vector<uint8_t>& bytes);
// rewriteFile of bytes that need not be whole records.
[[nodiscard]] IoResult rewriteFileBytes(std::string_view name, const std::vector<uint8_t>& bytes);

}  // namespace platform
