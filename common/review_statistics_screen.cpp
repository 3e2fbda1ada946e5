#include "common/review_statistics_screen.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics.h"

namespace common {

namespace {

// A bar of `width` pixels from the baseline up by `height`, in vertical lines.
void drawBar(int x, int baseline, int width, int height) {
  if (height <= 0)
    return;
  for (int i = 0; i < width; ++i) platform::drawLine(x + i, baseline, x + i, baseline - height);
}

// Scaled so that the largest value fills `height`; every value above 0 shows.
int scaled(int value, int largest, int height) {
  return value <= 0 ? 0 : std::max(1, (value * height + largest - 1) / largest);
}

constexpr int LEFT = 16;
constexpr int DAY_STEP = 9;   // 30 days: 6-pixel bars 9 apart
constexpr int DUE_STEP = 18;  // 14 days: 12-pixel bars 18 apart

}  // namespace

void drawReviewStatistics(const ReviewStatistics& stats, double desiredRetention) {
  platform::clearDevice();
  platform::setLineThickness(1);

  // Answers a day, up to 40 pixels high; ticks under each week back from today.
  const int most =
      std::max(1, *std::max_element(stats.answersPerDay.begin(), stats.answersPerDay.end()));
  platform::outTextXY(8, 4, "Answers a day, last 30 days");
  platform::outTextXY(248, 4, "max " + std::to_string(most));
  platform::drawLine(LEFT - 2, 56, 286, 56);
  for (int day = 0; day < STATISTICS_DAYS; ++day) {
    drawBar(LEFT + DAY_STEP * day, 55, 6, scaled(stats.answersPerDay[day], most, 40));
    if ((STATISTICS_DAYS - 1 - day) % 7 == 0)
      platform::drawLine(LEFT + DAY_STEP * day + 2, 57, LEFT + DAY_STEP * day + 3, 57);
  }

  // True retention: of the answers to cards in review, the share recalled,
  // 0..100 % in 40 pixels, the desired retention dotted across.
  platform::outTextXY(8, 64, "True retention a day");
  platform::drawLine(LEFT - 2, 116, 286, 116);
  const int goal = 115 - static_cast<int>(std::lround(desiredRetention * 40));
  for (int x = LEFT - 2; x < 286; x += 4) platform::drawLine(x, goal, x + 1, goal);
  platform::outTextXY(
      232, 64,
      "goal " + std::to_string(static_cast<int>(std::lround(desiredRetention * 100))) + "%");
  for (int day = 0; day < STATISTICS_DAYS; ++day) {
    const int asked = stats.reviewAnswersPerDay[day];
    if (asked == 0)
      continue;
    const int height = (stats.reviewPassedPerDay[day] * 40 + asked / 2) / asked;
    drawBar(LEFT + DAY_STEP * day, 115, 6, std::max(height, 1));
    if ((STATISTICS_DAYS - 1 - day) % 7 == 0)
      platform::drawLine(LEFT + DAY_STEP * day + 2, 117, LEFT + DAY_STEP * day + 3, 117);
  }

  // Reviews due today (with the overdue) and on each of the next 13 days.
  const int mostDue =
      std::max(1, *std::max_element(stats.duePerDay.begin(), stats.duePerDay.end()));
  platform::outTextXY(8, 124, "Due, today and 13 days on");
  platform::outTextXY(248, 124, "max " + std::to_string(mostDue));
  platform::drawLine(LEFT - 2, 168, 286, 168);
  for (int day = 0; day < DUE_DAYS; ++day)
    drawBar(LEFT + DUE_STEP * day, 167, 12, scaled(stats.duePerDay[day], mostDue, 32));

  platform::outTextXY(0, 176,
                      "New " + std::to_string(stats.fresh) + " Learn " +
                          std::to_string(stats.learning) + " Review " +
                          std::to_string(stats.review) + " Relearn " +
                          std::to_string(stats.relearning));
}

}  // namespace common
