// The data tool's merge of the copies that a file-sync tool leaves beside a
// file when two devices changed it before they met (common/conflict_copies.h):
// what is only in a copy goes into the file, nothing of either is lost.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "common/record_bytes.h"

namespace cardtool {

constexpr const char* MERGE_USAGE =
    "  merge FILE [--remove-copies]        a sync tool's conflict copies of a character\n"
    "                                      file, lesson file or review log folded into it\n";

// Records of a character file or a lesson file, each known by its number (the
// first two bytes: dictionaryNumber, screenNumber); record 0 is the header.
struct CopyRecords {
  std::string name;
  std::vector<common::RecordBytes> records;
};

// A number the file and a copy both have, with other bytes in each: the
// file's record is kept, the copy's stays in that copy.
struct Difference {
  int number = 0;
  std::string copy;
};

struct RecordMerge {
  std::vector<common::RecordBytes> records;  // the file's records, then the copies' new ones
  int added = 0;
  std::vector<Difference> differences;
};

// The file's records first, as they stand; then, copy by copy, each record
// whose number the result has not got yet (a copy's header never). A record of
// a number the result has, with other bytes, is a difference: the file's
// record wins. With `sorted` (a character file) the records after the header
// end in ascending number, equal numbers in the order above.
RecordMerge mergeByNumber(const std::vector<common::RecordBytes>& file,
                          const std::vector<CopyRecords>& copies, bool sorted);

bool isMergeCommand(const std::string& verb);
int runMergeCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// merge of a review log (also `merge-log LOG` without -o): the union of the log
// and its copies written over the log, the copies removed afterwards when asked.
int foldLogCopies(const std::string& log, bool removeCopies, std::ostream& out, std::ostream& err);

}  // namespace cardtool
