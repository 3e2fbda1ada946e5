// The data tool's merge of the copies that a file-sync tool leaves beside a
// file when two devices changed it before they met (common/conflict_copies.h):
// what is only in a copy goes into the file, nothing of either is lost.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "common/conflict_copies.h"

namespace cardtool {

constexpr const char* MERGE_USAGE =
    "  merge FILE [--remove-copies]        a sync tool's conflict copies of a character\n"
    "                                      file, lesson file, review log or HANZI.TXT\n"
    "                                      (COMPONENTS.TXT ...) folded into it\n";

bool isMergeCommand(const std::string& verb);
int runMergeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// merge of a review log (also `merge-log LOG` without -o): the union of the log
// and its copies written over the log, the copies removed afterwards when asked.
int foldLogCopies(const std::string& log, bool removeCopies, std::ostream& out, std::ostream& err);

}  // namespace cardtool
