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

// The names of the files in a folder, in name order. IO_OK, or the DOS-style
// code when the folder cannot be read.
int folderFileNames(std::string_view folder, std::vector<std::string>& names);

// Within the storage layer: the folder part of a path (with its slash, empty
// when there is none) and the name in it; and the DOS-style code for a failed
// open or create of `path` with the system's error number `error`.
void splitPath(const std::string& path, std::string& folder, std::string& name);
int dosCode(int error, const std::string& path);

}  // namespace platform
