#include "platform/storage/text_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <random>

#include "platform/internal/system_calls.h"
#include "platform/storage/file_names.h"
#include "platform/storage/folder_lock.h"
#include "platform/storage/record_file.h"

namespace platform {

namespace {

void splitFolder(const std::string& path, std::string& folder, std::string& base) {
  const size_t slash = path.rfind('/');
  folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  base = slash == std::string::npos ? path : path.substr(slash + 1);
}

// A log's open that fails for want of its file means its folder is missing
// (the file itself is made when absent); the other errors as for every file.
IoResult openCode(int error) {
  return error == ENOENT ? IO_PATH_NOT_FOUND : dosCode(error, {});
}

bool writeWhole(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = sys::writeAt(fd, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<off_t>(done));
    if (put < 0 && errno == EINTR)
      continue;
    if (put <= 0)
      return false;
    done += static_cast<size_t>(put);
  }
  return true;
}

// Makes a new file's name last: the folder's own entry flushed.
void flushFolderOf(const std::string& path) {
  std::string folder, base;
  splitFolder(path, folder, base);
  const int fd = sys::openFile(folder.empty() ? "." : folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return;
  sys::flushFolder(fd);
  sys::closeFile(fd);
}

}  // namespace

IoResult appendTextLines(std::string_view name, std::string_view lines,
                         std::string_view firstLine) {
  const std::string path = resolveFileName(name);
  if (path.empty())
    return IO_FILE_NOT_FOUND;
  FolderLock lock;
  const IoResult locked = lock.take(path, LockKind::exclusive);
  if (locked != IO_OK)
    return locked;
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
  bool ok = writeWhole(fd, text, size) && sys::flushData(fd) == 0;
  if (!ok) {
    // Taken back, so that a later append does not stand behind half a line.
    sys::truncateFile(fd, size);
    sys::flushData(fd);
  }
  if (sys::closeFile(fd) != 0)
    ok = false;
  if (created)
    flushFolderOf(path);
  return ok ? IO_OK : IO_WRITE_ERROR;
}

IoResult readTextFile(std::string_view name, std::string& text) {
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
  IoResult result = IO_OK;
  try {
    text.resize(static_cast<size_t>(status.st_size));
  } catch (const std::exception&) {
    result = IO_NOT_ENOUGH_MEMORY;
  }
  size_t done = 0;
  while (result == IO_OK && done < text.size()) {
    const ssize_t got =
        sys::readAt(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR)
      continue;
    if (got < 0)
      result = IO_READ_ERROR;
    if (got <= 0)
      break;
    done += static_cast<size_t>(got);
  }
  text.resize(result == IO_OK ? done : 0);
  sys::closeFile(fd);
  return result;
}

std::vector<std::string> filesBeside(std::string_view name,
                                     bool (*belongs)(std::string_view, std::string_view)) {
  std::string folder, base;
  splitFolder(resolveFileName(name), folder, base);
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
  uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

}  // namespace platform
