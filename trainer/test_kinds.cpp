/*
 * Settles the kinds by precedence: writing practice first, then the tone drill, then the listening
 * test, and the settings' pair when none of these is on.
 */
#include "trainer/test_kinds.h"

#include "trainer/quiz_defaults.h"

namespace trainer {

TestKinds testKinds(const common::SettingsRecord& settings, const TibrenOptions& choices) {
  TestKinds kinds;
  // Writing practice gives the meaning and the sound; the characters are written.
  if (choices.write) {
    kinds.given = 'E';
    kinds.select = 'C';
    kinds.card = 'W';
    return kinds;
  }
  if (choices.tones) {
    kinds.given = settings.givenKind == 'E' ? 'E' : 'C';
    kinds.select = 'R';
    kinds.card = 'T';
    return kinds;
  }
  if (choices.listen) {
    kinds.given = 'S';
    kinds.select = settings.selectKind == 'C' ? 'C' : 'E';
    // The card gets plain C or E, the same letters the ordinary test uses; W and T stay apart.
    kinds.card = kinds.select;
    return kinds;
  }
  if (isOfferedPair(settings.givenKind, settings.selectKind)) {
    kinds.given = settings.givenKind;
    kinds.select = settings.selectKind;
  }
  kinds.card = kinds.select;
  return kinds;
}

}  // namespace trainer
