// FENDU's state for the whole run, which every screen of the character editor
// works on, and the opening of the character files they share.
#pragma once

#include <string>

#include "char_editor/pointed_lines.h"
#include "common/character_file.h"
#include "common/record_operation.h"
#include "common/session.h"

namespace char_editor {

// Everything FENDU keeps from start-up to its end, created fresh for each run.
struct FenduState {
  common::Session session;
  common::CharacterRecord currentCharacter = common::startCharacter();
  char command = 'E';       // the last main-menu key, upper case
  LinePointer linePointer;  // --mouse: a line being pointed at on the grid
  std::string device;       // --device: each save also goes into this device's own file
};

// An operation on the named character file, which is opened for reading and
// writing: the files are FENDU's own to change, so one that takes no writing is
// a disk problem wherever FENDU meets it, in a save, a listing or a look-up.
common::RecordOperation characterFileOperation(const std::string& name);

// The texts with which a listing or a look-up reports that characterFile
// cannot be opened: missing, or any other failure.
struct OpeningTexts {
  const std::string& notFound;
  const std::string& diskProblems;
};
// Opens characterFile for a listing or a look-up; false, with the failure
// shown in its text, when it cannot be opened.
bool openCharacterFile(FenduState& fendu, common::RecordOperation& look, const OpeningTexts& texts);

}  // namespace char_editor
