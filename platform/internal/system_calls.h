// Inside the platform layer: every system call that the record files make goes
// through these few wrappers, so that a test build can make the Nth create,
// write, flush, rename or close fail and check that nothing on disk is lost.
// Each returns what the system call returns and leaves errno as it set it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>

#include <string>
#include <vector>

#include "platform/internal/internal_only.h"

namespace platform::sys {

int openFile(const std::string& path, int flags);  // a fault of kind open can meet it
int createFile(const std::string& path, int flags, mode_t mode);  // flags include O_CREAT
// An open that makes the file when it is missing (the folder's lock file): for
// the faults an open, as the folder's own open was before it.
int openOrMakeFile(const std::string& path, int flags, mode_t mode);
int closeFile(int fd);
ssize_t readAt(int fd, void* bytes, size_t length, off_t offset);
ssize_t writeAt(int fd, const void* bytes, size_t length, off_t offset);
// pwritev. Each piece counts as one write for the faults, so that a fault can
// land on any record of a copy written many records a call: the pieces before
// it are written (half of it too, for a short write), then the call fails.
ssize_t writeGatheredAt(int fd, const iovec* pieces, int count, off_t offset);
int flushData(int fd);    // fdatasync
int flushFolder(int fd);  // fsync of an open folder
int truncateFile(int fd, off_t length);
// posix_fallocate: 0, or the error number (ENOSPC when the room is not there).
int reserveSpace(int fd, off_t length);
int renameFile(const std::string& from, const std::string& to);
int removeFile(const std::string& path);
int statFile(int fd, struct stat* status);
int statPath(const std::string& path, struct stat* status);
int lstatPath(const std::string& path, struct stat* status);
int canWrite(const std::string& path);  // 0 when the effective user may write it
int setMode(int fd, mode_t mode);
int setOwner(int fd, uid_t owner, gid_t group);  // fchown; -1 leaves one as it is
int lockFile(int fd, int operation);             // flock
// The target of a symbolic link; false (errno set) when `path` is none.
bool readLink(const std::string& path, std::string& target);
// The names in a folder, "." and ".." left out; false (errno set) on failure.
bool listFolder(const std::string& folder, std::vector<std::string>& names);

// Called after every flush, rename, removal and truncation, whatever its
// result: a backend whose folder lives in memory (the page) keeps it where it
// lasts from there, so what a program reports saved is kept. When it could not
// (false: the browser refused the write), a call that had succeeded fails with
// EIO, so that the program sees the failed write it is. None by default.
void setChangeObserver(bool (*observer)());

// A lock beside the system's, for a folder that other programs reach by other
// means than this file system (the page's folder, shared by the browser's
// tabs): taken when a first holder in this process takes the folder's lock,
// or when its shared hold becomes exclusive (true: granted within the wait),
// and let go when the last holder lets go. None by default.
struct OuterLock {
  bool (*take)(bool exclusive, int wait_ms) = nullptr;
  void (*release)() = nullptr;
};
void setOuterLock(const OuterLock& lock);
const OuterLock& outerLock();

}  // namespace platform::sys
