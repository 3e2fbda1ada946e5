/*
 * Describes the editor's command-line options to the platform and reads the parsed values back.
 * The list carries a default FenduOptions inside a std::any, which each option's function changes
 * in place.
 */
#include "char_editor/fendu_options.h"

#include <any>
#include <string>

#include "common/conflict_copies.h"

namespace char_editor {

const platform::ProgramOptions& fenduOptionList() {
  // Static, because callers keep a reference or a pointer to the list after this function returns.
  static const platform::ProgramOptions list = {
      {
          {"Drawing with the mouse:",
           {
               {"--mouse", nullptr,
                "lines drawn on the grid of the entry form (A, M) by pointing:\n"
                "a click at each end, or a drag for a run of joined lines",
                [](std::any& o, const std::string&, std::string&) {
                  // The cast must be to a reference; a cast to the plain type would set the flag
                  // in a copy.
                  std::any_cast<FenduOptions&>(o).mouse = true;
                  return true;
                }},
           }},
          {"Several devices:",
           {
               {"--device", "NAME", common::DEVICE_OPTION_HELP,
                [](std::any& o, const std::string& value, std::string& error) {
                  return common::takeDeviceName(value, std::any_cast<FenduOptions&>(o).device,
                                                error);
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
