// Inside the platform layer: the one way the files of the storage layer (the
// record files, the text logs, the output files) read and write through a
// descriptor. Each call goes through the system-call wrappers (so the fault
// layer meets it) and is made again when a signal interrupted it (EINTR).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/internal/internal_only.h"

namespace platform::fdio {

// What a read of up to `length` bytes brought: the bytes before the end of
// the file, and whether it stopped at an error rather than at the end.
struct Read {
  size_t bytes = 0;
  bool failed = false;
};
Read readSome(int fd, void* bytes, size_t length, off_t offset);

// All `length` bytes at `offset`; false on an error or an early end. A write
// that puts nothing leaves errno ENOSPC.
bool readWhole(int fd, void* bytes, size_t length, off_t offset);
bool writeWhole(int fd, const void* bytes, size_t length, off_t offset);

// The pieces one after the other from the start of the file, many in one call.
bool writePieces(int fd, const std::vector<std::vector<uint8_t>>& pieces);

// The file's data on the disk (fdatasync).
bool flushData(int fd);

// A folder's entries on the disk, so that a new name or a rename in it lasts;
// flushFolderOf: the folder that `path` stands in. Some file systems cannot
// flush a folder: false then, which callers whose file is in place by now
// pass over.
bool flushFolder(const std::string& folder);
bool flushFolderOf(const std::string& path);

// A new file beside `path` for a whole copy of it, NAME.tmp-XXXXXX, made
// exclusively (O_CREAT | O_EXCL with `flags`) under a name no other file has:
// its descriptor, with the name in `temp`; -1 with errno when it cannot be
// made.
int createCopyBeside(const std::string& path, int flags, std::string& temp);

// The copies that createCopyBeside names: NAME.tmp- and six hexadecimal digits.
bool isCopyName(const std::string& base, const std::string& candidate);

}  // namespace platform::fdio
