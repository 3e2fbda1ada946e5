// Appending to a text log: the first line of a new file, a torn last line
// closed before the next, two processes appending at once, files that refuse
// the write, and the copies found beside a log.
#include "platform/storage/text_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "platform/storage/io_result.h"
#include "tests/support/temp_dir.h"

namespace {

// Read in binary, so line ends are compared byte for byte. A missing file reads as an empty
// string.
std::string contents(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The heading is passed with each append but stands in the file once, from the call that made it.
// An append after a torn line first ends that line: "thr" and then "four\n" give "thr\nfour\n",
// with the torn text kept.
TEST(TextLog, AppendsWholeLinesAfterTheFirstLineAndClosesATornOne) {
  testsupport::TempDir dir;
  EXPECT_EQ(platform::appendTextLines("L.tsv", "one\n", "# head\n"), platform::IO_OK);
  EXPECT_EQ(platform::appendTextLines("L.tsv", "two\n", "# head\n"), platform::IO_OK);
  EXPECT_EQ(contents("L.tsv"), "# head\none\ntwo\n");
  // A crash cut the last line short: the next line stands on a line of its own.
  std::ofstream("L.tsv", std::ios::app) << "thr";
  EXPECT_EQ(platform::appendTextLines("L.tsv", "four\n", "# head\n"), platform::IO_OK);
  EXPECT_EQ(contents("L.tsv"), "# head\none\ntwo\nthr\nfour\n");
  std::string text;
  EXPECT_EQ(platform::readTextFile("L.tsv", text), platform::IO_OK);
  EXPECT_EQ(text, contents("L.tsv"));
  EXPECT_EQ(platform::readTextFile("none.tsv", text), platform::IO_FILE_NOT_FOUND);
}

TEST(TextLog, TwoProgramsAppendingAtOnceLoseNoLine) {
  testsupport::TempDir dir;
  constexpr int LINES = 400;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    // The child must leave through _exit: returning would carry on the test run in a second
    // process. Its exit status is the one way it tells the parent that an append failed.
    if (children[c] == 0) {
      int failed = 0;
      for (int i = 0; i < LINES; ++i) {
        // The dots vary the length from line to line, so the two writers' lines do not fall at
        // regular offsets. Child 1 at i = 52 writes "1 52..".
        const std::string line = std::to_string(c) + " " + std::to_string(i) +
                                 std::string(static_cast<size_t>(i % 50), '.') + "\n";
        failed += platform::appendTextLines("L.tsv", line, "# head\n") != platform::IO_OK;
      }
      ::_exit(failed == 0 ? 0 : 1);
    }
  }
  // Both children must have ended before the file is read, or lines still to come would count as
  // lost.
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  std::istringstream in(contents("L.tsv"));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "# head");
  std::set<std::string> seen;
  while (std::getline(in, line)) {
    const size_t blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    // Cutting at the first dot leaves writer and number, "1 52.." becoming "1 52", so each line
    // has a key of its own. A lost line leaves fewer than 800 keys, and a second heading would add
    // one.
    seen.insert(line.substr(0, line.find('.')));
  }
  EXPECT_EQ(seen.size(), 2u * LINES);
}

TEST(TextLog, RefusesWhatIsNoFileAndWritesThroughALink) {
  testsupport::TempDir dir;
  std::filesystem::create_directory("folder.tsv");
  EXPECT_EQ(platform::appendTextLines("folder.tsv", "x\n", ""), platform::IO_ACCESS_DENIED);
  ::mkfifo("pipe.tsv", 0644);
  EXPECT_EQ(platform::appendTextLines("pipe.tsv", "x\n", ""), platform::IO_ACCESS_DENIED);
  std::ofstream("real.tsv") << "a\n";
  std::filesystem::create_symlink("real.tsv", "link.tsv");
  EXPECT_EQ(platform::appendTextLines("link.tsv", "b\n", ""), platform::IO_OK);
  EXPECT_TRUE(std::filesystem::is_symlink("link.tsv"));
  EXPECT_EQ(contents("real.tsv"), "a\nb\n");
  EXPECT_EQ(platform::appendTextLines("nofolder/L.tsv", "x\n", ""), platform::IO_PATH_NOT_FOUND);
  // A name that leads to a file of another kind (a character file behind a
  // link, a lesson renamed) is refused and the file left as it was; a log
  // with a byte order mark is a log.
  const std::string binary("\x01\x00\x02\x00SHORT", 9);
  std::ofstream("SHORT.FRM", std::ios::binary) << binary;
  std::filesystem::create_symlink("SHORT.FRM", "onto.tsv");
  EXPECT_EQ(platform::appendTextLines("onto.tsv", "b\n", "# head\tfields\n"),
            platform::IO_ACCESS_DENIED);
  EXPECT_EQ(contents("SHORT.FRM"), binary);
  std::ofstream("bom.tsv", std::ios::binary) << "\xEF\xBB\xBF# head\tfields\r\n";
  EXPECT_EQ(platform::appendTextLines("bom.tsv", "b\n", "# head\tfields\n"), platform::IO_OK);
}

TEST(TextLog, FindsTheFilesBesideALog) {
  testsupport::TempDir dir;
  std::filesystem::create_directory("sub");
  // The last name matches the log's but lies outside sub, so it must not be found.
  for (const char* name : {"sub/A.tsv", "sub/A.copy.tsv", "sub/B.tsv", "A.tsv"})
    std::ofstream(name) << "\n";
  // The first two characters decide: "A." is shared by A.tsv and A.copy.tsv, while B.tsv begins
  // with "B.".
  const auto belongs = [](std::string_view log, std::string_view name) {
    return name.substr(0, 2) == log.substr(0, 2);
  };
  // The log itself is in the result, the names carry the folder as it was given, and the order is
  // sorted: "A.c" comes before "A.t".
  EXPECT_EQ(platform::filesBeside("sub/A.tsv", belongs),
            (std::vector<std::string>{"sub/A.copy.tsv", "sub/A.tsv"}));
}

TEST(TextLog, LineIdsDoNotRepeat) {
  std::set<uint64_t> ids;
  // The set drops repeats, so a single repeated id would leave it smaller than 10000.
  for (int i = 0; i < 10000; ++i) ids.insert(platform::uniqueLineId());
  EXPECT_EQ(ids.size(), 10000u);
}

}  // namespace
