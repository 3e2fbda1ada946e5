// The kinds the multiple-choice test asks in, settled once for the test and
// for the review's plan and log: what the question gives, what the choices
// show, and the select kind its cards are kept under in the review log.
#pragma once

#include "common/settings.h"
#include "trainer/tibren_options.h"

namespace trainer {

struct TestKinds {
  char given = 'C';   // C, R or E; S the word heard (--listen)
  char select = 'E';  // what the choices show: C, R or E
  char card = 'E';    // the card's select kind in the log (T for the tone drill)
};

// From the settings' pair and the opt-in options. A pair the dialog does not
// offer (a ZUZO.SHU written by other means) gives characters and offers
// English, the default pair. The tone drill gives the characters, or the
// meaning when that is the given kind, and offers the sound in four tones.
// The listening test gives the word heard and offers its characters, or
// its meaning unless the characters are the select kind.
TestKinds testKinds(const common::SettingsRecord& settings, const TibrenOptions& choices);

}  // namespace trainer
