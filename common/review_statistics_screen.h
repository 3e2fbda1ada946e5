// The review statistics drawn in the suite's style on the 320 x 200 screen:
// answers a day for 30 days, the true retention a day against the desired
// one, the reviews due in the next 14 days and the cards by state. TIBREN
// shows it with --review; the data tool writes it as a picture.
#pragma once

#include "common/review_statistics.h"
#include "common/screens_only.h"

namespace common {

void drawReviewStatistics(const ReviewStatistics& stats, double desiredRetention);

}  // namespace common
