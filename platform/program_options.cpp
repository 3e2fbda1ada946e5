#include "platform/program_options.h"

#include "platform/internal/machine_core.h"

namespace platform {

ProgramChoices programChoices() {
  ProgramChoices choices;
  if (const Machine* m = currentMachine())
    choices.tones = m->options.tones;
  return choices;
}

}  // namespace platform
