// The small open data of the data tool's tests (a dictionary, stroke files, a
// frequency list and a word list), written into a folder for the sync tests,
// which run `cardtool words` on each device.
#include <cstdio>
#include <filesystem>

#include "tests/reliability/reliability_support.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: sync_tool_sources FOLDER\n");
    return 2;
  }
  reliability::makeImportSources(argv[1], {7050, 7150, 7250, 7350, 7450});
  return 0;
}
