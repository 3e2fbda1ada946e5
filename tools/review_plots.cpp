/*
 * Makes two pictures from one set of review statistics. The PNG is a capture of the screen after
 * the shared drawing code has run on a headless machine; the SVG is text put together here, three
 * bar plots above a line of totals. Each plot goes through barPlot, which knows only numbers and
 * labels, so statisticsSvg first turns the counts into doubles, scales and dates. The SVG is
 * returned as a string, while the PNG goes straight to its path.
 */
#include "tools/review_plots.h"

#include <algorithm>
#include <cstdio>

#include "common/review_statistics_screen.h"
#include "common/screen.h"
#include "common/settings.h"
#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "platform/storage/output_file.h"

namespace cardtool {

bool writeStatisticsPng(const common::ReviewStatistics& stats, double desiredRetention,
                        const std::string& path, const std::vector<std::string>& inputs,
                        std::string& error) {
  // The order matters: the machine is set up before a screen is opened, the settings are applied
  // before the drawing, and the pixels are read last.
  platform::HeadlessOptions options;
  options.keepEvents = false;
  platform::HeadlessMachine machine(options);
  common::openGraphicsScreen();
  common::applyDisplaySettings(common::defaultSettings(common::ProgramId::tibren));
  common::drawReviewStatistics(stats, desiredRetention);
  std::vector<uint8_t> png;
  // The && stops at the first failure, so nothing is written when the encoding fails, and `error`
  // is passed to both steps.
  return platform::screenPngBytes(png, error) &&
         platform::writeOutputFile(path, png, error, inputs);
}

namespace {

// With the default %g a whole value has no decimals (92, not 92.000000) and at most six
// significant digits are kept. Text beyond 31 characters would be cut.
std::string number(double value, const char* format = "%g") {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// One plot of bars: a title, the bars scaled to `top`, a baseline.
// Values below 0 draw nothing (no answers that day); 0 draws a thin line when
// `markZero` (a day of answers, none recalled). The dates stand under the ends.
std::string barPlot(const std::string& title, int y, const std::vector<double>& values, double top,
                    double step, double width, const std::string& topLabel, bool markZero,
                    const std::string& firstDay, const std::string& lastDay) {
  // The goal line in statisticsSvg repeats this 80 and the 12 below, so all of them must change
  // together.
  constexpr double HEIGHT = 80;
  std::string svg = "<text x=\"16\" y=\"" + number(y) + "\">" + title + "</text>\n";
  svg += "<text x=\"624\" y=\"" + number(y) + "\" text-anchor=\"end\">" + topLabel + "</text>\n";
  const double base = y + 12 + HEIGHT;
  svg += "<line x1=\"28\" y1=\"" + number(base) + "\" x2=\"612\" y2=\"" + number(base) +
         "\" stroke=\"#ffff55\"/>\n";
  for (size_t i = 0; i < values.size(); ++i) {
    // The index still counts a skipped day, so the later bars stay above their own dates.
    if (values[i] < 0)
      continue;
    // A value above 0 gets at least one unit of height: 1 answer against a top of 200 would be 0.4
    // high and is drawn as 1. `top` must be above 0.
    const double h = std::max(values[i] > 0 || markZero ? 1.0 : 0.0, values[i] / top * HEIGHT);
    svg += "<rect x=\"" + number(32 + step * static_cast<double>(i)) + "\" y=\"" +
           number(base - h) + "\" width=\"" + number(width) + "\" height=\"" + number(h) +
           "\" fill=\"#ffff55\"/>\n";
  }
  // The right edge of the last bar, where the closing date ends: 30 values with step 19 and width
  // 13 give 32 + 551 + 13 = 596.
  const double last = 32 + step * static_cast<double>(values.size() - 1) + width;
  svg +=
      "<text x=\"32\" y=\"" + number(base + 14) + "\" font-size=\"11\">" + firstDay + "</text>\n";
  svg += "<text x=\"" + number(last) + "\" y=\"" + number(base + 14) +
         "\" font-size=\"11\" text-anchor=\"end\">" + lastDay + "</text>\n";
  return svg;
}

// The date of a day's number.
std::string dayOf(int64_t number) {
  return platform::formatUtcDate(number * common::MS_PER_DAY);
}

}  // namespace

// The plots start at 20, 144 and 268. Each needs 106 units down to its dates, so a step of 124
// leaves room for the next title.
std::string statisticsSvg(const common::ReviewStatistics& stats, double desiredRetention) {
  std::vector<double> answers(stats.answersPerDay.begin(), stats.answersPerDay.end());
  std::vector<double> retention;
  // -1 marks a day without review answers, which barPlot skips, while 0 means that none passed.
  // The cast comes before the division, so 9 of 10 gives 0.9 and not 0.
  for (size_t d = 0; d < stats.reviewAnswersPerDay.size(); ++d)
    retention.push_back(stats.reviewAnswersPerDay[d] == 0
                            ? -1
                            : static_cast<double>(stats.reviewPassedPerDay[d]) /
                                  stats.reviewAnswersPerDay[d]);
  std::vector<double> due(stats.duePerDay.begin(), stats.duePerDay.end());
  // At least 1, so that barPlot never divides by 0 when every day is empty.
  const double mostAnswers = std::max(1.0, *std::max_element(answers.begin(), answers.end()));
  const double mostDue = std::max(1.0, *std::max_element(due.begin(), due.end()));

  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"420\" "
      "viewBox=\"0 0 640 420\" font-family=\"monospace\" font-size=\"14\" fill=\"#ffff55\">\n"
      "<rect width=\"640\" height=\"420\" fill=\"#0000aa\"/>\n";
  const std::string today = dayOf(stats.todayNumber);
  // Today is one of the days counted, hence the 1 taken off; the due plot does the same going
  // forward.
  const std::string monthAgo = dayOf(stats.todayNumber - (common::STATISTICS_DAYS - 1));
  svg += barPlot("Answers a day, last 30 days", 20, answers, mostAnswers, 19, 13,
                 "max " + number(mostAnswers), false, monthAgo, today);
  svg += barPlot("True retention a day", 144, retention, 1, 19, 13,
                 "goal " + number(desiredRetention * 100, "%.0f") + "%", true, monthAgo, today);
  // The baseline of the retention plot is at 236 and y grows downwards, so a goal of 0.9 lies at
  // 236 - 72 = 164, level with the top of a 0.9 bar.
  const double goal = 144 + 12 + 80 - desiredRetention * 80;
  svg += "<line x1=\"28\" y1=\"" + number(goal) + "\" x2=\"612\" y2=\"" + number(goal) +
         "\" stroke=\"#ffff55\" stroke-dasharray=\"2 6\"/>\n";
  svg += barPlot("Due, today and 13 days on", 268, due, mostDue, 41, 27, "max " + number(mostDue),
                 false, today, dayOf(stats.todayNumber + (common::DUE_DAYS - 1)));
  svg += "<text x=\"16\" y=\"410\">New " + std::to_string(stats.fresh) + "  Learning " +
         std::to_string(stats.learning) + "  Review " + std::to_string(stats.review) +
         "  Relearning " + std::to_string(stats.relearning) + "</text>\n";
  svg += "</svg>\n";
  return svg;
}

}  // namespace cardtool
