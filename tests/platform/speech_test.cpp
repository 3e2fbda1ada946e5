// The speech service: what it traces, and the options that turn it on.
#include "platform/speech/speech.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/backend/machine.h"
#include "platform/backends/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/platform.h"
#include "tests/support/temp_dir.h"

namespace {

// The second call passes an empty text with a note, the form for something that is not spoken.
// readKey takes the single "q" the test supplies, so the run ends with 0.
int speakingProgram() {
  platform::speak("ni3 hao3");
  platform::speak("", "Yale is not read aloud: \"NI HAU\"");
  platform::readKey();
  return 0;
}

// Keeps only lines holding "speak" with its quotes, in file order, so other trace events cannot
// upset the comparison. A file that cannot be opened gives an empty list.
std::vector<std::string> speakLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (line.find("\"speak\"") != std::string::npos)
      lines.push_back(line);
  return lines;
}

TEST(Speech, SpeakEventsAreTracedOnlyWithSpeechOn) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    testsupport::TempDir dir;
    platform::HeadlessOptions options;
    options.keys = "q";
    options.traceFile = "trace.jsonl";
    options.speak = on;
    {
      // The machine lives only in this block: it is gone before the trace is read, and before the
      // last check asks for speechOn without one.
      platform::HeadlessMachine machine(options);
      EXPECT_EQ(platform::speechOn(), on);
      EXPECT_EQ(machine.run(speakingProgram), 0);
    }
    // The note field appears only when a note was given, and its inner quotes are escaped as JSON
    // needs.
    const std::vector<std::string> expected = {
        R"({"t":0,"ev":"speak","s":"ni3 hao3"})",
        R"({"t":0,"ev":"speak","s":"","note":"Yale is not read aloud: \"NI HAU\""})"};
    EXPECT_EQ(speakLines("trace.jsonl"), on ? expected : std::vector<std::string>{});
  }
  EXPECT_FALSE(platform::speechOn());  // no machine
}

bool parseFor(const char* program, std::vector<std::string> args, platform::MachineOptions& options,
              std::string& error) {
  // The name becomes argv[0]. It must go in before the pointers are taken, since inserting moves
  // the strings; args then outlives the call that uses them.
  args.insert(args.begin(), program);
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  options.programName = program;
  bool headless = false;
  return platform::parseOptions(static_cast<int>(argv.size()), argv.data(), options, headless,
                                error);
}

TEST(Speech, OptionsOfTheTwoProgramsThatSpeak) {
  for (const char* program : {"TIBREN", "MELDOR"}) {
    SCOPED_TRACE(program);
    platform::MachineOptions options;
    std::string error;
    EXPECT_EQ(options.speechVolume, 80);
    ASSERT_TRUE(parseFor(program, {"--speak", "--speech-volume=35"}, options, error)) << error;
    EXPECT_TRUE(options.speak);
    EXPECT_EQ(options.speechVolume, 35);
    // One past each end of the range, then no number, then nothing after the equals sign.
    for (const char* bad : {"101", "-1", "x", ""}) {
      // A fresh set for each refusal leaves options as the good parse made it for the checks
      // below.
      platform::MachineOptions refused;
      EXPECT_FALSE(parseFor(program, {std::string("--speech-volume=") + bad}, refused, error));
      EXPECT_NE(error.find("from 0 to 100"), std::string::npos) << error;
    }
    EXPECT_EQ(options.speechRate, 100);
    // Here the value is an argument of its own, where the volume was joined by an equals sign.
    ASSERT_TRUE(parseFor(program, {"--speech-rate", "70"}, options, error)) << error;
    EXPECT_EQ(options.speechRate, 70);
    for (const char* bad : {"49", "151", "x", ""}) {
      platform::MachineOptions refused;
      EXPECT_FALSE(parseFor(program, {std::string("--speech-rate=") + bad}, refused, error));
      EXPECT_NE(error.find("from 50 to 150"), std::string::npos) << error;
    }
  }
  platform::MachineOptions options;
  std::string error;
  EXPECT_FALSE(parseFor("FENDU", {"--speak"}, options, error));
  EXPECT_EQ(error, "unknown option: --speak");
  EXPECT_NE(platform::helpText("tibren", "TIBREN", "").find("  --speak"), std::string::npos);
  EXPECT_EQ(platform::helpText("fendu", "FENDU", "").find("--speak"), std::string::npos);
}

}  // namespace
