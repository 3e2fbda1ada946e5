// The headers of common's screens library (screen, fields, dialogs, title
// screens, the renderer, the entries on the screen) are for the programs: the
// records library and the data tool know no screen and no keyboard. Whatever
// links the screens library gets COMMON_SCREENS from its CMake target.
#pragma once

#ifndef COMMON_SCREENS
#error "common's screens belong to the programs; a record format includes only the records' headers"
#endif
