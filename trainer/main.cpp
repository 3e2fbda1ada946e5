/*
 * Hands the trainer's entry function, descriptive text and option list to the platform layer,
 * whose result becomes the exit status.
 */
#include "platform/platform.h"
#include "trainer/tibren.h"
#include "trainer/tibren_options.h"

int main(int argc, char** argv) {
  return platform::runProgram(
      "TIBREN", tibrenMain, argc, argv,
      "TIBREN, the flash-card trainer: study a lesson of Chinese words screen by screen,\n"
      "or take a multiple-choice test in which the characters are drawn stroke by stroke.",
      &trainer::tibrenOptionList());
}
