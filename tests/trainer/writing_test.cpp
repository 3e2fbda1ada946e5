// Writing practice: the starter characters written from their own records,
// the word 你好 written in a whole test with a miss, a hint and the grade,
// the keys, and the written cards of the review log.
#include "trainer/writing_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/review_log.h"
#include "platform/wall_clock.h"
#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/review.h"
#include "trainer/stroke_match.h"
#include "trainer/tibren_options.h"

namespace {

// Three screen pixels to a grid unit, counted from the writing box's corner: grid x 20 becomes
// WRITING_BOX_X + 60. The points between two stroke points are fractional, so each is rounded to a
// whole pixel for the script.
std::string point(const trainer::GridPoint& p) {
  return std::to_string(trainer::WRITING_BOX_X + common::roundHalfAway(p.x * 3)) + "," +
         std::to_string(trainer::WRITING_BOX_Y + common::roundHalfAway(p.y * 3));
}

// A drag along the stroke as the record has it, a point every grid unit or so.
std::string drag(const trainer::StrokePath& stroke) {
  std::string out = "drag:";
  for (size_t i = 0; i < stroke.size(); ++i) {
    if (i > 0) {
      const trainer::GridPoint a = stroke[i - 1], b = stroke[i];
      // The length is cut to a whole number, at least 1. A segment 5 units long gives steps 5 and
      // four points between, at each fifth; its end is added after the loop. A segment shorter
      // than 2 units has no points between.
      const int steps = std::max(1, static_cast<int>(std::hypot(b.x - a.x, b.y - a.y)));
      for (int s = 1; s < steps; ++s)
        out += point({a.x + (b.x - a.x) * s / steps, a.y + (b.y - a.y) * s / steps}) + "/";
    }
    // Points are parted by slashes, and the last one takes none.
    out += point(stroke[i]) + (i + 1 < stroke.size() ? "/" : "");
  }
  // The blank at the end lets several drags, or a drag and a "keys:" entry, be joined into one
  // script as they are.
  return out + "@16 ";
}

// One drag for each stroke, in the order recordStrokes gives them, which is the order the practice
// expects.
std::string written(const common::CharacterRecord& record) {
  std::string script;
  for (const trainer::StrokePath& stroke : trainer::recordStrokes(record)) script += drag(stroke);
  return script;
}

// The record goes straight into slot 1 of both tables, without a lesson file or loadVocabulary,
// and writeWord is called alone. With no keys queued, the result -1 shows that the drags were
// enough to finish the word.
TEST(WritingPractice, EveryStarterCharacterWrittenFromItsOwnRecordIsTakenWithoutAMiss) {
  int characters = 0;
  for (const char* file : {"SHORT.FRM", "LONG.FRM"}) {
    for (const common::CharacterRecord& record :
         testsupport::readCharacterFile(std::string(SAMPLE_DATA_DIR) + "/" + file)) {
      // Number 0 is the header record, which holds no character to write.
      if (record.dictionaryNumber == 0)
        continue;
      // A fresh machine and state for each record, so no pointer input or misses carry over from
      // the one before.
      trainertest::TrainerFixture f;
      f.state->characterTable[1] = record;
      f.state->lessonTable[1] =
          trainertest::lessonScreen(1, {trainertest::Numbers{record.dictionaryNumber, 0, 0, 0}});
      f.machine->addPointer(written(record));
      trainer::WrittenWord word;
      EXPECT_EQ(f.run("", [&] { word = trainer::writeWord(*f.state, 1); }), -1);
      const size_t strokes = trainer::recordStrokes(record).size();
      EXPECT_TRUE(word.asked);
      EXPECT_EQ(word.misses, 0) << file << " " << record.dictionaryNumber;
      EXPECT_EQ(word.strokes, static_cast<int>(strokes)) << file << " " << record.dictionaryNumber;
      ++characters;
    }
  }
  // Without this the test would pass when the files give no records, since the checks stand inside
  // the loop.
  EXPECT_GT(characters, 90);
}

// 你好 from the starter data, written in a test with --write.
struct NiHao : trainertest::TrainerFixture {
  // The two records are picked out of the starter file by number, then written to a small
  // SHORT.FRM of their own in the fixture's fresh folder. Their numbers, 32 and 82, must match
  // those in the lesson screen. Events are cleared last, so that a test sees just its own drawing.
  explicit NiHao(platform::HeadlessOptions options = writeOptions()) : TrainerFixture(options) {
    for (const common::CharacterRecord& record :
         testsupport::readCharacterFile(std::string(SAMPLE_DATA_DIR) + "/SHORT.FRM")) {
      if (record.dictionaryNumber == 32)
        ni = record;
      if (record.dictionaryNumber == 82)
        hao = record;
    }
    common::LessonScreen screen =
        trainertest::lessonScreen(1, {trainertest::Numbers{32, 82, 0, 0}});
    screen.meaning[0].assign(trainertest::padded("hello", 25));
    screen.sound[0].assign(trainertest::padded("NI HAO", 15));
    trainertest::writeLesson("FOREIA01.PIN", {screen});
    testsupport::writeCharacterFile("SHORT.FRM", {ni, hao});
    useFiles("FOREIA01.PIN");
    EXPECT_EQ(load(), 1);
    machine->clearEvents();
  }
  static platform::HeadlessOptions writeOptions() {
    platform::HeadlessOptions options;
    trainer::TibrenOptions own;
    own.write = true;
    options.own = own;
    return options;
  }
  // Both inputs are queued before the run starts, so run itself gets no keys. The result is -1
  // when the test reaches its end, or the exit code when the program ended inside it.
  int test(const std::string& pointer, const std::string& keys = "") {
    machine->addKeys(keys);
    machine->addPointer(pointer);
    common::DialogState done = common::DialogState::open;
    return run("", [&] { trainer::runTest(*state, done); });
  }
  common::CharacterRecord ni, hao;
};

TEST(WritingPractice, AWordIsWrittenWithAMissAndAHintAndGradedHard) {
  NiHao f;
  const std::vector<trainer::StrokePath> niStrokes = trainer::recordStrokes(f.ni);
  // 你 with its second stroke first (a miss), then as it is; 好 after a hint (H).
  const std::string script = drag(niStrokes[1]) + written(f.ni) + "keys:H " + written(f.hao);
  // The word still ends among those without mistakes: a Hard word is not put on the list of missed
  // ones.
  EXPECT_EQ(f.test(script), -1);
  const testsupport::Trace trace = testsupport::traceOf(*f.machine);
  EXPECT_GE(trace.countText(8, 24, "NI HAO         "), 1);
  EXPECT_GE(trace.countText(8, 96, "Missed"), 1);
  EXPECT_GE(trace.countText(8, 96, "Hint"), 1);
  EXPECT_EQ(trace.countText(8, 96, "Hard"), 1);
  EXPECT_EQ(trace.countText(100, 100, "You made no mistakes !"), 1);
}

TEST(WritingPractice, SkipGiveUpAndQuitEndTheCharacterTheWordOrTheTest) {
  // 你好 has two characters, so it takes two skips to end the word but one G. Q leaves the word
  // without a grade, and it is not counted as missed.
  const struct {
    std::string keys;
    const char* grade;  // shown after the word, or nothing
    const char* end;    // the end screen
  } cases[] = {
      {"SS", "Again", "You missed these words"},
      {"G", "Again", "You missed these words"},
      {"Q", nullptr, "You made no mistakes !"},
  };
  for (const auto& c : cases) {
    NiHao f;
    f.test("", c.keys);
    const testsupport::Trace trace = testsupport::traceOf(*f.machine);
    if (c.grade != nullptr) {
      EXPECT_EQ(trace.countText(8, 96, c.grade), 1) << c.keys;
    }
    // For Q the sum must be 0, which shows that neither of these grades was drawn; for the others
    // it rules out a second one.
    EXPECT_EQ(trace.countText(8, 96, "Again") + trace.countText(8, 96, "Good"),
              c.grade != nullptr ? 1 : 0)
        << c.keys;
    EXPECT_EQ(trace.countText(100, 100, c.end), 1) << c.keys;
  }
}

TEST(WritingPractice, TappingTheKeysWordsIsTheirKeyAndAStrayKeyIsRefused) {
  // The stray key costs one message and leaves the character open, so both taps are still needed,
  // one for each character, and the word ends as with the keys SS.
  NiHao f;
  // "Skip" twice by tapping, after a stray key.
  f.test("keys:x tap:70,163 tap:70,163");
  const testsupport::Trace trace = testsupport::traceOf(*f.machine);
  EXPECT_EQ(trainertest::messagesOf(*f.machine),
            (std::vector<std::string>{"  Must be H, S, G or Q  "}));
  EXPECT_EQ(trace.countText(8, 96, "Again"), 1);
}

TEST(WritingPractice, WithReviewTheWrittenWordIsACardOfItsOwnKind) {
  platform::HeadlessOptions options = NiHao::writeOptions();
  NiHao f(options);
  f.state->review.on = true;
  EXPECT_EQ(f.test(written(f.ni) + written(f.hao)), -1);
  // The entry is read back through the log, not from memory; a word of two characters must leave
  // one entry, not two.
  common::LogReading reading = trainer::readCurrentLog(*f.state, platform::utcNow_ms());
  ASSERT_EQ(reading.entries.size(), 1u);
  const common::ReviewEntry& e = reading.entries.front();
  EXPECT_EQ(e.select, 'W');
  EXPECT_EQ(e.given, 'E');
  EXPECT_EQ(e.choice, 1);
  // Either grade passes, so the test does not depend on where the line between them lies.
  EXPECT_TRUE(e.grade == common::Grade::good || e.grade == common::Grade::easy);
  // The card's name carries the given and select kinds, E and W, which keeps it apart from other
  // cards of the same screen.
  EXPECT_EQ(e.card.substr(0, 5), "1:EW:");
}

}  // namespace
