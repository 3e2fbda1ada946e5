// The speech service over the current machine: the trace sees every
// utterance, the backend says it.
#include "platform/speech/speech.h"

#include "platform/core/machine_core.h"

namespace platform {

bool speechOn() {
  const Machine* m = currentMachine();
  return m != nullptr && m->options.speak;
}

void speak(const std::string& text, const std::string& note) {
  Machine* m = currentMachine();
  if (m == nullptr || !m->options.speak)
    return;
  TraceEvent event;
  event.ev = TraceKind::speak;
  event.s = text;
  event.note = note;
  m->emit(event);
  if (!m->skipToFirstKey)
    m->backend->speak(text);
}

}  // namespace platform
