// The names of data files as the records give them: blank-padded, from a
// world where letter case did not matter.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
int folderFileNames(std::string_view folder, std::vector<std::string>& names);

// Within the storage layer: the folder part of a path (with its slash, empty
// when there is none) and the name in it; and the DOS-style code for a failed
// open or create of `path` with the system's error number `error`.
void splitPath(const std::string& path, std::string& folder, std::string& name);
int dosCode(int error, const std::string& path);

}  // namespace platform
