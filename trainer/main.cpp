#include "platform/platform.h"
#include "trainer/tibren.h"

int main(int argc, char** argv) {
  return platform::runProgram("TIBREN", tibrenMain, argc, argv);
}
