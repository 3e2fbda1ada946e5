// The listening test (--listen): the word is said, nothing of it is shown,
// R says it again; with --review its answers are cards of their own.
#include <gtest/gtest.h>

#include <any>
#include <fstream>
#include <string>
#include <vector>

#include "common/review_log.h"
#include "platform/wall_clock.h"
#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/tibren.h"
#include "trainer/tibren_options.h"

using platform::TraceKind;

namespace {

common::LessonScreen word(const std::string& sound, int tone, const std::string& meaning,
                          int character) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  screen.screenNumber = static_cast<int16_t>(character);
  for (int c = 0; c < 4; ++c) {
    screen.meaning[c].assign(
        trainertest::padded(c == 0 ? meaning : "other " + std::to_string(c), 25));
    screen.sound[c].assign(trainertest::padded(c == 0 ? sound : "BA", 15));
    screen.toneNumber[c][0] = static_cast<uint8_t>(c == 0 ? tone : c);
    screen.tonePlace[c][0] = 2;
    screen.characterNumber[c][0] = static_cast<int16_t>(c == 0 ? character : 200 + c);
  }
  return screen;
}

platform::HeadlessOptions listening(bool listen) {
  platform::HeadlessOptions options;
  options.seed = 5;
  trainer::TibrenOptions tibren;
  tibren.listen = listen;
  options.own = tibren;
  options.speak = true;
  return options;
}

struct Heard {
  testsupport::Trace trace;
  std::vector<std::string> said;
  std::vector<common::ReviewEntry> log;
};

Heard test(bool listen, const std::string& keys, bool review = false) {
  trainertest::TrainerFixture f(listening(listen));
  f.state->review.on = review;
  trainertest::writeLesson("FOREIA01.PIN",
                           {word("MA", 1, "mother", 100), word("WO", 3, "I, me", 101)});
  trainertest::writeCharacters("SHORT.FRM", {100, 101, 201, 202, 203});
  f.useFiles("FOREIA01.PIN");
  EXPECT_EQ(f.load(), 1);
  platform::setUtcClockStart(20458 * common::MS_PER_DAY);
  f.machine->clearEvents();
  common::DialogState done = common::DialogState::open;
  f.run(keys, [&] { trainer::runTest(*f.state, done); });
  Heard run{testsupport::traceOf(*f.machine), {}, {}};
  for (const auto& e : run.trace.eventsOf(TraceKind::speak)) run.said.push_back(e.s);
  std::ifstream log("FOREIA01.PIN.review.tsv");
  for (std::string line; std::getline(log, line);) {
    common::ReviewEntry entry;
    if (common::decodeReviewEntry(line, entry))
      run.log.push_back(entry);
  }
  return run;
}

TEST(Listening, TheWordIsOnlyHeardAndRSaysItAgain) {
  // Two questions: R twice at the first, then answers; Q at the review.
  const Heard run = test(true, "RR11QQ");
  ASSERT_GE(run.said.size(), 5u);
  // Said as each question appears, again at each R, then after the answer.
  EXPECT_EQ(run.said[0], run.said[1]);
  EXPECT_EQ(run.said[1], run.said[2]);
  EXPECT_EQ(run.said[2], run.said[3]);
  EXPECT_NE(run.said[4], run.said[0]);  // the second question's word
  EXPECT_EQ(run.trace.countText(100, 70, "R  hear it again"), 2);
  // Nothing of the word is shown: its sound as given, its meaning on the
  // question's line; the choices are the meanings.
  EXPECT_EQ(run.trace.countText(60, 60, "MA             "), 0);
  EXPECT_EQ(run.trace.countText(60, 60, "mother                   "), 0);
  EXPECT_EQ(run.trace.countText(10, 190, "select  correct answer  or  Quit"), 2);
  EXPECT_EQ(run.trace.countText("mother                   "), 2);
  EXPECT_EQ(run.trace.countText("   Must  be  1 thru 4  or Q  "), 0);
}

TEST(Listening, WithoutItRIsAWrongKey) {
  const Heard run = test(false, "R1Q");
  EXPECT_EQ(run.trace.countText(100, 70, "R  hear it again"), 0);
  EXPECT_EQ(run.trace.countText("   Must  be  1 thru 4  or Q  "), 1);
}

TEST(Listening, WithReviewItsAnswersAreCardsOfTheirOwn) {
  const Heard run = test(true, "11QQ", true);
  ASSERT_EQ(run.log.size(), 2u);
  for (const common::ReviewEntry& entry : run.log) {
    EXPECT_EQ(entry.given, 'S');
    EXPECT_EQ(entry.select, 'E');
    EXPECT_NE(entry.card.find(":SE:"), std::string::npos) << entry.card;
  }
}

// U (with --review) takes the last answer back as in the test: an undo line
// in the log, the question said and asked again. Without --review it is a
// wrong key, as any key but 1-4, Q and R.
TEST(Listening, WithReviewUTakesTheLastAnswerBack) {
  const Heard run = test(true, "1U11QQ", true);
  ASSERT_GE(run.said.size(), 5u);
  EXPECT_NE(run.said[2], run.said[0]);  // the second question, at which U came
  EXPECT_EQ(run.said[3], run.said[0]);  // the first asked again
  ASSERT_EQ(run.log.size(), 4u);
  EXPECT_EQ(run.log[1].undoes, run.log[0].id);
  EXPECT_EQ(run.log[2].card, run.log[0].card);
  EXPECT_EQ(run.trace.countText("   Must  be  1 thru 4  or Q  "), 0);

  const Heard plain = test(true, "1U1QQ");
  EXPECT_EQ(plain.trace.countText("   Must  be  1 thru 4  or Q  "), 1);
}

TEST(Listening, TheOptionIsNoToneDrill) {
  const platform::ProgramOptions& list = trainer::tibrenOptionList();
  auto take = [&](std::any& own, const char* name, std::string& error) {
    for (const auto& group : list.groups)
      for (const auto& option : group.options)
        if (std::string(option.name) == name)
          return option.take(own, "", error);
    ADD_FAILURE() << "no option " << name;
    return false;
  };
  std::string error;
  std::any own = list.defaults;
  EXPECT_TRUE(take(own, "--listen", error));
  EXPECT_TRUE(std::any_cast<trainer::TibrenOptions&>(own).listen);
  EXPECT_FALSE(take(own, "--tones", error));
  EXPECT_EQ(error, "--listen and --tones ask the test two ways; give one");
}

// Without --speak the listening test would ask nothing: TIBREN says so and ends.
TEST(Listening, ItNeedsTheVoice) {
  platform::HeadlessOptions options = listening(true);
  options.speak = false;
  trainertest::TrainerFixture f(options);
  EXPECT_EQ(f.run("", [] { tibrenMain(); }), 2);
  std::vector<std::string> console;
  for (const auto& e : testsupport::traceOf(*f.machine).eventsOf(TraceKind::console))
    console.push_back(e.s);
  EXPECT_EQ(console,
            std::vector<std::string>{"tibren: --listen needs --speak: its words are only heard"});
}

}  // namespace
