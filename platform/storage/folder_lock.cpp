#include "platform/storage/folder_lock.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/internal/system_calls.h"
#include "platform/storage/file_names.h"
#include "platform/storage/io_result.h"

namespace platform {

namespace {

int lockWait_ms = LOCK_WAIT_MS;

// One lock per folder in this process, whatever the number of holders:
// the system's locks belong to the open folder, and a second open of it would
// wait for the first.
struct Entry {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;  // -1: the folder could not be opened, used unlocked
  bool exclusive = false;
  int holders = 0;
};
std::vector<Entry> entries;

// The folder that holds the data file `name` stands for: a symbolic link is
// followed, so that a link in one folder and the file in another are locked
// where the file is, as every other program locks it.
std::string folderOf(std::string_view name) {
  std::string path;
  if (dataFilePath(name, path) != IO_OK)
    path = resolveFileName(name);
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The lock file's rights follow the folder's: read and write for each class
// of users that may write the folder (the owner always, as its maker), none
// for the rest. Whoever may only read the folder can open no lock file, so can
// hold no lock: a reader that cannot write takes no part.
mode_t lockFileMode(const struct stat& folder) {
  mode_t mode = S_IRUSR | S_IWUSR;
  if (folder.st_mode & S_IWGRP)
    mode |= S_IRGRP | S_IWGRP;
  if (folder.st_mode & S_IWOTH)
    mode |= S_IROTH | S_IWOTH;
  return mode;
}

std::string lockPathOf(const std::string& folder) {
  return (folder == "/" ? "" : folder) + "/" + LOCK_FILE_NAME;
}

enum class LockFile { opened, unlocked, refused };

// Opens the folder's lock file for reading and writing, making it when it is
// missing. `unlocked`: this process cannot write the folder (nor open the lock
// file), so it can change nothing there but a file that takes writing in
// place, and works without the lock as before; `refused`: the folder takes
// writing but its lock file is not ours to open, or not a plain file.
LockFile openLockFile(const std::string& folder, const struct stat& folderStatus, LockKind kind,
                      int& fd) {
#ifdef __EMSCRIPTEN__
  // The page's folder is in memory, shared with other tabs only through the
  // outer lock: the folder itself stands for the lock there, and no lock file
  // is made among the user's files.
  (void)folderStatus, (void)kind;
  fd = sys::openFile(folder, O_RDONLY | O_DIRECTORY);
  return fd >= 0 ? LockFile::opened : LockFile::unlocked;
#endif
  // Whoever may not write the folder takes no part, whatever the lock file's
  // rights say (they may be those of an earlier state of the folder): such a
  // process changes nothing there but in place, and holds up nobody.
  if (sys::canWrite(folder) != 0)
    return LockFile::unlocked;
  const std::string path = lockPathOf(folder);
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd = sys::openFile(path, flags);
    // A reader makes no lock file: where none is, no save of ours has run yet,
    // and a save that starts meanwhile replaces the file whole by a rename
    // (or appends past the length the reader took), so the reader sees the
    // old file or the new one. It leaves no file in a folder it only reads.
    if (fd < 0 && errno == ENOENT && kind == LockKind::shared)
      return LockFile::unlocked;
    if (fd < 0 && errno == ENOENT) {
      fd = sys::openOrMakeFile(path, flags | O_CREAT | O_EXCL, 0600);
      if (fd >= 0) {
        // As the folder's: its group, and its owner where this process may
        // give it away (root), so that the folder's owner can open it too.
        sys::setOwner(fd, folderStatus.st_uid, folderStatus.st_gid);
        sys::setOwner(fd, static_cast<uid_t>(-1), folderStatus.st_gid);
        sys::setMode(fd, lockFileMode(folderStatus));
      } else if (errno == EEXIST) {
        continue;  // made meanwhile by another program
      }
    }
    break;
  }
  if (fd < 0) {
    const int error = errno;
    if (error == EMFILE || error == ENFILE)
      return LockFile::refused;
    // Something other than a plain file in the lock file's place (a folder, a
    // symbolic link, a socket) is refused as a lock file that is not ours
    // is: going on without the lock would let two programs in at once.
    struct stat there {};
    const bool notAFile =
        error != ENOENT && sys::lstatPath(path, &there) == 0 && !S_ISREG(there.st_mode);
    // Anything else (a full disk, a read-only file system, a folder removed
    // meanwhile): nothing can be made there, and what can still be written is
    // written in place.
    errno = error;
    return notAFile || error == EACCES || error == EPERM ? LockFile::refused : LockFile::unlocked;
  }
  struct stat status {};
  if (sys::statFile(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    sys::closeFile(fd);
    fd = -1;
    return LockFile::refused;
  }
  // A lock file of ours that lets in more than the folder's writers (left from
  // an earlier state of the folder) is given the folder's rights again.
  const mode_t wanted = lockFileMode(folderStatus);
  if ((status.st_mode & 07777 & ~wanted) != 0 && status.st_uid == ::geteuid())
    sys::setMode(fd, wanted);
  return LockFile::opened;
}

// Who holds the system's lock on the open file `fd`, as /proc/locks and the
// holder's /proc entry tell: "fendu (process 4242 of user 1000)", or empty
// when that cannot be seen (another machine, a hidden process, no /proc).
#ifndef __EMSCRIPTEN__
// A process that holds the system's lock on a file, as /proc tells of it.
struct Holder {
  std::string pid, name;
  uid_t user = 0;
  std::vector<gid_t> groups;  // its group and its supplementary groups
};

// The processes that hold the lock on the open file `fd` (others than this
// one), from /proc/locks and their /proc entries; none that cannot be seen
// (another machine, a hidden process, no /proc).
std::vector<Holder> holdersOf(int fd) {
  std::vector<Holder> holders;
  struct stat status {};
  if (sys::statFile(fd, &status) != 0)
    return holders;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", ::major(status.st_dev),
                ::minor(status.st_dev), static_cast<unsigned long>(status.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, type, advisory, mode, pid, file;
    fields >> number >> type;
    if (type == "->")
      continue;  // one waiting, not holding
    fields >> advisory >> mode >> pid >> file;
    if (type != "FLOCK" || file != wanted || pid == std::to_string(::getpid()))
      continue;
    Holder holder;
    holder.pid = pid;
    std::ifstream(("/proc/" + pid + "/comm").c_str()) >> holder.name;
    std::ifstream statusFile(("/proc/" + pid + "/status").c_str());
    bool seen = false;
    for (std::string entry; std::getline(statusFile, entry);) {
      std::istringstream ids(entry.substr(entry.find(':') + 1));
      long id = 0;
      if (entry.rfind("Uid:", 0) == 0 && ids >> id >> id) {  // the effective one
        holder.user = static_cast<uid_t>(id);
        seen = true;
      } else if (entry.rfind("Gid:", 0) == 0 && ids >> id >> id) {
        holder.groups.push_back(static_cast<gid_t>(id));
      } else if (entry.rfind("Groups:", 0) == 0) {
        while (ids >> id) holder.groups.push_back(static_cast<gid_t>(id));
      }
    }
    if (seen)
      holders.push_back(holder);
  }
  return holders;
}

// "fendu (process 4242 of user ann)", or empty when no holder can be seen.
std::string holderOf(int fd) {
  const std::vector<Holder> holders = holdersOf(fd);
  if (holders.empty())
    return {};
  const Holder& holder = holders.front();
  std::string user = std::to_string(holder.user);
  char buffer[1024];
  passwd account{};
  passwd* found = nullptr;
  if (::getpwuid_r(holder.user, &account, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    user = found->pw_name;
  return (holder.name.empty() ? std::string("a program") : holder.name) + " (process " +
         holder.pid + " of user " + user + ")";
}

// Whether the holder may write the folder, by its rights (root always).
bool mayWrite(const Holder& holder, const struct stat& folder) {
  if (holder.user == 0)
    return true;
  if (holder.user == folder.st_uid)
    return (folder.st_mode & S_IWUSR) != 0;
  if (std::find(holder.groups.begin(), holder.groups.end(), folder.st_gid) != holder.groups.end())
    return (folder.st_mode & S_IWGRP) != 0;
  return (folder.st_mode & S_IWOTH) != 0;
}

// After a wait that failed: when every process that holds the lock file may
// not write the folder (a reader that opened a lock file left open to all by
// an earlier state of the folder), none of them can write the data either, so
// the lock file is replaced by a new one of the folder's rights, renamed over
// it, and locked; `fd` is then the new one. Every program of ours that waits
// on the old one finds, once it has the lock, that it is no longer the lock
// file, and takes the new one (stillTheLockFile).
bool replaceHeldByReaders(const std::string& folder, const struct stat& folderStatus, LockKind kind,
                          int& fd) {
  const std::vector<Holder> holders = holdersOf(fd);
  if (holders.empty() || std::any_of(holders.begin(), holders.end(),
                                     [&](const Holder& h) { return mayWrite(h, folderStatus); }))
    return false;
  const std::string path = lockPathOf(folder);
  const std::string temp = path + ".new-" + std::to_string(::getpid());
  const int made =
      sys::openOrMakeFile(temp, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (made < 0)
    return false;
  sys::setOwner(made, folderStatus.st_uid, folderStatus.st_gid);
  sys::setOwner(made, static_cast<uid_t>(-1), folderStatus.st_gid);
  sys::setMode(made, lockFileMode(folderStatus));
  if (sys::lockFile(made, (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0 ||
      sys::renameFile(temp, path) != 0) {
    sys::closeFile(made);
    sys::removeFile(temp);
    return false;
  }
  sys::closeFile(fd);
  fd = made;
  return true;
}

// Whether the locked file `fd` is still the folder's lock file (none has been
// renamed over it meanwhile).
bool stillTheLockFile(int fd, const std::string& folder) {
  struct stat locked {};
  struct stat named {};
  return sys::statFile(fd, &locked) == 0 && sys::lstatPath(lockPathOf(folder), &named) == 0 &&
         locked.st_dev == named.st_dev && locked.st_ino == named.st_ino;
}
#endif

void pause_ms(long milliseconds) {
  timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000};
  while (::nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

// The lock of this kind within the wait, trying again and again without
// blocking, so that the wait has an end. A wait that begins says on standard
// error who holds the lock of `folder`, where that can be seen.
bool lockWithin(int fd, LockKind kind, const std::string& folder, int wait_ms) {
  const int operation = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  long pause = 1;
  for (bool said = false;; said = true) {
    if (sys::lockFile(fd, operation) == 0)
      return true;
    if (errno != EWOULDBLOCK && errno != EINTR)
      return false;
#ifndef __EMSCRIPTEN__
    if (!said && errno == EWOULDBLOCK && wait_ms > 0) {
      const std::string holder = holderOf(fd);
      std::fprintf(stderr, "%s: waiting for the lock of the folder %s, held by %s\n",
                   program_invocation_short_name, folder.c_str(),
                   holder.empty() ? "another program" : holder.c_str());
    }
#else
    (void)said, (void)folder;
#endif
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    pause_ms(pause);
    pause = std::min(pause * 2, 16L);
  }
}

// The outer lock (when there is one) of this kind within the wait.
bool takeOuter(LockKind kind, int wait_ms) {
  const sys::OuterLock& outer = sys::outerLock();
  // The outer lock's 0 is no limit: a single try is the shortest wait it has.
  return outer.take == nullptr || outer.take(kind == LockKind::exclusive, std::max(wait_ms, 1));
}

void releaseOuter() {
  const sys::OuterLock& outer = sys::outerLock();
  if (outer.release != nullptr)
    outer.release();
}

int freeSlot() {
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].holders == 0)
      return static_cast<int>(k);
  }
  entries.emplace_back();
  return static_cast<int>(entries.size() - 1);
}

}  // namespace

void shareWithFolderGroup(int fd, std::string_view name) {
  struct stat folder {};
  struct stat file {};
  if (sys::statPath(folderOf(name), &folder) != 0 || (folder.st_mode & S_ISGID) == 0 ||
      (folder.st_mode & S_IWGRP) == 0 || sys::statFile(fd, &file) != 0)
    return;
  if (file.st_gid != folder.st_gid)
    sys::setOwner(fd, static_cast<uid_t>(-1), folder.st_gid);
  sys::setMode(fd, (file.st_mode & 07777) | S_IRGRP | S_IWGRP);
}

void setLockWait_ms(int milliseconds) {
  lockWait_ms = milliseconds;
}

FolderLock::~FolderLock() {
  release();
}

IoResult FolderLock::take(std::string_view name, LockKind kind, LockWaiting waiting) {
  release();
  const int wait_ms = waiting == LockWaiting::full ? lockWait_ms : 0;
  const std::string folder = folderOf(name);
  struct stat status {};
  if (sys::statPath(folder, &status) != 0 || !S_ISDIR(status.st_mode)) {
    // No folder to lock (it is missing, or not searchable): nothing in it can
    // be changed by another program through us; the open of the file tells
    // the rest.
    entry_ = freeSlot();
    entries[entry_] = Entry{};
    entries[entry_].holders = 1;
    return IO_OK;
  }
  for (size_t k = 0; k < entries.size(); ++k) {
    Entry& entry = entries[k];
    if (entry.holders == 0 || entry.fd < 0 || entry.device != status.st_dev ||
        entry.inode != status.st_ino)
      continue;
    if (kind == LockKind::exclusive && !entry.exclusive) {
      // Held shared here and wanted exclusive: the system lets go of the
      // shared lock before it grants the exclusive one, so whatever was read
      // under the shared lock is to be read again.
      if (!lockWithin(entry.fd, LockKind::exclusive, folder, wait_ms) ||
          !takeOuter(LockKind::exclusive, wait_ms)) {
        lockWithin(entry.fd, LockKind::shared, folder, lockWait_ms);
        takeOuter(LockKind::shared, lockWait_ms);
        return IO_ACCESS_DENIED;
      }
      entry.exclusive = true;
    }
    ++entry.holders;
    entry_ = static_cast<int>(k);
    return IO_OK;
  }
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    switch (openLockFile(folder, status, kind, fd)) {
      case LockFile::opened:
        break;
      case LockFile::unlocked:
        entry_ = freeSlot();
        entries[entry_] = Entry{};
        entries[entry_].holders = 1;
        return IO_OK;
      case LockFile::refused:
        return errno == EMFILE || errno == ENFILE ? IO_TOO_MANY_FILES : IO_ACCESS_DENIED;
    }
#ifndef __EMSCRIPTEN__
    const bool locked = lockWithin(fd, kind, folder, wait_ms) ||
                        (wait_ms > 0 && replaceHeldByReaders(folder, status, kind, fd));
    // A lock file replaced while this one waited for it: the new one is taken.
    if (locked && !stillTheLockFile(fd, folder) && attempt < 3) {
      sys::closeFile(fd);
      continue;
    }
#else
    const bool locked = lockWithin(fd, kind, folder, wait_ms);
#endif
    if (!locked) {
      sys::closeFile(fd);
      return IO_ACCESS_DENIED;
    }
    break;
  }
  if (!takeOuter(kind, wait_ms)) {
    sys::closeFile(fd);  // closing lets go of the system's lock
    return IO_ACCESS_DENIED;
  }
  entry_ = freeSlot();
  entries[entry_] = Entry{status.st_dev, status.st_ino, fd, kind == LockKind::exclusive, 1};
  return IO_OK;
}

void FolderLock::release() {
  if (entry_ < 0)
    return;
  Entry& entry = entries[entry_];
  entry_ = -1;
  if (--entry.holders > 0)
    return;
  if (entry.fd >= 0) {
    releaseOuter();
    sys::closeFile(entry.fd);  // closing lets go of the lock
  }
  entry = Entry{};
}

}  // namespace platform
