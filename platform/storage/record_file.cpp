#include "platform/storage/record_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "platform/internal/fault_injection.h"
#include "platform/internal/system_calls.h"
#include "platform/storage/descriptor_io.h"
#include "platform/storage/file_names.h"

namespace platform {

namespace {

// Reading in order takes the file in blocks once it has gone on for a few
// records: the first block of 4 KiB, each next one twice the last, up to
// 64 KiB. A read out of order takes its record alone, and so do the first
// records read in order, so that a file read only in part (a look-up, a sort
// that reads its records afresh) pays for no block it does not use.
constexpr long SINGLE_READS = 8;
constexpr long FIRST_BLOCK_BYTES = 4096;
constexpr long MOST_BLOCK_BYTES = 65536;

// Copies of `path` that an earlier save left behind when it was killed before
// its rename (NAME.tmp-XXXXXX): the file itself was never touched by them, so
// they are only clutter, removed before the next copy is made. A program
// writing a copy holds the copy's own lock until its rename; a copy whose lock
// can be had belongs to no live program.
void removeLeftCopies(const std::string& path) {
  std::string folder, base;
  splitPath(path, folder, base);
  std::vector<std::string> names;
  if (!sys::listFolder(folder.empty() ? "." : folder, names))
    return;
  for (const std::string& name : names) {
    if (!fdio::isCopyName(base, name))
      continue;
    const int fd = sys::openFile(folder + name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
      continue;
    struct stat status;
    if (sys::statFile(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        sys::lockFile(fd, LOCK_EX | LOCK_NB) == 0)
      sys::removeFile(folder + name);
    sys::closeFile(fd);
  }
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
          static_cast<int64_t>(status.st_size),
          static_cast<int64_t>(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

// Whether `path` still stands for the file `expected` describes, unchanged.
bool standsFor(const std::string& path, const FileIdentity& expected) {
  struct stat now;
  return sys::statPath(path, &now) == 0 && identityOf(now) == expected;
}

// A file whose permission bits allow no writing is read-only for everyone,
// root included, as a DOS file's read-only mark is.
bool readOnlyByMode(const struct stat& status) {
  return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// How a whole-file replacement ended: the code, and whether it failed because
// no copy could be made beside the file (the folder refused it, or the disk
// has no room for it), the file then untouched.
struct Replacement {
  IoResult code = IO_OK;
  bool noCopy = false;
};

size_t totalSize(const std::vector<std::vector<uint8_t>>& pieces) {
  size_t total = 0;
  for (const auto& piece : pieces) total += piece.size();
  return total;
}

// Room for the whole copy, taken before a byte is written, so that a full
// disk is known as such and not as a write that failed half-way. False only
// when the room is not there; a file system that cannot reserve is written as
// it comes.
bool reserveRoom(int fd, size_t length) {
  if (length == 0)
    return true;
  const int error = sys::reserveSpace(fd, static_cast<off_t>(length));
  return error != ENOSPC && error != EDQUOT;
}

// Writes these pieces as the whole new contents of the file `name` stands for
// (the target of a symbolic link, which stays): a complete copy beside it,
// flushed, then renamed over it. The old file is untouched unless the code is
// IO_OK. With `kept`, the copy stays open for reading and writing and is handed
// over: after the rename it is the file itself.
// With `expected`, the name must still stand for that file, unchanged, when
// the copy is ready to take its place (checked again right before the rename,
// which narrows the time in which a sync tool's new file could be lost to
// that of the rename itself): otherwise the copy is dropped and the result is
// IO_SHARING_VIOLATION.
Replacement replaceWhole(const std::string& name, const std::vector<std::vector<uint8_t>>& pieces,
                         int* kept = nullptr, const FileIdentity* expected = nullptr) {
  std::string path;
  if (!followLinks(name, path))
    return {dosCode(errno, name)};
  struct stat old;
  bool exists = sys::statPath(path, &old) == 0;
  if (exists) {
    // Only a regular file is a data file; a pipe or a device is never replaced.
    if (!S_ISREG(old.st_mode))
      return {IO_ACCESS_DENIED};
    // Creating over a read-only file is refused, however the folder stands.
    if (readOnlyByMode(old))
      return {IO_ACCESS_DENIED};
    if (sys::canWrite(path) != 0)
      return {dosCode(errno, path)};
  }

  removeLeftCopies(path);
  std::string temp;
  const int fd = fdio::createCopyBeside(path, kept ? O_RDWR : O_WRONLY, temp);
  if (fd < 0)
    return {dosCode(errno, temp), true};
  // Ours until the rename: no other program's clean-up takes it away.
  sys::lockFile(fd, LOCK_EX | LOCK_NB);
  if (exists) {
    // The copy is its maker's: it takes the old file's owner and group where
    // this user may give them (root; a group of the user's own), else the
    // file is written in place, which keeps them. Then its rights, which a
    // change of owner may have cut.
    struct stat made {};
    const bool sameOwners =
        sys::statFile(fd, &made) == 0 && made.st_uid == old.st_uid && made.st_gid == old.st_gid;
    if (!sameOwners && sys::setOwner(fd, old.st_uid, old.st_gid) != 0) {
      sys::closeFile(fd);
      sys::removeFile(temp);
      return {IO_ACCESS_DENIED, true};
    }
    sys::setMode(fd, old.st_mode & 07777);
  } else {
    shareWithFolderGroup(fd, path);
  }

  if (!reserveRoom(fd, totalSize(pieces))) {
    sys::closeFile(fd);
    sys::removeFile(temp);
    return {IO_WRITE_ERROR, true};
  }
  bool written = fdio::writePieces(fd, pieces);
  if (written)
    written = fdio::flushData(fd);
  if (!kept && sys::closeFile(fd) != 0)
    written = false;
  // A rename refused for want of rights over the old file (a shared folder
  // with the sticky bit, the file another user's) is no copy made: the file
  // itself takes writing, so it is written in place, as in a read-only folder.
  bool renameRefused = false;
  bool replacedMeanwhile = false;
  if (written && expected != nullptr && !standsFor(path, *expected)) {
    replacedMeanwhile = true;
    written = false;
  }
  if (written && sys::renameFile(temp, path) != 0) {
    renameRefused = exists && (errno == EPERM || errno == EACCES);
    written = false;
  }
  if (!written) {
    sys::removeFile(temp);
    if (kept)
      sys::closeFile(fd);
    if (replacedMeanwhile)
      return {IO_SHARING_VIOLATION};
    return renameRefused ? Replacement{IO_ACCESS_DENIED, true} : Replacement{IO_WRITE_ERROR};
  }
  if (kept)
    *kept = fd;

  // Make the rename itself durable. Some file systems cannot flush a folder;
  // the new file is in place by now, so a failure here is not reported.
  fdio::flushFolderOf(path);
  return {IO_OK};
}

// Opens `path` if it is a regular file. Opening a pipe for reading would wait
// for a writer, so nothing is opened in a way that can wait: the type is
// looked at first and once more on the open descriptor, whose status is kept.
// When the open itself fails, openError holds the system's error (0
// otherwise) and the caller names the code.
IoResult openRegular(const std::string& path, int flags, int& fd, struct stat& status,
                     int& openError) {
  openError = 0;
  if (sys::statPath(path, &status) == 0 && !S_ISREG(status.st_mode))
    return IO_ACCESS_DENIED;
  fd = sys::openFile(path, flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    openError = errno;
    return IO_ACCESS_DENIED;
  }
  if (sys::statFile(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    sys::closeFile(fd);
    fd = -1;
    return IO_ACCESS_DENIED;
  }
  return IO_OK;
}

}  // namespace

RecordFile::~RecordFile() {
  close();
}

IoResult RecordFile::open(std::string_view name, int recordSize, Needs needs) {
  close();
  if (recordSize <= 0)
    return IO_ACCESS_DENIED;
  std::string path;
  const IoResult named = dataFilePath(name, path);
  if (named != IO_OK)
    return named;
  // Locked before the length is read: the count and every record read stay
  // true until the close.
  const IoResult locked =
      lock_.take(path, needs == Needs::readingOnly ? LockKind::shared : LockKind::exclusive);
  if (locked != IO_OK)
    return locked;
  const IoResult result = openLocked(path, needs);
  if (result != IO_OK) {
    lock_.release();
    return result;
  }
  recordSize_ = recordSize;
  return IO_OK;
}

IoResult RecordFile::openLocked(const std::string& path, Needs needs) {
  bool writable = needs != Needs::readingOnly;
  int fd = -1;
  struct stat status;
  int error = 0;
  IoResult result = openRegular(path, writable ? O_RDWR : O_RDONLY, fd, status, error);
  if (error != 0 && writable) {
    const bool refusesWriting =
        error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY;
    if (!refusesWriting || needs == Needs::writing)
      return dosCode(error, path);
    writable = false;
    result = openRegular(path, O_RDONLY, fd, status, error);
  }
  if (error != 0)
    return dosCode(error, path);
  if (result != IO_OK)
    return result;
  if (readOnlyByMode(status) && needs == Needs::writing) {
    sys::closeFile(fd);
    return IO_ACCESS_DENIED;
  }
  if (readOnlyByMode(status))
    writable = false;
  fd_ = fd;
  position_ = 0;
  writable_ = writable;
  path_ = path;
  size_ = static_cast<int64_t>(status.st_size);
  identity_ = identityOf(status);
  blockRecords_ = 0;
  inOrder_ = 0;
  readAhead_ = 0;
  return IO_OK;
}

bool RecordFile::isOpen() const {
  return fd_ >= 0;
}

long RecordFile::count() const {
  if (fd_ < 0)
    return 0;
  return static_cast<long>(size_ / recordSize_);
}

IoResult RecordFile::read(long index, uint8_t* bytes) {
  if (fd_ < 0 || index < 0 || index >= count() || faults::readFails())
    return IO_READ_ERROR;
  if ((index < blockFirst_ || index >= blockFirst_ + blockRecords_) && !readBlock(index))
    return IO_READ_ERROR;
  const size_t size = static_cast<size_t>(recordSize_);
  std::memcpy(bytes, block_.data() + static_cast<size_t>(index - blockFirst_) * size, size);
  position_ = index + 1;
  return IO_OK;
}

// Fills the block from record `index` on. False when not even that record
// could be read whole: a read error is reported for the record it hits.
bool RecordFile::readBlock(long index) {
  blockRecords_ = 0;
  if (index == position_) {
    ++inOrder_;
  } else {
    inOrder_ = 1;
    readAhead_ = 0;
  }
  long take = 1;
  if (inOrder_ >= SINGLE_READS) {
    const long first = std::max(1L, FIRST_BLOCK_BYTES / recordSize_);
    const long most = std::max(1L, MOST_BLOCK_BYTES / recordSize_);
    readAhead_ = readAhead_ == 0 ? first : std::min(readAhead_ * 2, most);
    take = readAhead_;
  }
  const long records = std::min(take, count() - index);
  const size_t size = static_cast<size_t>(recordSize_);
  block_.resize(static_cast<size_t>(records) * size);
  const size_t got =
      fdio::readSome(fd_, block_.data(), block_.size(), static_cast<off_t>(index) * recordSize_)
          .bytes;
  blockFirst_ = index;
  blockRecords_ = static_cast<long>(got / size);
  return blockRecords_ > 0;
}

bool RecordFile::readAll(uint8_t* bytes, size_t length) {
  return fd_ >= 0 && static_cast<int64_t>(length) <= size_ &&
         fdio::readWhole(fd_, bytes, length, 0);
}

IoResult RecordFile::readNext(uint8_t* bytes) {
  return read(position_, bytes);
}

bool RecordFile::atEnd() const {
  return position_ >= count();
}

bool RecordFile::stillAsOpened() const {
  return standsFor(path_, identity_);
}

void RecordFile::noteIdentity() {
  struct stat status;
  if (sys::statFile(fd_, &status) == 0)
    identity_ = identityOf(status);
}

void RecordFile::dropReadAhead() {
  blockRecords_ = 0;
  inOrder_ = 0;
  readAhead_ = 0;
}

IoResult RecordFile::write(long index, const uint8_t* bytes) {
  if (fd_ < 0)
    return IO_WRITE_ERROR;
  if (!writable_)
    return IO_ACCESS_DENIED;
  if (index < 0 || index > count())
    return IO_WRITE_ERROR;
  dropReadAhead();
  if (!stillAsOpened())
    return IO_SHARING_VIOLATION;
  if (index < count())
    return replaceRecord(index, bytes);
  // An append is written in place; a failed one takes back what reached the
  // file (a full disk may have taken part of the record), so the file is
  // exactly as it was before.
  const off_t offset = static_cast<off_t>(index) * recordSize_;
  if (!fdio::writeWhole(fd_, bytes, static_cast<size_t>(recordSize_), offset) ||
      !fdio::flushData(fd_)) {
    sys::truncateFile(fd_, static_cast<off_t>(size_));
    return IO_WRITE_ERROR;
  }
  size_ = static_cast<int64_t>(offset) + recordSize_;  // over a partial last record
  position_ = index + 1;
  noteIdentity();
  return IO_OK;
}

IoResult RecordFile::replaceRecord(long index, const uint8_t* bytes) {
  std::vector<uint8_t> whole(static_cast<size_t>(size_));
  if (!fdio::readWhole(fd_, whole.data(), whole.size(), 0))
    return IO_WRITE_ERROR;
  std::copy(bytes, bytes + recordSize_, whole.begin() + index * recordSize_);
  const IoResult result = replaceAll({whole});
  if (result == IO_OK)
    position_ = index + 1;
  return result;
}

IoResult RecordFile::replaceAll(const std::vector<std::vector<uint8_t>>& records) {
  if (fd_ < 0)
    return IO_WRITE_ERROR;
  if (!writable_)
    return IO_ACCESS_DENIED;
  dropReadAhead();
  if (!stillAsOpened())
    return IO_SHARING_VIOLATION;
  // The copy stays open and goes on as the file: no open follows the rename
  // that could fail once the records are on disk.
  int copy = -1;
  const Replacement replaced = replaceWhole(path_, records, &copy, &identity_);
  if (replaced.code == IO_OK)
    return goOnWith(copy);
  if (replaced.code == IO_SHARING_VIOLATION)
    return replaced.code;
  if (!replaced.noCopy)
    return IO_WRITE_ERROR;
  std::vector<uint8_t> whole;
  whole.reserve(totalSize(records));
  for (const auto& record : records) whole.insert(whole.end(), record.begin(), record.end());
  return writeInPlace(whole);
}

// The name now stands for the new copy, open as `copy`: go on with it.
IoResult RecordFile::goOnWith(int copy) {
  sys::closeFile(fd_);
  fd_ = copy;
  struct stat status;
  if (sys::statFile(fd_, &status) == 0) {
    size_ = static_cast<int64_t>(status.st_size);
    identity_ = identityOf(status);
  }
  position_ = 0;
  return IO_OK;
}

// The new contents over the old in the file itself, for where no copy can be
// made: only the bytes that differ are written, and on a failure the old ones
// are put back and the file cut to its old length, so that it is as it was.
IoResult RecordFile::writeInPlace(const std::vector<uint8_t>& whole) {
  std::vector<uint8_t> old(static_cast<size_t>(size_));
  if (!fdio::readWhole(fd_, old.data(), old.size(), 0))
    return IO_WRITE_ERROR;
  const size_t common = std::min(old.size(), whole.size());
  size_t first = 0;
  while (first < common && old[first] == whole[first]) ++first;
  size_t end = whole.size();
  if (whole.size() <= old.size()) {
    while (end > first && old[end - 1] == whole[end - 1]) --end;
  }
  const bool written =
      fdio::writeWhole(fd_, whole.data() + first, end - first, static_cast<off_t>(first)) &&
      (whole.size() >= old.size() ||
       sys::truncateFile(fd_, static_cast<off_t>(whole.size())) == 0) &&
      fdio::flushData(fd_);
  if (written) {
    size_ = static_cast<int64_t>(whole.size());
    position_ = 0;
    noteIdentity();
    return IO_OK;
  }
  // What was cut off a shorter new content is put back with the rest.
  const size_t oldEnd = whole.size() < old.size() ? old.size() : std::min(end, old.size());
  if (oldEnd <= first ||
      fdio::writeWhole(fd_, old.data() + first, oldEnd - first, static_cast<off_t>(first)))
    fdio::flushData(fd_);
  sys::truncateFile(fd_, static_cast<off_t>(old.size()));
  return IO_WRITE_ERROR;
}

IoResult RecordFile::close() {
  if (fd_ < 0)
    return IO_OK;
  const int result = sys::closeFile(fd_);
  const int error = errno;
  fd_ = -1;
  recordSize_ = 0;
  position_ = 0;
  writable_ = false;
  path_.clear();
  size_ = 0;
  blockRecords_ = 0;
  std::vector<uint8_t>().swap(block_);
  lock_.release();
  // The data were flushed at every write; a failing close loses nothing written.
  return result == 0 || error == EINTR ? IO_OK : IO_WRITE_ERROR;
}

namespace {

// A whole-file rewrite under the folder's lock, taken for it alone.
IoResult replaceWholeLocked(std::string_view name,
                            const std::vector<std::vector<uint8_t>>& pieces) {
  std::string path;
  if (dataFilePath(name, path) != IO_OK || path.empty())
    return IO_PATH_NOT_FOUND;
  FolderLock lock;
  const IoResult locked = lock.take(path, LockKind::exclusive);
  if (locked != IO_OK)
    return locked;
  return replaceWhole(path, pieces).code;
}

}  // namespace

IoResult rewriteFile(std::string_view name, int recordSize,
                     const std::vector<std::vector<uint8_t>>& records) {
  for (const auto& record : records) {
    if (recordSize <= 0 || record.size() != static_cast<size_t>(recordSize)) {
      throw std::invalid_argument("rewriteFile: a record of the wrong size");
    }
  }
  return replaceWholeLocked(name, records);
}

IoResult rewriteFileBytes(std::string_view name, const std::vector<uint8_t>& bytes) {
  if (bytes.empty())
    return rewriteFile(name, 1, {});
  return replaceWholeLocked(name, {bytes});
}

IoResult readFileBytes(std::string_view name, std::vector<uint8_t>& bytes) {
  bytes.clear();
  RecordFile file;
  // Records of one byte: the count is the length of the file.
  const IoResult result = file.open(name, 1, Needs::readingOnly);
  if (result != IO_OK)
    return result;
  try {
    bytes.resize(static_cast<size_t>(file.count()));
  } catch (const std::bad_alloc&) {
    return IO_NOT_ENOUGH_MEMORY;
  } catch (const std::length_error&) {
    return IO_NOT_ENOUGH_MEMORY;
  }
  if (!file.readAll(bytes.data(), bytes.size())) {
    bytes.clear();
    return IO_READ_ERROR;
  }
  return IO_OK;
}

}  // namespace platform
