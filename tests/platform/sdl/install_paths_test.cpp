// The user's data folder of --user-data and --dir: the starter files it lacks
// copied in whole at every start, never over a file that is there, and a
// folder that cannot be entered said with its reason.
#include "platform/backends/sdl/install_paths.h"

#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// What the folder holds, by name; not the hidden files (the folder's lock).
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().filename().string()[0] != '.')
      found.push_back(entry.path().filename().string());
  std::sort(found.begin(), found.end());
  return found;
}

// A disk that fills up during the first start: it fails and says so, and every
// starter file is then whole or missing; the next start copies what is
// missing and leaves the user's own file as it is.
TEST(StarterData, EveryStartCopiesWhatIsMissingWholeAndNothingOver) {
  const std::string starter = platform::starterDataFolder();
  ASSERT_FALSE(starter.empty());
  const std::vector<std::string> starterNames = names(starter);
  ASSERT_GE(starterNames.size(), 3u);
  testsupport::TempDir dir;
  const fs::path data = dir.path() / "data";
  std::string error;
  {
    // The second file's copy gets half its bytes, then the disk is full.
    const testsupport::ArmedFaults faults(
        {platform::faults::Call::write, 2, platform::faults::Repeat::fromThenOn, ENOSPC, true});
    EXPECT_FALSE(platform::enterFolder(data.string(), starter, error));
  }
  fs::current_path(dir.path());
  EXPECT_NE(error.find("cannot copy the starter file " + starterNames[1]), std::string::npos)
      << error;
  EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
  const std::vector<std::string> first = names(data);
  EXPECT_LT(first.size(), starterNames.size());
  for (const std::string& name : first) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "a partial copy was left";
    EXPECT_EQ(testsupport::readFileBytes(data / name),
              testsupport::readFileBytes(fs::path(starter) / name))
        << name << " is not the whole starter file";
  }
  // The user's own file under a starter file's name, before the next start.
  const Bytes mine = {'m', 'i', 'n', 'e'};
  testsupport::writeFileBytes(data / starterNames.back(), mine);
  ASSERT_TRUE(platform::enterFolder(data.string(), starter, error)) << error;
  EXPECT_EQ(fs::current_path(), data);
  fs::current_path(dir.path());
  EXPECT_EQ(names(data).size(), starterNames.size());
  for (const std::string& name : starterNames) {
    EXPECT_EQ(
        testsupport::readFileBytes(data / name),
        name == starterNames.back() ? mine : testsupport::readFileBytes(fs::path(starter) / name))
        << name;
  }
}

TEST(StarterData, AFolderThatCannotBeEnteredIsSaidWithItsReason) {
  testsupport::TempDir dir;
  fs::create_directory("closed");
  fs::permissions("closed", fs::perms::owner_read | fs::perms::owner_write);
  // Root passes every permission: the folder is entered as nobody.
  setfsuid(65534);
  const bool switched = static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1))) == 65534;
  std::string error;
  const bool entered = platform::enterFolder((dir.path() / "closed").string(), "", error);
  setfsuid(0);
  if (!switched && entered)
    GTEST_SKIP() << "permissions do not bind this user";
  EXPECT_FALSE(entered);
  EXPECT_NE(error.find("closed: Permission denied"), std::string::npos) << error;
}

}  // namespace
