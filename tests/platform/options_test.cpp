#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "tests/support/temp_dir.h"

namespace {

struct KeyCase {
  std::string notation;
  std::vector<uint8_t> keys;
};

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

TEST(KeyNotation, BadEscapesAreRefused) {
  for (std::string notation : {"\\", "ab\\", "\\q", "\\x4", "\\xg1", "\\x", "\\R"}) {
    SCOPED_TRACE(notation);
    std::vector<uint8_t> keys = {7};
    std::string error;
    EXPECT_FALSE(platform::parseKeys(notation, keys, error)) << notation;
    EXPECT_FALSE(error.empty()) << notation;
    EXPECT_EQ(keys, std::vector<uint8_t>{7}) << "nothing appended for " << notation;
  }
}

bool parse(std::vector<std::string> args, platform::MachineOptions& options, bool& headless,
           std::string& error) {
  args.insert(args.begin(), "PROGRAM");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  return platform::parseOptions(static_cast<int>(argv.size()), argv.data(), options, headless,
                                error);
}

TEST(Options, EveryOptionIsTaken) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("keys.txt", {'1', '\r', '\n', '\\', 'r', '\n', '2'});
  platform::MachineOptions options;
  bool headless = false;
  std::string error;
  ASSERT_TRUE(parse({"--headless", "--keys", "AB\\e", "--keys-file", "keys.txt", "--keys-stdin",
                     "--seed", "4294967295", "--trace", "t.jsonl", "--snapshots", "shots"},
                    options, headless, error))
      << error;
  EXPECT_TRUE(headless);
  EXPECT_EQ(options.keys, "AB\\e1\\r2");  // line breaks of the file are not keys
  EXPECT_TRUE(options.keysStdin);
  EXPECT_TRUE(options.seeded);
  EXPECT_EQ(options.seed, 4294967295u);
  EXPECT_EQ(options.traceFile, "t.jsonl");
  EXPECT_EQ(options.snapshotDir, "shots");
}

TEST(Options, WindowFolderAndInformationOptions) {
  platform::MachineOptions options;
  bool headless = true;
  std::string error;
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

TEST(Options, BadOptionsAreRefusedWithAMessage) {
  testsupport::TempDir dir;
  testsupport::writeFileBytes("bad.txt", {'a', '\\', 'q'});
  const std::vector<std::vector<std::string>> cases = {
      {"--window"},
      {"extra"},
      {"--keys"},
      {"--keys", "\\z"},
      {"--keys", "a\\", "--keys", "r"},  // an escape may not run into the next piece
      {"--keys-file", "missing.txt"},
      {"--keys-file", "bad.txt"},
      {"--seed", "-1"},
      {"--seed", "12x"},
      {"--seed", "4294967296"},
      {"--seed"},
      {"--trace"},
      {"--window", "640"},
      {"--window", "100x100"},  // below the window's minimum
      {"--window", "640x-480"},
      {"--scaling", "blurry"},
      {"--dir"},
      {"--dir", "a", "--user-data"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(testing::PrintToString(args));
    platform::MachineOptions options;
    bool headless = false;
    std::string error;
    EXPECT_FALSE(parse(args, options, headless, error)) << args[0];
    EXPECT_FALSE(error.empty()) << args[0];
  }
}

}  // namespace
