// The names of data files as the records give them: blank-padded, from a
// world where letter case did not matter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/storage/io_result.h"

namespace platform {

// The name as it is found on disk: trailing blanks removed, letter case matched
// against the directory when the exact name is absent.
std::string resolveFileName(std::string_view name);

// Whether a data file's name as a record gives it (blank-padded) names a file
// in the program's own folder: no separator, not "." or "..", not one of the
// DOS device names (CON, PRN, AUX, NUL, COM1..COM9, LPT1..LPT9, with or
// without an extension). A settings file written by other means may name
// anything; a name that leaves the folder is refused as a path not found.
bool namesFileInFolder(std::string_view name);

// The names of the files in a folder, in name order. IO_OK, or the DOS-style
// code when the folder cannot be read.
[[nodiscard]] IoResult folderFileNames(std::string_view folder, std::vector<std::string>& names);

// The file that `path` stands for: symbolic links followed to the last one's
// target, which need not exist yet. False (errno set) for a loop of links.
bool followLinks(const std::string& path, std::string& target);

// The path of the data file a name stands for, resolved once for all that an
// operation does with it: resolveFileName, then a symbolic link followed to
// the file it points to, so that the lock is taken on the folder that holds
// the file itself, and the file is written there, the link kept. IO_OK,
// IO_FILE_NOT_FOUND for an empty name, IO_PATH_NOT_FOUND for a loop of links.
[[nodiscard]] IoResult dataFilePath(std::string_view name, std::string& path);

// Within the storage layer: the folder part of a path (with its slash, empty
// when there is none) and the name in it; and the DOS-style code for a failed
// open or create of `path` with the system's error number `error`.
void splitPath(const std::string& path, std::string& folder, std::string& name);
IoResult dosCode(int error, const std::string& path);

}  // namespace platform
