/*
 * Hands the arguments after the program name to runCardtool, whose result becomes the exit code.
 */
#include <iostream>
#include <string>
#include <vector>

#include "tools/cardtool.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return cardtool::runCardtool(args, std::cout, std::cerr);
}
