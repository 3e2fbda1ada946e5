#include "lesson_editor/meldor.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  return platform::runProgram("MELDOR", meldorMain, argc, argv);
}
