// The findings of `cardtool check`: everything in a data file that the programs
// would not have written or that keeps them from using it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/data_file.h"

namespace cardtool {

// One line per finding, "record N: ..." or about the whole file; none for a
// file as the programs write it.
std::vector<std::string> checkFile(FileKind kind, const std::vector<uint8_t>& bytes);

}  // namespace cardtool
