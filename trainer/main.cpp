#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "platform/wall_clock.h"
#include "trainer/review.h"
#include "trainer/tibren.h"

int main(int argc, char** argv) {
  // TIBREN's own options go first; the platform takes the rest.
  trainer::ReviewOptions review;
  std::string error;
  if (!trainer::takeReviewOptions(argc, argv, review, error)) {
    std::fprintf(stderr, "tibren: %s\n", error.c_str());
    return 2;
  }
  trainer::setReviewOptions(review);
  if (review.clockGiven)
    platform::setUtcClockStart(review.clockStart_ms);
  const std::string about =
      std::string(
          "TIBREN, the flash-card trainer: study a lesson of Chinese words screen by screen,\n"
          "or take a multiple-choice test in which the characters are drawn stroke by stroke.\n") +
      trainer::REVIEW_OPTIONS_HELP;
  return platform::runProgram("TIBREN", tibrenMain, argc, argv, about.c_str());
}
