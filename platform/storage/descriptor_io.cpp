/*
 * Moves bytes between memory and descriptors at explicit offsets, going on after a partial
 * transfer until the request is complete, the file ends or an error comes. Whole reads and writes
 * share one loop, while a gathered write keeps its own place across a list of buffers. The rest
 * serves replacing a file by a copy: a uniquely named file is created beside the target, and
 * separate calls flush its data and the folder's entries. Copy names are made and recognised here
 * by the same mark and digit count.
 */
#include "platform/storage/descriptor_io.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/internal/system_calls.h"
#include "platform/storage/file_names.h"

namespace platform::fdio {

namespace {

constexpr const char* COPY_MARK = ".tmp-";
// Must match the six digits that copyName prints, or isCopyName would no longer recognise the
// copies.
constexpr size_t COPY_DIGITS = 6;
constexpr int COPY_ATTEMPTS = 100;

// Repeats a positioned read or write until all of its bytes are done; false on
// an error or an early end (errno then `atEnd`: a write that puts nothing has
// met a full disk).
template <typename Byte, typename Transfer>
bool transferWhole(Transfer transfer, int fd, Byte* bytes, size_t length, off_t offset, int atEnd) {
  while (length > 0) {
    const ssize_t done = transfer(fd, bytes, length, offset);
    if (done < 0 && errno == EINTR)
      continue;
    // Reads pass 0 here, so an early end of file leaves errno as it was.
    if (done == 0 && atEnd != 0)
      errno = atEnd;
    if (done <= 0)
      return false;
    bytes += done;
    length -= static_cast<size_t>(done);
    offset += done;
  }
  return true;
}

// A name for the new copy beside the target that no other file has yet; the
// exclusive create makes sure of it.
std::string copyName(const std::string& path, int attempt) {
  static std::atomic<unsigned> counter{0};
  const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
  // The counter separates calls in one process within the same clock tick, the process id
  // separates programs, and `attempt` varies the retries. Only the low 24 bits are kept, so names
  // can still collide and the caller has to retry.
  const unsigned mixed = static_cast<unsigned>(ticks) ^ (static_cast<unsigned>(::getpid()) << 12) ^
                         (counter.fetch_add(1) * 2654435761u) ^ static_cast<unsigned>(attempt);
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%s%06x", COPY_MARK, mixed & 0xFFFFFF);
  return path + suffix;
}

}  // namespace

Read readSome(int fd, void* bytes, size_t length, off_t offset) {
  Read read;
  uint8_t* into = static_cast<uint8_t*>(bytes);
  while (read.bytes < length) {
    const ssize_t got = sys::readAt(fd, into + read.bytes, length - read.bytes,
                                    offset + static_cast<off_t>(read.bytes));
    if (got < 0 && errno == EINTR)
      continue;
    // At the end of the file `failed` stays false; either way the bytes already read remain
    // counted.
    read.failed = got < 0;
    if (got <= 0)
      break;
    read.bytes += static_cast<size_t>(got);
  }
  return read;
}

bool readWhole(int fd, void* bytes, size_t length, off_t offset) {
  return transferWhole(sys::readAt, fd, static_cast<uint8_t*>(bytes), length, offset, 0);
}

bool writeWhole(int fd, const void* bytes, size_t length, off_t offset) {
  return transferWhole(sys::writeAt, fd, static_cast<const uint8_t*>(bytes), length, offset,
                       ENOSPC);
}

bool writePieces(int fd, const std::vector<std::vector<uint8_t>>& pieces) {
  std::vector<iovec> gather;
  size_t next = 0;  // the first piece not yet in a call
  size_t skip = 0;  // of that piece, the bytes already written
  off_t offset = 0;
  while (next < pieces.size()) {
    gather.clear();
    // A call takes at most IOV_MAX buffers, so a longer list goes out over several rounds. Empty
    // pieces take up no buffer.
    for (size_t k = next; k < pieces.size() && gather.size() < IOV_MAX; ++k) {
      const size_t from = k == next ? skip : 0;
      if (pieces[k].size() > from)
        gather.push_back({const_cast<uint8_t*>(pieces[k].data()) + from, pieces[k].size() - from});
    }
    // Only empty pieces were left.
    if (gather.empty())
      return true;
    const ssize_t put =
        sys::writeGatheredAt(fd, gather.data(), static_cast<int>(gather.size()), offset);
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    offset += put;
    // Past the pieces that went whole, into the one that went in part.
    size_t left = static_cast<size_t>(put);
    // With pieces of 5 and 10 bytes and 8 written, the first is passed, `left` drops to 3 and
    // `skip` becomes 3, so the next call starts at the second piece's fourth byte. The >= also
    // steps over empty pieces.
    while (next < pieces.size() && left >= pieces[next].size() - skip) {
      left -= pieces[next].size() - skip;
      skip = 0;
      ++next;
    }
    skip += left;
  }
  return true;
}

bool flushData(int fd) {
  for (;;) {
    if (sys::flushData(fd) == 0)
      return true;
    if (errno != EINTR)
      return false;
  }
}

bool flushFolder(const std::string& folder) {
  // A bare file name has an empty folder part, which stands for the current folder.
  const int fd = sys::openFile(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return false;
  const bool flushed = sys::flushFolder(fd) == 0;
  sys::closeFile(fd);
  return flushed;
}

bool flushFolderOf(const std::string& path) {
  std::string folder, base;
  splitPath(path, folder, base);
  return flushFolder(folder);
}

int createCopyBeside(const std::string& path, int flags, std::string& temp) {
  for (int attempt = 0;; ++attempt) {
    temp = copyName(path, attempt);
    const int fd = sys::createFile(temp, flags | O_CREAT | O_EXCL, 0666);
    // Only a name already taken is worth another try; any other error returns at once, with errno
    // still set by the create.
    if (fd >= 0 || errno != EEXIST || attempt >= COPY_ATTEMPTS)
      return fd;
  }
}

bool isCopyName(const std::string& base, const std::string& candidate) {
  const std::string prefix = base + COPY_MARK;
  // The exact length is checked first, so the digit test covers just the six characters after the
  // mark.
  return candidate.size() == prefix.size() + COPY_DIGITS &&
         candidate.compare(0, prefix.size(), prefix) == 0 &&
         std::all_of(candidate.begin() + static_cast<long>(prefix.size()), candidate.end(),
                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace platform::fdio
