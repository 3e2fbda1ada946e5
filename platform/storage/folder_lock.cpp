#include "platform/storage/folder_lock.h"

#include <fcntl.h>
#include <grp.h>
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
void (*lockStepObserver)(LockStep) = nullptr;

// One lock per folder in this process, whatever the number of holders:
// the system's locks belong to the open folder, and a second open of it would
// wait for the first.
struct Entry {
  dev_t device = 0;
  ino_t inode = 0;
  int fd = -1;  // -1: the folder could not be opened, used unlocked
  bool exclusive = false;
  int holders = 0;
  std::string lockName;  // the lock file locked as `fd`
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

enum class LockFile { opened, unlocked, refused };

// Opens the folder's lock file `name` (LOCK_FILE_NAME, or one standing for
// it: alternateName) for reading and writing, making it when it is missing.
// `unlocked`: this process cannot write the folder (nor open the lock file),
// so it can change nothing there but a file that takes writing in place, and
// works without the lock as before; `refused`: the folder takes writing but
// the lock file is not ours to open, or not a plain file.
LockFile openLockFile(const std::string& folder, const struct stat& folderStatus, LockKind kind,
                      const std::string& name, int& fd) {
#ifdef __EMSCRIPTEN__
  // The page's folder is in memory, shared with other tabs only through the
  // outer lock: the folder itself stands for the lock there, and no lock file
  // is made among the user's files.
  (void)folderStatus, (void)kind, (void)name;
  fd = sys::openFile(folder, O_RDONLY | O_DIRECTORY);
  return fd >= 0 ? LockFile::opened : LockFile::unlocked;
#endif
  // Whoever may not write the folder takes no part, whatever the lock file's
  // rights say (they may be those of an earlier state of the folder): such a
  // process changes nothing there but in place, and holds up nobody.
  if (sys::canWrite(folder) != 0)
    return LockFile::unlocked;
  const std::string path = (folder == "/" ? "" : folder) + "/" + name;
  const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  for (int attempt = 0; attempt < 3; ++attempt) {
    fd = sys::openFile(path, flags);
    // A reader makes no lock file: where none is, no save of ours has run yet,
    // and a save that starts meanwhile replaces the file whole by a rename
    // (or appends past the length the reader took), so the reader sees the
    // old file or the new one. It leaves no file in a folder it only reads.
    if (fd < 0 && errno == ENOENT && kind == LockKind::shared && name == LOCK_FILE_NAME)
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

#ifndef __EMSCRIPTEN__
// A user as the rights of a file see it: the user and its groups.
struct Person {
  uid_t user = 0;
  std::vector<gid_t> groups;
};

// A process that holds the system's lock on a file, as /proc tells of it.
struct Holder {
  std::string pid, name;
  bool exclusive = false;
  Person person;  // its effective user, its group and its supplementary groups
};

// The processes other than this one that hold the lock on the file of this
// identity, from /proc/locks and their /proc entries; `unseen` counts those
// whose user cannot be read there (a hidden process, one that has just ended).
// A holder on another machine is not in /proc at all.
struct Holders {
  std::vector<Holder> seen;
  int unseen = 0;
};

Holders holdersOf(dev_t device, ino_t inode) {
  Holders holders;
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%lu", ::major(device), ::minor(device),
                static_cast<unsigned long>(inode));
  const std::string self = std::to_string(::getpid());
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, type, advisory, mode, pid, file;
    fields >> number >> type;
    if (type == "->")
      continue;  // one waiting, not holding
    fields >> advisory >> mode >> pid >> file;
    if (type != "FLOCK" || file != wanted || pid == self)
      continue;
    Holder holder;
    holder.pid = pid;
    holder.exclusive = mode == "WRITE";
    std::ifstream(("/proc/" + pid + "/comm").c_str()) >> holder.name;
    std::ifstream statusFile(("/proc/" + pid + "/status").c_str());
    bool seen = false;
    for (std::string entry; std::getline(statusFile, entry);) {
      std::istringstream ids(entry.substr(entry.find(':') + 1));
      long id = 0;
      if (entry.rfind("Uid:", 0) == 0 && ids >> id >> id) {  // the effective one
        holder.person.user = static_cast<uid_t>(id);
        seen = true;
      } else if (entry.rfind("Gid:", 0) == 0 && ids >> id >> id) {
        holder.person.groups.push_back(static_cast<gid_t>(id));
      } else if (entry.rfind("Groups:", 0) == 0) {
        while (ids >> id) holder.person.groups.push_back(static_cast<gid_t>(id));
      }
    }
    if (seen)
      holders.seen.push_back(holder);
    else
      ++holders.unseen;
  }
  return holders;
}

// "fendu (process 4242 of user ann)", or empty when no holder can be seen.
std::string holderOf(int fd) {
  struct stat status {};
  if (sys::statFile(fd, &status) != 0)
    return {};
  const std::vector<Holder> holders = holdersOf(status.st_dev, status.st_ino).seen;
  if (holders.empty())
    return {};
  const Holder& holder = holders.front();
  std::string user = std::to_string(holder.person.user);
  char buffer[1024];
  passwd account{};
  passwd* found = nullptr;
  if (::getpwuid_r(holder.person.user, &account, buffer, sizeof buffer, &found) == 0 &&
      found != nullptr)
    user = found->pw_name;
  return (holder.name.empty() ? std::string("a program") : holder.name) + " (process " +
         holder.pid + " of user " + user + ")";
}

// Whether the rights of a file (or folder) let `who` write it (root always).
bool mayWrite(const Person& who, const struct stat& file) {
  if (who.user == 0)
    return true;
  if (who.user == file.st_uid)
    return (file.st_mode & S_IWUSR) != 0;
  if (std::find(who.groups.begin(), who.groups.end(), file.st_gid) != who.groups.end())
    return (file.st_mode & S_IWGRP) != 0;
  return (file.st_mode & S_IWOTH) != 0;
}

// The user of a file's owner, with the groups its account has.
Person personOf(uid_t user) {
  Person person{user, {}};
  char buffer[4096];
  passwd account{};
  passwd* found = nullptr;
  if (::getpwuid_r(user, &account, buffer, sizeof buffer, &found) != 0 || found == nullptr)
    return person;
  int count = 32;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
    groups.resize(static_cast<size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0)
      count = 0;
  }
  groups.resize(static_cast<size_t>(std::max(count, 0)));
  person.groups = groups;
  return person;
}

// A folder as one take of its lock sees it: its data files are looked at only
// when a lock file of another user, or one held by another user, is met.
struct Folder {
  std::string path;
  struct stat status {};
  bool listed = false;
  std::vector<struct stat> dataFiles;  // its plain files that are not hidden
};

std::string inFolder(const std::string& folder, const std::string& name) {
  return (folder == "/" ? "" : folder) + "/" + name;
}

// Whether `who` takes part in the folder's lock: it may write the folder and
// its data (it is root or the folder's owner, or the rights of a data file
// there let it write that file). Whoever may write none of the data can
// change nothing there that another program reads, and holds up nobody.
bool takesPart(Folder& folder, const Person& who) {
  if (!mayWrite(who, folder.status))
    return false;
  if (who.user == 0 || who.user == folder.status.st_uid)
    return true;
  if (!folder.listed) {
    folder.listed = true;
    std::vector<std::string> names;
    sys::listFolder(folder.path, names);
    for (const std::string& name : names) {
      struct stat file {};
      if (!name.empty() && name[0] != '.' &&
          sys::lstatPath(inFolder(folder.path, name), &file) == 0 && S_ISREG(file.st_mode))
        folder.dataFiles.push_back(file);
    }
  }
  return std::any_of(folder.dataFiles.begin(), folder.dataFiles.end(),
                     [&](const struct stat& file) { return mayWrite(who, file); });
}

// Whether a lock file's owner takes part: this process's own lock files and
// root's always.
bool ownerTakesPart(Folder& folder, uid_t owner) {
  return owner == ::geteuid() || owner == 0 || takesPart(folder, personOf(owner));
}

// Whether a process that takes part holds the lock on the file of identity
// `node` in a way that keeps out a lock of `kind` (every holder for an
// exclusive one, an exclusive holder for a shared one). `held`: its lock could
// not be had, so a holder that /proc does not show (on another machine) holds
// it; a holder whose user cannot be seen counts as one that takes part.
bool aWriterHolds(Folder& folder, const struct stat& node, LockKind kind, bool held) {
  const Holders holders = holdersOf(node.st_dev, node.st_ino);
  if (holders.unseen > 0 || (held && holders.seen.empty()))
    return true;
  return std::any_of(holders.seen.begin(), holders.seen.end(), [&](const Holder& holder) {
    return (kind == LockKind::exclusive || holder.exclusive) && takesPart(folder, holder.person);
  });
}

// The lock file that stands for the lock file of identity `inode` when that
// one is another user's who takes no part, or is held only by such users:
// ".ZUZO.LCK-INODE". Its name follows from the file it stands for, so that
// every program that passes over that file comes to the same one.
std::string alternateName(ino_t inode) {
  return std::string(LOCK_FILE_NAME) + "-" + std::to_string(static_cast<unsigned long>(inode));
}

bool isLockFileName(const std::string& name) {
  const std::string main = LOCK_FILE_NAME;
  return name == main || name.rfind(main + "-", 0) == 0;
}

// How many lock files a take passes over before it gives up (each made by a
// user who takes no part, or held only by such users): a bound on what one
// who may only plant files can make a program go through.
constexpr int MOST_PASSED_OVER = 8;

// Whether a program that takes part holds any of the folder's lock files but
// this take's own (`own`, locked as `fd`) in a way that keeps out a lock of
// `kind`; looked at once the own one is locked (see takeLockFile).
bool anotherWriterIn(Folder& folder, const std::string& own, LockKind kind) {
  std::vector<std::string> names;
  if (!sys::listFolder(folder.path, names))
    return true;  // not known: as if one were in
  for (const std::string& name : names) {
    if (!isLockFileName(name) || name == own)
      continue;
    const std::string path = inFolder(folder.path, name);
    struct stat named {};
    if (sys::lstatPath(path, &named) != 0 || !S_ISREG(named.st_mode))
      continue;  // gone, or nothing a program of ours locks
    const int fd = sys::openFile(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    bool held = false;
    if (fd >= 0) {
      struct stat opened {};
      const bool same = sys::statFile(fd, &opened) == 0 && opened.st_dev == named.st_dev &&
                        opened.st_ino == named.st_ino;
      held = !same ||
             sys::lockFile(fd, (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0;
      sys::closeFile(fd);  // lets go of the moment's lock
      if (!same)
        return true;  // replaced meanwhile: looked at again
      if (!held)
        continue;
    }
    if (aWriterHolds(folder, named, kind, held))
      return true;
  }
  return false;
}

// Whether the locked file `fd` is still the folder's lock file `name` (no file
// has been put in its place meanwhile).
bool stillNamed(int fd, const std::string& folder, const std::string& name) {
  struct stat locked {};
  struct stat named {};
  return sys::statFile(fd, &locked) == 0 && sys::lstatPath(inFolder(folder, name), &named) == 0 &&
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

enum class Taken { locked, unlocked, refused, busy };

#ifndef __EMSCRIPTEN__
void step(LockStep reached) {
  if (lockStepObserver != nullptr)
    lockStepObserver(reached);
}

// Locks the folder's lock file of this take (`fd`, named `own`): LOCK_FILE_NAME
// as ever, unless that one is of a user who takes no part (takesPart) or is
// held only by such users, who can hold it for ever and whom the sticky bit
// lets nobody else remove. Then the take passes to the file that stands for
// it, alternateName(its inode), and on from that one in the same way. Two
// programs may so come to different lock files (one saw a user take part who
// takes none when the other looked), so each one, once it holds its own,
// looks at every other lock file of the folder and goes on only when no
// program that takes part holds one of them; else it lets go, and tries again
// within the wait. Why no two programs then change the folder at once: the
// folder lock entry of docs/decisions.md.
Taken takeLockFile(const std::string& path, const struct stat& status, LockKind kind, int wait_ms,
                   int& fd, std::string& own) {
  Folder folder{path, status, false, {}};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  const auto left_ms = [&] {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<long>(0, left.count()));
  };
  const int operation = (kind == LockKind::exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  long pause = 1;
  for (;;) {
    step(LockStep::looking);
    own = LOCK_FILE_NAME;
    LockFile opened = openLockFile(folder.path, folder.status, kind, own, fd);
    if (opened == LockFile::unlocked)
      return Taken::unlocked;
    for (int passed = 0;; ++passed) {
      const int error = errno;
      struct stat node {};
      if (opened == LockFile::opened) {
        sys::statFile(fd, &node);
      } else if (error == EMFILE || error == ENFILE ||
                 sys::lstatPath(inFolder(folder.path, own), &node) != 0 || !S_ISREG(node.st_mode) ||
                 (error != EACCES && error != EPERM)) {
        errno = error;
        return Taken::refused;
      }
      const bool planted = !ownerTakesPart(folder, node.st_uid);
      if (opened != LockFile::opened && !planted) {
        errno = error;
        return Taken::refused;  // the lock file of one who takes part, not ours to open
      }
      if (!planted) {
        if (sys::lockFile(fd, operation) == 0)
          break;
        if (aWriterHolds(folder, node, kind, true)) {
          if (lockWithin(fd, kind, folder.path, left_ms()))
            break;
          if (aWriterHolds(folder, node, kind, true)) {
            sys::closeFile(fd);
            fd = -1;
            return Taken::busy;
          }
        }
      }
      // Of one who takes no part, or held only by such: the file standing for it.
      if (fd >= 0)
        sys::closeFile(fd);
      fd = -1;
      if (passed == MOST_PASSED_OVER) {
        std::fprintf(stderr,
                     "%s: the lock of the folder %s is kept by %d lock files of users "
                     "who may not write its data; nothing there is changed\n",
                     program_invocation_short_name, folder.path.c_str(), MOST_PASSED_OVER + 1);
        errno = EACCES;
        return Taken::refused;
      }
      own = alternateName(node.st_ino);
      opened = openLockFile(folder.path, folder.status, kind, own, fd);
      if (opened == LockFile::unlocked)
        return Taken::unlocked;
    }
    step(LockStep::locked);
    if (!anotherWriterIn(folder, own, kind) && stillNamed(fd, folder.path, own))
      return Taken::locked;
    sys::closeFile(fd);
    fd = -1;
    if (left_ms() == 0)
      return Taken::busy;
    pause_ms(pause);
    pause = std::min(pause * 2, 16L);
  }
}
#else
// The page's: the folder stands for the lock (openLockFile).
Taken takeLockFile(const std::string& folder, const struct stat& status, LockKind kind, int wait_ms,
                   int& fd, std::string& own) {
  switch (openLockFile(folder, status, kind, own, fd)) {
    case LockFile::opened:
      break;
    case LockFile::unlocked:
      return Taken::unlocked;
    case LockFile::refused:
      return Taken::refused;
  }
  if (lockWithin(fd, kind, folder, wait_ms))
    return Taken::locked;
  sys::closeFile(fd);
  return Taken::busy;
}
#endif

// After a shared lock became exclusive: no program that takes part holds
// another lock file of the folder (shared, through one of the files standing
// for the lock file), looked at again within the wait.
bool noOtherWriterWithin(const std::string& folder, const struct stat& status,
                         const std::string& own, int wait_ms) {
#ifndef __EMSCRIPTEN__
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (long pause = 1;; pause = std::min(pause * 2, 16L)) {
    Folder place{folder, status, false, {}};
    if (!anotherWriterIn(place, own, LockKind::exclusive))
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    pause_ms(pause);
  }
#else
  (void)folder, (void)status, (void)own, (void)wait_ms;
  return true;
#endif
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

void setLockStepObserver(void (*observer)(LockStep)) {
  lockStepObserver = observer;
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
          !noOtherWriterWithin(folder, status, entry.lockName, wait_ms) ||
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
  std::string own = LOCK_FILE_NAME;
  switch (takeLockFile(folder, status, kind, wait_ms, fd, own)) {
    case Taken::locked:
      break;
    case Taken::unlocked:
      entry_ = freeSlot();
      entries[entry_] = Entry{};
      entries[entry_].holders = 1;
      return IO_OK;
    case Taken::refused:
      return errno == EMFILE || errno == ENFILE ? IO_TOO_MANY_FILES : IO_ACCESS_DENIED;
    case Taken::busy:
      return IO_ACCESS_DENIED;
  }
  if (!takeOuter(kind, wait_ms)) {
    sys::closeFile(fd);  // closing lets go of the system's lock
    return IO_ACCESS_DENIED;
  }
  entry_ = freeSlot();
  entries[entry_] = Entry{status.st_dev, status.st_ino, fd, kind == LockKind::exclusive, 1, own};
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
