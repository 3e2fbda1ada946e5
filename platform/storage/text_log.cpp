#include "platform/storage/text_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <random>

#include "platform/internal/system_calls.h"
#include "platform/storage/descriptor_io.h"
#include "platform/storage/file_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/record_file.h"

namespace platform {

namespace {

// A log's open that fails for want of its file means its folder is missing
// (the file itself is made when absent); the other errors as for every file.
IoResult openCode(int error) {
  return error == ENOENT ? IO_PATH_NOT_FOUND : dosCode(error, {});
}

// True when the file's text begins (after a byte order mark) as `firstLine`
// does, up to its first tab or line end: a file of another kind at the log's
// name (a character file behind a symbolic link, say) is never appended to.
bool startsAsLog(int fd, std::string_view firstLine, LineCheck isOwnLine) {
  const std::string_view sign = firstLine.substr(0, firstLine.find_first_of("\t\r\n"));
  std::string start(512, '\0');
  const ssize_t got = sys::readAt(fd, start.data(), start.size(), 0);
  if (got < 0)
    return false;
  start.resize(static_cast<size_t>(got));
  if (start.rfind("\xEF\xBB\xBF", 0) == 0)
    start.erase(0, 3);
  if (start.compare(0, sign.size(), sign) == 0)
    return true;
  // A file without the first line is ours when its first line is.
  const size_t end = start.find('\n');
  if (!isOwnLine || end == std::string::npos)
    return false;
  std::string_view line = std::string_view(start).substr(0, end);
  if (!line.empty() && line.back() == '\r')
    line.remove_suffix(1);
  return isOwnLine(line);
}

}  // namespace

namespace {

// One append; `replaced` tells afterwards whether the name stood for another
// file by the time the lines were on disk (a sync tool renamed its version
// over it meanwhile), in which case they went into a file nobody sees.
IoResult appendOnce(const std::string& path, std::string_view lines, std::string_view firstLine,
                    LineCheck isOwnLine, bool& replaced) {
  replaced = false;
  bool created = false;
  int fd = sys::openFile(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0 && errno == ELOOP)  // a symbolic link: written through
    fd = sys::openFile(path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && errno == ENOENT) {
    fd = sys::createFile(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created = fd >= 0;
    if (created)
      shareWithFolderGroup(fd, path);
  }
  if (fd < 0)
    return openCode(errno);
  struct stat status;
  if (sys::statFile(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    sys::closeFile(fd);
    return IO_ACCESS_DENIED;
  }
  const off_t size = status.st_size;
  std::string text;
  if (size == 0) {
    text = firstLine;
  } else if (!firstLine.empty() && !startsAsLog(fd, firstLine, isOwnLine)) {
    sys::closeFile(fd);
    return IO_ACCESS_DENIED;
  } else {
    char last = '\n';
    if (sys::readAt(fd, &last, 1, size - 1) != 1) {
      sys::closeFile(fd);
      return IO_WRITE_ERROR;
    }
    if (last != '\n')
      text = "\n";
  }
  text += lines;
  bool ok = fdio::writeWhole(fd, text.data(), text.size(), size) && fdio::flushData(fd);
  if (!ok) {
    // Taken back, so that a later append does not stand behind half a line.
    sys::truncateFile(fd, size);
    fdio::flushData(fd);
  }
  struct stat now;
  replaced = ok && (sys::statPath(path, &now) != 0 || now.st_ino != status.st_ino ||
                    now.st_dev != status.st_dev);
  if (sys::closeFile(fd) != 0)
    ok = false;
  if (created)
    fdio::flushFolderOf(path);
  return ok ? IO_OK : IO_WRITE_ERROR;
}

}  // namespace

IoResult appendTextLines(std::string_view name, std::string_view lines, std::string_view firstLine,
                         LockWaiting waiting, LineCheck isOwnLine) {
  const std::string path = resolveFileName(name);
  if (path.empty())
    return IO_FILE_NOT_FOUND;
  FolderLock lock;
  const IoResult locked = lock.take(path, LockKind::exclusive, waiting);
  if (locked != IO_OK)
    return locked;
  // Lines that went into a file replaced meanwhile are written again into the
  // one there now: each line carries its id, so a line met twice is read once.
  constexpr int ATTEMPTS = 3;
  IoResult result = IO_OK;
  bool replaced = true;
  for (int attempt = 0; attempt < ATTEMPTS && replaced && result == IO_OK; ++attempt)
    result = appendOnce(path, lines, firstLine, isOwnLine, replaced);
  return replaced && result == IO_OK ? IO_SHARING_VIOLATION : result;
}

IoResult readTextFile(std::string_view name, std::string& text) {
  return readTextFileFrom(name, 0, text);
}

IoResult readTextFileFrom(std::string_view name, uint64_t offset, std::string& text) {
  text.clear();
  const std::string path = resolveFileName(name);
  if (path.empty())
    return IO_FILE_NOT_FOUND;
  FolderLock lock;
  const IoResult locked = lock.take(path, LockKind::shared);
  if (locked != IO_OK)
    return locked;
  const int fd = sys::openFile(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0)
    return errno == ENOENT ? IO_FILE_NOT_FOUND : openCode(errno);
  struct stat status;
  if (sys::statFile(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    sys::closeFile(fd);
    return IO_ACCESS_DENIED;
  }
  const uint64_t size = static_cast<uint64_t>(status.st_size);
  const uint64_t from = std::min(offset, size);
  IoResult result = IO_OK;
  try {
    text.resize(static_cast<size_t>(size - from));
  } catch (const std::exception&) {
    result = IO_NOT_ENOUGH_MEMORY;
  }
  if (result == IO_OK) {
    const fdio::Read read = fdio::readSome(fd, text.data(), text.size(), static_cast<off_t>(from));
    if (read.failed)
      result = IO_READ_ERROR;
    text.resize(read.bytes);
  }
  if (result != IO_OK)
    text.clear();
  sys::closeFile(fd);
  return result;
}

std::vector<std::string> filesBeside(std::string_view name,
                                     bool (*belongs)(std::string_view, std::string_view)) {
  std::string folder, base;
  splitPath(resolveFileName(name), folder, base);
  std::vector<std::string> names, found;
  if (folderFileNames(folder, names) != IO_OK)
    return found;
  for (const std::string& candidate : names)
    if (belongs(base, candidate))
      found.push_back(folder + candidate);
  return found;
}

uint64_t uniqueLineId() {
  // One draw of the system's entropy per run, then a counter through a mixer:
  // unique within the run, and across runs and machines as 64 random bits are.
  static uint64_t state = [] {
    std::random_device device;
    return (static_cast<uint64_t>(device()) << 32) ^ device();
  }();
  // The step is odd, so the counter passes through all 2^64 values before repeating, and each
  // mixing step can be undone, so different counters never give the same id.
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace platform
