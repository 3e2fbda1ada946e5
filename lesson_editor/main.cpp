#include "lesson_editor/meldor.h"
#include "lesson_editor/meldor_options.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  return platform::runProgram(
      "MELDOR", meldorMain, argc, argv,
      "MELDOR, the lesson editor: make and change the lesson files of the flash-card\n"
      "trainer TIBREN, one screen (a word and three wrong alternatives) at a time.",
      &lesson_editor::meldorOptionList());
}
