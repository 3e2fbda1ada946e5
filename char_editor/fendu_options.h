// FENDU's own options of the command line: drawing lines with the mouse, the
// device's own copy of its saves.
// Without them the editor is as it always was.
#pragma once

#include <string>

#include "platform/program_options.h"

namespace char_editor {

struct FenduOptions {
  bool mouse = false;  // --mouse: lines drawn on the grid by pointing at their ends
  std::string device;  // --device: each save also kept in SHORT.device-NAME.FRM and so on
};

// The options as FENDU registers them with the platform (runProgram).
const platform::ProgramOptions& fenduOptionList();

// What the command line gave; the defaults when FENDU was started without its
// list (as the tests start it).
FenduOptions fenduOptions();

}  // namespace char_editor
