// The folder's lock as another program holds it, and the folder's entries
// besides its lock file, which the first lock taken in a folder leaves there.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "platform/storage/folder_lock.h"

namespace testsupport {

inline bool isLockFile(const std::filesystem::path& path) {
  return path.filename() == platform::LOCK_FILE_NAME;
}

// The entries of a folder other than its lock file.
inline long entriesBesideTheLock(const std::filesystem::path& folder = ".") {
  long count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    count += isLockFile(entry.path()) ? 0 : 1;
  return count;
}

// Another program's lock on the folder, as the system sees it: its own open of
// the folder's lock file (made when missing), locked with flock's `operation`.
class OtherProgramsLock {
 public:
  explicit OtherProgramsLock(int operation, const std::filesystem::path& folder = ".")
      : fd_(::open((folder / platform::LOCK_FILE_NAME).c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                   0666)) {
    locked_ = fd_ >= 0 && ::flock(fd_, operation) == 0;
  }
  ~OtherProgramsLock() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  OtherProgramsLock(const OtherProgramsLock&) = delete;
  OtherProgramsLock& operator=(const OtherProgramsLock&) = delete;
  bool locked() const { return locked_; }
  // Handed over to the caller, who closes it to let go.
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_;
  bool locked_ = false;
};

}  // namespace testsupport
