// The review statistics as pictures: the trainer's statistics screen as a
// 320 x 200 PNG (drawn by the same code), and a larger SVG of the same plots.
#pragma once

#include <string>
#include <vector>

#include "common/review_statistics.h"

namespace cardtool {

// Never over one of `inputs`.
bool writeStatisticsPng(const common::ReviewStatistics& stats, double desiredRetention,
                        const std::string& path, const std::vector<std::string>& inputs,
                        std::string& error);
std::string statisticsSvg(const common::ReviewStatistics& stats, double desiredRetention);

}  // namespace cardtool
