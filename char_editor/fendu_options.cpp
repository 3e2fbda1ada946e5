#include "char_editor/fendu_options.h"

#include <any>
#include <string>

namespace char_editor {

const platform::ProgramOptions& fenduOptionList() {
  static const platform::ProgramOptions list = {
      {
          {"Drawing with the mouse:",
           {
               {"--mouse", nullptr,
                "lines drawn on the grid of the entry form (A, M) by pointing:\n"
                "a click at each end, or a drag for a run of joined lines",
                [](std::any& o, const std::string&, std::string&) {
                  std::any_cast<FenduOptions&>(o).mouse = true;
                  return true;
                }},
           }},
      },
      FenduOptions{},
  };
  return list;
}

FenduOptions fenduOptions() {
  const FenduOptions* given = platform::givenOptions<FenduOptions>();
  return given ? *given : FenduOptions{};
}

}  // namespace char_editor
