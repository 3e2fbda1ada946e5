// The files a command writes for the user to look at or to take elsewhere:
// pictures of the screen (snapshots, screenshots, sheets), dumps, exports,
// traces, icons. Never a data file of the programs: those go through the
// record files, under the folder's lock.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Writes `bytes` as the whole file `path`: a new file beside it
// (NAME.tmp-XXXXXX, made for this write alone), renamed over it, so that
// nobody meets half a file and a failure leaves what was there as it was; a
// file replaced keeps its rights. Refused with nothing written: a path that is
// there and is not a regular file (a symbolic link is not followed to a file
// it was not meant for; a folder, a pipe, a device), and a path that is one of
// `inputs` (under another name, or through a link, too). A failure removes
// only the new file it made. True, or false with a message in `error`.
bool writeOutputFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error,
                     const std::vector<std::string>& inputs = {});

// Why writeOutputFile would refuse `path` before writing anything ("PATH: is
// a symbolic link; ...", "PATH: is a folder, not a file; ...", ...), or empty.
std::string outputRefusal(const std::string& path, const std::vector<std::string>& inputs = {});

// A file written as it goes (a trace, which is read while it grows and must
// survive the program being killed): opened for writing from its start, made
// when missing, on the same refusals as writeOutputFile, so never through a
// link. The descriptor, or -1 with a message in `error`.
int openOutputStream(const std::string& path, std::string& error,
                     const std::vector<std::string>& inputs = {});

}  // namespace platform
