// TIBREN with --speak: the word of each studied screen, and the right answer
// after each test answer, said in the background; nothing else changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/study.h"

using common::DialogState;
using platform::TraceKind;

namespace {

common::LessonScreen wordScreen(int number, const std::string& sound,
                                const std::vector<std::array<int, 2>>& tonesAndPlaces) {
  common::LessonScreen screen = trainertest::lessonScreen(number);
  for (int c = 0; c < 4; ++c) {
    screen.sound[c].assign(trainertest::padded(sound, 15));
    for (size_t s = 0; s < tonesAndPlaces.size(); ++s) {
      screen.toneNumber[c][s] = static_cast<uint8_t>(tonesAndPlaces[s][0]);
      screen.tonePlace[c][s] = static_cast<uint8_t>(tonesAndPlaces[s][1]);
      screen.characterNumber[c][s] = static_cast<int16_t>(10 * number + static_cast<int>(s));
    }
  }
  return screen;
}

struct SpeechFixture : trainertest::TrainerFixture {
  explicit SpeechFixture(bool speak, const std::string& lessonFile = "FOREIA01.PIN",
                         const std::string& firstWord = "NI HAO")
      : TrainerFixture(options(speak)) {
    trainertest::writeLesson(
        lessonFile, {wordScreen(1, firstWord, {{3, 2}, {3, 5}}), wordScreen(2, "REN", {{2, 2}}),
                     wordScreen(3, "XIEXIE", {{4, 3}, {5, 0}})});
    trainertest::writeCharacters("SHORT.FRM", {10, 11, 20, 30, 31});
    // The name must be set before load(), as it may differ from the usual one.
    useFiles(lessonFile);
    if (load() != 1)
      ADD_FAILURE() << "the lesson did not load";
    machine->clearEvents();
  }
  static platform::HeadlessOptions options(bool speak) {
    platform::HeadlessOptions o;
    o.seed = 7;
    o.speak = speak;
    return o;
  }
  std::vector<std::string> spoken() const {
    std::vector<std::string> said;
    // A note stands in parentheses, so a word that was not said cannot pass for one that was.
    for (const auto& event : trainertest::eventsOf(*machine, TraceKind::speak))
      said.push_back(event.note.empty() ? event.s : "(" + event.note + ")");
    return said;
  }
};

// Every event but the speech, as text, to compare two runs.
std::vector<std::string> withoutSpeech(const platform::HeadlessMachine& machine) {
  // The time of each event is kept, so speech that held up the drawing would show as a difference
  // between two runs.
  std::vector<std::string> out;
  for (const auto& e : machine.events()) {
    if (e.ev == TraceKind::speak)
      continue;
    out.push_back(std::to_string(e.t) + " " + std::string(platform::traceKindName(e.ev)) + " " +
                  std::to_string(e.x) + "," + std::to_string(e.y) + " " + std::to_string(e.x1) +
                  "," + std::to_string(e.y1) + "," + std::to_string(e.x2) + "," +
                  std::to_string(e.y2) + " " + std::to_string(e.value) + " " + e.s + " " + e.op);
  }
  return out;
}

// What a run of `step` with these keys said, and everything else it did.
struct SpeechRun {
  std::vector<std::string> said;
  std::vector<std::string> rest;
  std::vector<platform::TraceEvent> events;
};
// The fixture and its machine end with this function, so the result keeps its own copies.
template <typename Step>
SpeechRun runWith(bool speak, const std::string& keys, Step step) {
  SpeechFixture f(speak);
  f.settings().givenKind = 'E';
  f.settings().selectKind = 'R';
  f.run(keys, [&] { step(*f.state); });
  return SpeechRun{f.spoken(), withoutSpeech(*f.machine), f.machine->events()};
}

TEST(Speech, StudySaysEachScreensWordAndChangesNothingElse) {
  auto study = [](trainer::TibrenState& state) {
    DialogState done = DialogState::open;
    trainer::studyScreens(state, done);
  };
  // Both runs have the same seed and keys, so a difference in `rest` points to the speech.
  const SpeechRun quiet = runWith(false, "NNN", study);
  const SpeechRun speaking = runWith(true, "NNN", study);
  EXPECT_EQ(speaking.said, (std::vector<std::string>{"ni3 hao3", "ren2", "xie4 xie5"}));
  EXPECT_TRUE(quiet.said.empty());
  EXPECT_EQ(speaking.rest, quiet.rest);
  // Said as the screen appears, before its characters are drawn.
  const testsupport::Trace trace{speaking.events};
  const int said = trace.find(0, [](const auto& e) { return e.ev == TraceKind::speak; });
  const int frame = trace.find(0, [](const auto& e) { return e.ev == TraceKind::text; });
  const int firstStroke = trace.find(frame, [](const auto& e) { return e.ev == TraceKind::line; });
  EXPECT_LT(frame, said);
  EXPECT_LT(said, firstStroke);
}

TEST(Speech, TheTestSaysTheRightAnswerAfterEachAnswer) {
  auto test = [](trainer::TibrenState& state) {
    DialogState done = DialogState::open;
    trainer::runTest(state, done);
  };
  // Three answers at position 1, right or wrong, then the review's keys.
  const SpeechRun quiet = runWith(false, "111NNN", test);
  const SpeechRun speaking = runWith(true, "111NNN", test);
  ASSERT_GE(speaking.said.size(), 3u);
  // The test does not rely on the order of the questions, so the first three words are sorted
  // before comparing. The ASSERT_GE above keeps begin() + 3 within the list.
  std::vector<std::string> afterAnswers(speaking.said.begin(), speaking.said.begin() + 3);
  std::sort(afterAnswers.begin(), afterAnswers.end());
  EXPECT_EQ(afterAnswers, (std::vector<std::string>{"ni3 hao3", "ren2", "xie4 xie5"}));
  // Each said at once after its key, before a wrong answer's message.
  const auto& events = speaking.events;
  int answers = 0;
  // Stops after three answers; i + 1 < events.size() keeps events[i + 1] in range. The count
  // checked below shows that the keys were found at all.
  for (size_t i = 0; i + 1 < events.size() && answers < 3; ++i) {
    if (events[i].ev == TraceKind::key && events[i].value == '1') {
      ++answers;
      EXPECT_EQ(events[i + 1].ev, TraceKind::speak);
    }
  }
  EXPECT_EQ(answers, 3);
  EXPECT_TRUE(quiet.said.empty());
  EXPECT_EQ(speaking.rest, quiet.rest);
}

// The first question is left without an answer, so even with speech on its word must not be given
// away.
TEST(Speech, QuitSaysNothing) {
  SpeechFixture speaking(true);
  speaking.settings().givenKind = 'E';
  speaking.settings().selectKind = 'R';
  DialogState done = DialogState::open;
  speaking.run("Q", [&] { trainer::runTest(*speaking.state, done); });
  EXPECT_TRUE(speaking.spoken().empty());
}

// The Yale HAU is pin yin HAO, and that is what must be said. Q at the first screen keeps the list
// to one word.
TEST(Speech, YaleIsReadAsItsPinYin) {
  SpeechFixture speaking(true, "FOREIA03.YAL", "NI HAU");
  DialogState done = DialogState::open;
  speaking.run("Q", [&] { trainer::studyScreens(*speaking.state, done); });
  EXPECT_EQ(speaking.spoken(), std::vector<std::string>{"ni3 hao3"});
}

// The word is the one the first test hears spoken; only the .CAT ending makes it unreadable. One
// note is expected and no speech.
TEST(Speech, ASoundTheVoiceCannotReadIsSilentWithANote) {
  SpeechFixture speaking(true, "FOREIA01.CAT");
  DialogState done = DialogState::open;
  speaking.run("Q", [&] { trainer::studyScreens(*speaking.state, done); });
  EXPECT_EQ(speaking.spoken(),
            std::vector<std::string>{"(this romanization is not read aloud: \"NI HAO\")"});
}

}  // namespace
