// Where the suite's own files are, found from the running executable's folder,
// so that an installed tree works wherever it is moved, and so does the build.
#pragma once

#include <string>
#include <vector>

namespace platform {

// The folder of the running executable, with its slash ("./" when unknown).
std::string executableFolder();

// Where the window library may be, in the order to try: beside the executable
// (the build), then the installed tree's library folder.
std::vector<std::string> windowLibraryCandidates(const std::string& libraryName);

// The folder of the starter data (character and lesson files), or empty.
std::string starterDataFolder();

// The user's data folder: $XDG_DATA_HOME/flashcards, else
// ~/.local/share/flashcards; empty when neither variable is set.
std::string userDataFolder();

// The folder of the ready course of the commonest words as installed (or
// built), read-only, or empty when this build has none.
std::string courseDataFolder();

// The user's own copy of the ready course, beside the data folder:
// $XDG_DATA_HOME/flashcards-course, else ~/.local/share/flashcards-course;
// empty when neither variable is set.
std::string userCourseFolder();

// Where the window's screenshots go when no folder is given: the user's
// pictures folder, XDG_PICTURES_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (the
// file xdg-user-dirs keeps), else ~/Pictures; empty without HOME (the current
// folder then). The folder may not exist yet: it is made at the first picture.
std::string picturesFolder();

// Copies into `folder` each file of `starter` that it lacks (nothing is ever
// put over a name that is there): each written whole beside its place and
// renamed there, under the folder's lock. False with a message at the first
// that cannot be copied; its partial copy is removed, the files copied before
// it stay, and the next call copies the rest.
bool seedFolder(const std::string& folder, const std::string& starter, std::string& error);

// Changes to `folder`, created if missing; the files of `seedFrom` (the
// starter data, the ready course; none when empty) it lacks are copied in
// first (seedFolder). False with a message when it cannot.
bool enterFolder(const std::string& folder, const std::string& seedFrom, std::string& error);

// Whether pictures can be saved in `folder` (--screenshots): a folder this user
// may write into, or a missing one whose nearest existing folder above it is
// (it is made at the first picture). False with the reason when not.
bool usableScreenshotFolder(const std::string& folder, std::string& error);

}  // namespace platform
