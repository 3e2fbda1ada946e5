/*
 * Fixes how character files are opened, with one record size and write access needed, and turns a
 * failed opening into a message.
 */
#include "char_editor/fendu_state.h"

#include "common/screen.h"

namespace char_editor {

common::RecordOperation characterFileOperation(const std::string& name) {
  return common::RecordOperation(name, common::CHARACTER_RECORD_SIZE, platform::Needs::writing);
}

bool openCharacterFile(FenduState& fendu, common::RecordOperation& look,
                       const OpeningTexts& texts) {
  const platform::IoResult result = look.open();
  if (result == platform::IO_OK)
    return true;
  // The failure is shown here, so a caller has only to end its dialog.
  common::showMessage(fendu.session,
                      result == platform::IO_FILE_NOT_FOUND ? texts.notFound : texts.diskProblems);
  return false;
}

}  // namespace char_editor
