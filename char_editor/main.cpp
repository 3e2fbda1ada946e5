#include "char_editor/fendu.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  return platform::runProgram("FENDU", fenduMain, argc, argv);
}
