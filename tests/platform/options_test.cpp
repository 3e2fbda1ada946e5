/*
 * Checks how command-line arguments and key notation turn into settings, and how bad input is
 * refused. The notation tests call parseKeys directly, while the option tests go through the parse
 * helper, which builds an argument vector and hands back the options, the headless flag and an
 * error text. Tests that name a key file first make a temporary folder and write the file under a
 * relative name. The last test searches the help, usage and version texts for the parts they must
 * hold.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// The backslashes are doubled for C++ only: "\\r" below is the two characters \r as a user would
// type them.
struct KeyCase {
  std::string notation;
  std::vector<uint8_t> keys;
};

// The escape \0 gives a single zero byte and leaves the next character as a key of its own, so \0H
// becomes 0, 'H'. A doubled backslash is used up as a pair, which is why \\r gives a backslash and
// the letter r, not 13.
TEST(KeyNotation, EscapesGiveTheirBytes) {
  const KeyCase cases[] = {
      {"", {}},
      {"aZ 9", {'a', 'Z', ' ', '9'}},
      {"\\r\\b\\e\\t", {13, 8, 27, 9}},
      {"\\0H\\0P", {0, 'H', 0, 'P'}},
      {"\\\\", {'\\'}},
      {"\\\\r", {'\\', 'r'}},
      {"\\x41\\xff\\x0D", {0x41, 0xFF, 0x0D}},
      {"Q\\r", {'Q', 13}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.notation);
    std::vector<uint8_t> keys;
    std::string error;
    EXPECT_TRUE(platform::parseKeys(c.notation, keys, error)) << c.notation << ": " << error;
    EXPECT_EQ(keys, c.keys) << c.notation;
  }
}

// Escape letters are matched by case, so \R is refused though \r is good, and \x needs two hex
// digits.
TEST(KeyNotation, BadEscapesAreRefused) {
  for (std::string notation : {"\\", "ab\\", "\\q", "\\x4", "\\xg1", "\\x", "\\R"}) {
    SCOPED_TRACE(notation);
    // The 7 is there to show that a refusal neither clears the vector nor leaves keys in it: "ab\"
    // fails only at its end, yet a and b must not be appended.
    std::vector<uint8_t> keys = {7};
    std::string error;
    EXPECT_FALSE(platform::parseKeys(notation, keys, error)) << notation;
    EXPECT_FALSE(error.empty()) << notation;
    EXPECT_EQ(keys, std::vector<uint8_t>{7}) << "nothing appended for " << notation;
  }
}

// The arguments are taken by value because argv needs writable character pointers, which stay
// valid until this copy goes at the return.
bool parse(std::vector<std::string> args, platform::MachineOptions& options, bool& headless,
           std::string& error) {
  // The first place of argv is the program's name. Without it the parser would skip the first real
  // argument.
  args.insert(args.begin(), "PROGRAM");
  std::vector<char*> argv;
  // The pointers are collected after the insert, since inserting moves the strings and would leave
  // earlier pointers stale.
  for (auto& arg : args) argv.push_back(arg.data());
  return platform::parseOptions(static_cast<int>(argv.size()), argv.data(), options, headless,
                                error);
}

TEST(Options, EveryOptionIsTaken) {
  testsupport::TempDir dir;
  // The file holds 1, a CR LF pair, the two characters \r, a line feed and 2.
  testsupport::writeFileBytes("keys.txt", {'1', '\r', '\n', '\\', 'r', '\n', '2'});
  platform::MachineOptions options;
  bool headless = false;
  std::string error;
  // 4294967295 is the largest seed, the top of the unsigned 32-bit range.
  ASSERT_TRUE(parse({"--headless", "--keys", "AB\\e", "--keys-file", "keys.txt", "--keys-stdin",
                     "--seed", "4294967295", "--trace", "t.jsonl", "--snapshots", "shots"},
                    options, headless, error))
      << error;
  EXPECT_TRUE(headless);
  // Keys from --keys and --keys-file are joined in the order given and kept as notation: AB\e and
  // then 1\r2, with the escapes not yet turned into bytes.
  EXPECT_EQ(options.keys, "AB\\e1\\r2");  // line breaks of the file are not keys
  EXPECT_TRUE(options.keysStdin);
  EXPECT_TRUE(options.seeded);
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.traceFile, "t.jsonl");
  EXPECT_EQ(options.snapshotDir, "shots");
}

TEST(Options, WindowFolderAndInformationOptions) {
  platform::MachineOptions options;
  // Starts as true, so the check below shows that the parser itself sets the flag to false.
  bool headless = true;
  std::string error;
  // The options --help and --version do not end the parsing early or make it fail; they only set
  // their flags beside the others.
  ASSERT_TRUE(parse({"--fullscreen", "--window", "1280x960", "--scaling", "integer", "--skip-title",
                     "--dir", "lessons", "--help", "--version"},
                    options, headless, error))
      << error;
  EXPECT_FALSE(headless);
  EXPECT_EQ(options.windowChoice.fullScreen, true);
  EXPECT_EQ(options.windowChoice.width, 1280);
  EXPECT_EQ(options.windowChoice.height, 960);
  EXPECT_EQ(options.windowChoice.scaling, platform::Scaling::integer);
  EXPECT_TRUE(options.skipTitle);
  EXPECT_EQ(options.folder, "lessons");
  EXPECT_TRUE(options.help);
  EXPECT_TRUE(options.version);
  // A fresh object is needed, because --user-data is refused together with the --dir given above.
  platform::MachineOptions user;
  ASSERT_TRUE(parse({"--user-data"}, user, headless, error)) << error;
  EXPECT_TRUE(user.userFolder);
}

TEST(Options, NoOptionsMeansTheWindow) {
  platform::MachineOptions options;
  bool headless = true;
  std::string error;
  EXPECT_TRUE(parse({}, options, headless, error));
  EXPECT_FALSE(headless);
  EXPECT_FALSE(options.seeded);
  EXPECT_TRUE(options.keys.empty());
}

TEST(Options, ValuesMayFollowAnEqualsSign) {
  platform::MachineOptions options;
  bool headless = false;
  std::string error;
  ASSERT_TRUE(parse({"--window=960x720", "--scaling=smooth", "--dir=a=b", "--seed=7",
                     "--keys=x\\r", "--trace=", "--snapshots=shots"},
                    options, headless, error))
      << error;
  EXPECT_EQ(options.windowChoice.width, 960);
  EXPECT_EQ(options.windowChoice.height, 720);
  EXPECT_EQ(options.windowChoice.scaling, platform::Scaling::smooth);
  EXPECT_EQ(options.folder, "a=b");  // only the first '=' parts name and value
  EXPECT_EQ(options.seed, 7u);
  EXPECT_EQ(options.keys, "x\\r");
  // An empty value after '=' still counts as a value for --trace, while --dir= is refused.
  EXPECT_EQ(options.traceFile, "");
  EXPECT_EQ(options.snapshotDir, "shots");
  platform::MachineOptions help;
  ASSERT_TRUE(parse({"-h"}, help, headless, error)) << error;
  EXPECT_TRUE(help.help);
}

TEST(Options, BadOptionsAreRefusedWithAMessage) {
  testsupport::TempDir dir;
  // The escape \q is unknown, so this file can be read but its content is refused.
  testsupport::writeFileBytes("bad.txt", {'a', '\\', 'q'});
  struct Case {
    std::vector<std::string> args;
    std::string message;  // a part of the message
  };
  // Each --keys value must be whole by itself: "a\" followed by "r" would join into a good \r, yet
  // it is refused. The seeds and sizes lie just outside or far from their ranges, as 4294967296 is
  // one too many. A good --help or --version does not hide a bad argument after it.
  const Case cases[] = {
      {{"--window"}, "--window needs a value (WxH)"},
      {{"extra"}, "unexpected argument: extra"},
      {{"--version", "extra"}, "unexpected argument: extra"},
      {{"--help", "--bogus"}, "unknown option: --bogus"},
      {{"--bogus=1"}, "unknown option: --bogus"},
      {{"-"}, "unexpected argument: -"},
      {{"--fullscreen=yes"}, "--fullscreen takes no value"},
      {{"--keys"}, "needs a value"},
      {{"--keys", "\\z"}, "--keys: key notation"},
      {{"--keys", "a\\", "--keys", "r"}, "backslash at the end"},
      {{"--keys-file", "missing.txt"}, "cannot read missing.txt"},
      {{"--keys-file=bad.txt"}, "--keys-file: key notation"},
      {{"--seed", "-1"}, "from 0 to 4294967295"},
      {{"--seed", "12x"}, "from 0 to 4294967295"},
      {{"--seed", "4294967296"}, "from 0 to 4294967295"},
      {{"--seed"}, "--seed needs a value"},
      {{"--trace"}, "--trace needs a value"},
      {{"--window", "640"}, "from 320x240 to 16384x16384: 640"},
      {{"--window", "100x100"}, "from 320x240 to 16384x16384"},
      {{"--window=99999x99999"}, "from 320x240 to 16384x16384: 99999x99999"},
      {{"--window", "640x-480"}, "from 320x240"},
      {{"--scaling", "blurry"}, "sharp, integer or smooth: blurry"},
      {{"--dir"}, "--dir needs a value"},
      {{"--dir="}, "--dir needs a folder"},
      {{"--dir", "a", "--user-data"}, "give one"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    // Made anew for each case, so that a --dir taken in one case cannot clash with the next.
    platform::MachineOptions options;
    bool headless = false;
    std::string error;
    EXPECT_FALSE(parse(c.args, options, headless, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The usage line and --help are made from the one list of options: each
// option the parser takes is in both, -h among them.
TEST(Options, HelpListsEveryOption) {
  const std::string help = platform::helpText("tibren", "TIBREN", "About.");
  const std::string usage = platform::usageLine("tibren", "TIBREN");
  for (const char* option :
       {"--fullscreen", "--window WxH", "--scaling MODE", "--skip-title", "--dir DIR",
        "--user-data", "--headless", "--keys KEYS", "--keys-file FILE", "--keys-stdin",
        "--seed N", "--trace FILE", "--snapshots DIR", "-h, --help", "--version"}) {
    SCOPED_TRACE(option);
    // The two blanks in front tie the match to the indented option list, so a mention inside
    // running text is less likely to pass.
    EXPECT_NE(help.find(std::string("  ") + option), std::string::npos);
    const std::string text = option;
    // For "-h, --help" the search finds position 4 and leaves "--help"; the others begin with "--"
    // and stay whole, value name included.
    const std::string name = text.substr(text.find("--"));  // "--help" of "-h, --help"
    EXPECT_NE(usage.find("[" + name + "]"), std::string::npos) << usage;
  }
  // Calling rfind with position 0 can match only at the very start, so this is a test of the
  // prefix.
  EXPECT_EQ(help.rfind("About.\n\nusage: tibren [--fullscreen]", 0), 0u) << help;
  EXPECT_NE(help.find("\nReport bugs"), std::string::npos);
  // The distance from start to end is the line's length without its newline, at most 79 columns.
  for (size_t start = 0, end; (end = usage.find('\n', start)) != std::string::npos;
       start = end + 1)
    EXPECT_LE(end - start, 79u) << usage;
  // A group whose options are all another program's is left out whole: no
  // heading without options under it.
  const std::string fendu = platform::helpText("fendu", "FENDU", "");
  // A colon followed by an empty line would be a heading with nothing under it.
  EXPECT_EQ(fendu.find(":\n\n"), std::string::npos) << fendu;
  const std::string version = platform::versionLine("tibren");
  EXPECT_EQ(version.rfind("tibren (flashcards) ", 0), 0u) << version;
  EXPECT_NE(version.find("\nCopyright"), std::string::npos) << version;
  EXPECT_NE(version.find("\nLicense: MIT"), std::string::npos) << version;
}

}  // namespace
