/*
 * Hands fenduMain and the option list to the platform's runProgram, whose result becomes the exit
 * code of the process.
 */
#include "char_editor/fendu.h"
#include "char_editor/fendu_options.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  return platform::runProgram(
      "FENDU", fenduMain, argc, argv,
      "FENDU, the character editor: draw Chinese characters as straight lines on a\n"
      "50 x 50 grid and keep them in the character files SHORT.FRM and LONG.FRM.",
      &char_editor::fenduOptionList());
}
