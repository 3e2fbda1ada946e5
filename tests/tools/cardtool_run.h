// The data tool run in-process, as the tools' tests call it: its exit code and
// what it printed on each stream.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/cardtool.h"

namespace testsupport {

struct ToolRun {
  int code = -1;
  std::string out, err;
};

inline ToolRun cardtool(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  ToolRun run;
  run.code = cardtool::runCardtool(args, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline void writeText(const std::string& name, const std::string& text) {
  writeFileBytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace testsupport
