#include "platform/internal/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/internal/fault_injection.h"

namespace platform::sys {

namespace {

// A fault armed by a test: the call fails with that error and does nothing.
bool injectFault(faults::Call call) {
  int error = 0;
  bool partial = false;
  if (!faults::shouldFail(call, error, partial))
    return false;
  errno = error;
  return true;
}

bool (*changeObserver)() = nullptr;

// Tells the observer of a change, keeping the call's result and errno; a
// change that could not be kept where it lasts is a failed call.
int observed(int result) {
  if (changeObserver != nullptr) {
    const int error = errno;
    const bool kept = changeObserver();
    errno = error;
    if (!kept && result == 0) {
      errno = EIO;
      return -1;
    }
  }
  return result;
}

}  // namespace

int openFile(const std::string& path, int flags) {
  if (injectFault(faults::Call::open))
    return -1;
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd >= 0)
    faults::opened(path);
  return fd;
}

int createFile(const std::string& path, int flags, mode_t mode) {
  if (injectFault(faults::Call::create))
    return -1;
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int openOrMakeFile(const std::string& path, int flags, mode_t mode) {
  if (injectFault(faults::Call::open))
    return -1;
  return ::open(path.c_str(), flags | O_CLOEXEC, mode);
}

int closeFile(int fd) {
  if (injectFault(faults::Call::close)) {
    const int error = errno;
    ::close(fd);  // as on a real failing close, the descriptor is gone all the same
    errno = error;
    return -1;
  }
  return ::close(fd);
}

ssize_t readAt(int fd, void* bytes, size_t length, off_t offset) {
  return ::pread(fd, bytes, length, offset);
}

ssize_t writeAt(int fd, const void* bytes, size_t length, off_t offset) {
  int error = 0;
  bool partial = false;
  if (faults::shouldFail(faults::Call::write, error, partial)) {
    // A full disk takes what fits first, then refuses the rest.
    if (partial && length > 1)
      return ::pwrite(fd, bytes, length / 2, offset);
    errno = error;
    return -1;
  }
  return ::pwrite(fd, bytes, length, offset);
}

ssize_t writeGatheredAt(int fd, const iovec* pieces, int count, off_t offset) {
  if (faults::detail::active) {
    for (int k = 0; k < count; ++k) {
      int error = 0;
      bool partial = false;
      if (!faults::shouldFail(faults::Call::write, error, partial))
        continue;
      std::vector<iovec> taken(pieces, pieces + k);
      if (partial && pieces[k].iov_len > 1) {
        taken.push_back({pieces[k].iov_base, pieces[k].iov_len / 2});
        // The write after the short one is refused: that is this call's end.
        faults::shouldFail(faults::Call::write, error, partial);
      }
      if (!taken.empty()) {
        // What part of the write lands is the fault's to say; the call fails anyway.
        const ssize_t landed = ::pwritev(fd, taken.data(), static_cast<int>(taken.size()), offset);
        (void)landed;
      }
      errno = error;
      return -1;
    }
  }
#ifdef __EMSCRIPTEN__
  // Emscripten's C library writes every piece of a pwritev at the same offset:
  // the pieces go one by one there.
  ssize_t written = 0;
  for (int k = 0; k < count; ++k) {
    const ssize_t got = ::pwrite(fd, pieces[k].iov_base, pieces[k].iov_len, offset + written);
    if (got < 0)
      return written > 0 ? written : -1;
    written += got;
    if (static_cast<size_t>(got) != pieces[k].iov_len)
      break;
  }
  return written;
#else
  return ::pwritev(fd, pieces, count, offset);
#endif
}

int reserveSpace(int fd, off_t length) {
  return ::posix_fallocate(fd, 0, length);
}

int flushData(int fd) {
  if (injectFault(faults::Call::flush))
    return -1;
  return observed(::fdatasync(fd));
}

int flushFolder(int fd) {
  if (injectFault(faults::Call::flush))
    return -1;
  return ::fsync(fd);  // follows a rename, which told the observer already
}

int truncateFile(int fd, off_t length) {
  return observed(::ftruncate(fd, length));
}

int renameFile(const std::string& from, const std::string& to) {
  if (injectFault(faults::Call::rename))
    return -1;
  return observed(::rename(from.c_str(), to.c_str()));
}

int removeFile(const std::string& path) {
  return observed(::unlink(path.c_str()));
}

void setChangeObserver(bool (*observer)()) {
  changeObserver = observer;
}

namespace {
OuterLock outer;
}  // namespace

void setOuterLock(const OuterLock& lock) {
  outer = lock;
}

const OuterLock& outerLock() {
  return outer;
}

int statFile(int fd, struct stat* status) {
  return ::fstat(fd, status);
}

int statPath(const std::string& path, struct stat* status) {
  return ::stat(path.c_str(), status);
}

int lstatPath(const std::string& path, struct stat* status) {
  return ::lstat(path.c_str(), status);
}

int canWrite(const std::string& path) {
  return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS);
}

int setMode(int fd, mode_t mode) {
  return ::fchmod(fd, mode);
}

int setOwner(int fd, uid_t owner, gid_t group) {
  return ::fchown(fd, owner, group);
}

int lockFile(int fd, int operation) {
  return ::flock(fd, operation);
}

bool readLink(const std::string& path, std::string& target) {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
    if (length < 0)
      return false;
    if (static_cast<size_t>(length) < buffer.size()) {
      target.assign(buffer.data(), static_cast<size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

bool listFolder(const std::string& folder, std::vector<std::string>& names) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr)
    return false;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..")
      names.push_back(name);
  }
  int failure = errno;
  ::closedir(dir);
  errno = failure;
  return failure == 0;
}

}  // namespace platform::sys
