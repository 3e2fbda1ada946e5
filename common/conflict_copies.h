// The copies that file-sync tools leave beside a file when two devices changed
// it before they met: Syncthing's "SHORT.sync-conflict-20270103-152153-MBSIVTD.FRM"
// (the marker before the last extension) and Nextcloud's
// "SHORT (conflicted copy 2027-01-03 152153).FRM". Letter case aside, as the
// files' names everywhere.
#pragma once

#include <string_view>

namespace common {

// True when `candidate` is such a copy of `fileName` (never the file itself).
bool isConflictCopyOf(std::string_view fileName, std::string_view candidate);

}  // namespace common
