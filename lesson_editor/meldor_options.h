// MELDOR's own options of the command line: the device's own copy of its
// saves. Without them the editor is as it always was.
#pragma once

#include <string>

#include "platform/program_options.h"

namespace lesson_editor {

struct MeldorOptions {
  std::string device;  // --device: each save also kept in LESSON.device-NAME.PIN and so on
};

// The options as MELDOR registers them with the platform (runProgram).
const platform::ProgramOptions& meldorOptionList();

// What the command line gave; the defaults when MELDOR was started without its
// list (as the tests start it).
MeldorOptions meldorOptions();

}  // namespace lesson_editor
