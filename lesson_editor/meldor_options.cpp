#include "lesson_editor/meldor_options.h"

#include <any>
#include <string>

#include "common/conflict_copies.h"

namespace lesson_editor {

const platform::ProgramOptions& meldorOptionList() {
  static const platform::ProgramOptions list = {
      {
          {"Several devices:",
           {
               {"--device", "NAME", common::DEVICE_OPTION_HELP,
                [](std::any& o, const std::string& value, std::string& error) {
                  return common::takeDeviceName(value, std::any_cast<MeldorOptions&>(o).device,
                                                error);
                }},
           }},
      },
      MeldorOptions{},
  };
  return list;
}

MeldorOptions meldorOptions() {
  const MeldorOptions* given = platform::givenOptions<MeldorOptions>();
  return given ? *given : MeldorOptions{};
}

}  // namespace lesson_editor
