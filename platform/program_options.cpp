/*
 * Copies the command-line choices out of the current machine; without one, the defaults set in
 * ProgramChoices stand.
 */
#include "platform/program_options.h"

#include "platform/internal/machine_core.h"

namespace platform {

ProgramChoices programChoices() {
  ProgramChoices choices;
  if (const Machine* m = currentMachine())
  {
    choices.tones = m->options.tones;
    choices.review = m->options.review;
    choices.newPerDay = m->options.newPerDay;
    choices.retention = m->options.retention;
  }
  return choices;
}

}  // namespace platform
