// The data tool's commands for the trainer's review logs: statistics as a
// table and as plots, the merge of copies, and the check of a log.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace cardtool {

constexpr const char* STATS_USAGE =
    "  stats LOG... [--lesson LESSON] [--retention R] [--now TIME] [--plots PREFIX]\n"
    "        [--learning-steps STEPS] [--relearning-steps STEPS] [--day-starts H]\n"
    "        [--leech-after N]             review statistics as a table, and as plots\n"
    "                                      PREFIX.png and PREFIX.svg (review-stats)\n";
constexpr const char* MERGE_LOG_USAGE =
    "  merge-log LOG... -o LOG             copies of a review log as one log\n"
    "  merge-log LOG [--remove-copies]     a sync tool's conflict copies folded into LOG\n";
constexpr const char* CHECK_LOG_USAGE =
    "  check LOG                           torn, unreadable and doubtful lines of a log\n";

bool isReviewCommand(const std::string& verb);
// check of a file named like a review log (.tsv).
bool isReviewLogName(const std::string& name);
int runReviewCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace cardtool
