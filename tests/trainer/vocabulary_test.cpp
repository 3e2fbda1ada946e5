/*
 * Checks trainer::loadVocabulary from outside: the tests write small lesson and character files,
 * load them on a headless machine and compare the state and the messages drawn. Data goes from the
 * character numbers in the lesson's screens to the sorted list neededCharacters, and from there to
 * characterTable, whose slot i holds the record for entry i of the list. f.load() gives 1 for
 * loaded, 0 for refused and -1 when the load ended the program. The fixture must exist before the
 * files are written, since it makes the fresh folder they go into; without useFiles the default
 * settings lead to FOREIA01.PIN and SHORT.FRM.
 */
#include "trainer/vocabulary.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/faults.h"
#include "tests/trainer/trainer_fixture.h"

namespace {

using trainer::END_MARK;
using trainertest::character;
using trainertest::lessonScreen;
using trainertest::Numbers;
using trainertest::TrainerFixture;
using trainertest::writeCharacters;
using trainertest::writeLesson;
using Vector16 = std::vector<int16_t>;

// The scan meets 30, 10, 20, 10, 40, 30, and the list must come out as 10, 20, 30, 40 and
// END_MARK. The zeros in unused places add nothing here, because the very first number is not
// zero.
TEST(LoadVocabulary, CollectsSortsAndMatchesTheNeededCharacters) {
  TrainerFixture f;
  // 30 comes first, 10 and 30 are used twice, 15 and 50 are in the file only.
  writeLesson("FOREIA01.PIN",
              {lessonScreen(1, {Numbers{30, 10, 0, 0}, Numbers{20, 0, 0, 0}, Numbers{0, 0, 0, 10}}),
               lessonScreen(2, {Numbers{40, 30, 0, 0}})});
  // 15 lies between two needed numbers, so matching has to step over it without using up a slot:
  // 20 still belongs in slot 2.
  writeCharacters("SHORT.FRM", {10, 15, 20, 30, 40, 50});

  ASSERT_EQ(f.load(), 1);

  EXPECT_EQ(f.neededCharacters(), (Vector16{10, 20, 30, 40, END_MARK}));
  EXPECT_EQ(f.state->characterTable[1], character(10));
  EXPECT_EQ(f.state->characterTable[2], character(20));
  EXPECT_EQ(f.state->characterTable[3], character(30));
  EXPECT_EQ(f.state->characterTable[4], character(40));
  // The slot after the last needed character stays blank, so the unused 50 has not been copied
  // behind 40.
  EXPECT_EQ(f.state->characterTable[5], common::newCharacter());
  EXPECT_EQ(f.state->screenCount, 2);
  EXPECT_EQ(f.state->lessonTable[2], lessonScreen(2, {Numbers{40, 30, 0, 0}}));
  EXPECT_EQ(f.studyList(), trainertest::wholeLesson(2));
  // The loading screen, and no message.
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 30, 60, "Loading Characters and Lessons"));
  EXPECT_TRUE(trainertest::drewAt(*f.machine, 30, 90, "       Please be patient"));
  EXPECT_EQ(trainertest::eventsOf(*f.machine, platform::TraceKind::line).size(),
            20u);  // the corner frame
  EXPECT_TRUE(trainertest::messagesOf(*f.machine).empty());
}

// A zero normally marks an unused place, but one that opens the scan is listed like any other
// number. It then matches the header record, and character 5 moves to slot 2.
TEST(LoadVocabulary, HeaderRecordTakesSlotOneWhenTheFirstNumberIsZero) {
  TrainerFixture f;
  writeLesson("FOREIA01.PIN", {lessonScreen(1, {Numbers{0, 5, 0, 0}})});
  writeCharacters("SHORT.FRM", {5});

  ASSERT_EQ(f.load(), 1);

  EXPECT_EQ(f.neededCharacters(), (Vector16{0, 5, END_MARK}));
  EXPECT_EQ(f.state->characterTable[1], common::headerCharacterRecord());
  EXPECT_EQ(f.state->characterTable[2], character(5));
}

// Slots follow the list, not the number of matches found: the missing 7 leaves slot 2 blank, and 9
// and 12 still land in slots 3 and 4. Closing the gap would pair the later numbers with the wrong
// characters.
TEST(LoadVocabulary, NumberMissingFromTheCharacterFileIsPassedOver) {
  TrainerFixture f;
  writeLesson("FOREIA01.PIN", {lessonScreen(1, {Numbers{5, 7, 9, 12}})});
  writeCharacters("SHORT.FRM", {5, 8, 9, 12});  // no 7

  ASSERT_EQ(f.load(), 1);

  EXPECT_EQ(f.state->characterTable[1], character(5));
  EXPECT_EQ(f.state->characterTable[2], common::newCharacter());
  EXPECT_EQ(f.state->characterTable[3], character(9));
  EXPECT_EQ(f.state->characterTable[4], character(12));
}

// Screens filled with these numbers in the order of the scan: screen, choice, slot.
std::vector<common::LessonScreen> screensUsing(const std::vector<int>& numbers) {
  std::vector<common::LessonScreen> screens;
  for (size_t at = 0; at < numbers.size(); ++at) {
    // A screen holds four choices of four numbers, so each sixteenth number opens a new one.
    if (at % 16 == 0)
      screens.push_back(lessonScreen(static_cast<int>(screens.size()) + 1));
    // For at = 21 the place in the second screen is 5, which gives choice index 1 and slot index
    // 1. Places not reached keep the zeros of lessonScreen.
    screens.back().characterNumber[(at % 16) / 4][at % 4] = static_cast<int16_t>(numbers[at]);
  }
  return screens;
}

// Both ends are included.
std::vector<int> range(int from, int to) {
  std::vector<int> numbers;
  for (int n = from; n <= to; ++n) numbers.push_back(n);
  return numbers;
}

std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The limit counts list entries, and a leading 0 is one of them: 0 and 1 to 188 just fit. Once 189
// are listed, the next number in use ends the program even if it is already in the list, as the
// case with the second 1 shows. Zeros do not: 189 numbers fill eleven screens and 13 places of the
// twelfth, and the three zeros left there are passed over.
TEST(LoadVocabulary, AtMost189NumbersAreListed) {
  struct Case {
    const char* name;
    std::vector<int> numbers;
    bool ends;
  };
  const Case cases[] = {
      {"189 distinct, the last one last", range(1, 189), false},
      {"a repeated number after 189", range(1, 189) + std::vector<int>{1}, true},
      {"190 distinct", range(1, 190), true},
      {"a first 0 and 188 more", std::vector<int>{0} + range(1, 188), false},
      {"a first 0 and 189 more", std::vector<int>{0} + range(1, 189), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainerFixture f;
    writeLesson("FOREIA01.PIN", screensUsing(c.numbers));
    // The character file has its header only, since these cases are about the listing and not the
    // matching.
    writeCharacters("SHORT.FRM", {});
    int exitCode = 0;
    const int result = f.load(&exitCode);
    if (!c.ends) {
      EXPECT_EQ(result, 1);
      EXPECT_EQ(f.state->neededCharacters[trainer::CHARACTER_SLOTS], END_MARK);
      EXPECT_TRUE(trainertest::messagesOf(*f.machine).empty());
      continue;
    }
    EXPECT_EQ(result, -1);
    EXPECT_EQ(exitCode, 1);
    EXPECT_EQ(trainertest::messagesOf(*f.machine),
              std::vector<std::string>{"   To Many Characters in this "});
    // The message's own 2000 ms, then the 5000 ms before the end.
    const auto pauses = trainertest::eventsOf(*f.machine, platform::TraceKind::pause);
    // Stops here when there was no pause, because back() on an empty vector is undefined.
    ASSERT_FALSE(pauses.empty());
    EXPECT_EQ(pauses.back().value, 5000);
  }
}

// A lesson that is too long is shortened with a message, and the load still succeeds. 69 and 70
// screens stand on either side of the limit.
TEST(LoadVocabulary, LessonsAreCutTo69Screens) {
  struct Case {
    int screens;
    int loaded;
    bool message;
  };
  for (const Case c :
       {Case{40, 40, false}, Case{69, 69, false}, Case{70, 69, true}, Case{75, 69, true}}) {
    SCOPED_TRACE(c.screens);
    TrainerFixture f;
    writeLesson("FOREIA01.PIN", trainertest::numberedScreens(c.screens));
    // Screen k uses character 10 k, so 690 belongs to the last screen that is kept and 700 to the
    // first one cut.
    writeCharacters("SHORT.FRM", {10, 690, 700});
    ASSERT_EQ(f.load(), 1);
    EXPECT_EQ(f.state->screenCount, c.loaded);
    EXPECT_EQ(f.state->lessonTable[c.loaded].screenNumber, c.loaded);
    EXPECT_EQ(f.studyList(), trainertest::wholeLesson(c.loaded));
    EXPECT_EQ(f.neededCharacters().back(), END_MARK);
    // The returned vector counts from 0 and the slots from 1: with 69 screens loaded, index 68 is
    // slot 69 and holds 690.
    EXPECT_EQ(f.neededCharacters()[c.loaded - 1], 10 * c.loaded);
    EXPECT_EQ(trainertest::messagesOf(*f.machine),
              c.message ? std::vector<std::string>{"Lesson cut to first 69 screens"}
                        : std::vector<std::string>{});
  }
}

// A vocabulary is loaded first (OLD.PIN, two screens, characters 10 and 20);
// then a second load meets the failure.
TEST(LoadVocabulary, EachFailureHasItsMessageAndKeepsWhatItShould) {
  // What the state holds after the second load. A lesson that fails leaves the old vocabulary
  // whole, even when some of its records were read; once the lesson is in, trouble with the
  // characters leaves the new screens with a blank character table.
  enum Survivor { previous, newLessonNoCharacters };
  struct Case {
    const char* name;
    std::function<void(TrainerFixture&)> setUp;
    int recordsBeforeFailure;  // records read whole before the reads fail; -1: none fails
    const char* message;       // nullptr: none
    int loaded;
    Survivor survivor;
  };
  // Returns a set-up step for the table below. The file name is captured by value because the step
  // runs long after the argument is gone.
  const auto newLesson = [](const std::string& characterFile) {
    return [characterFile](TrainerFixture& f) {
      writeLesson("NEW.PIN", trainertest::numberedScreens(3));
      f.useFiles("NEW.PIN", characterFile);
    };
  };
  const Case cases[] = {
      {"lesson file missing", [](TrainerFixture& f) { f.useFiles("NEW.PIN"); }, -1,
       "   Lesson file not found", 0, previous},
      {"lesson file cannot be opened",
       [](TrainerFixture& f) {
         // A folder under the lesson's name exists but cannot be read as a file, which gives a
         // failure other than "not found".
         std::filesystem::create_directory("NEW.PIN");
         f.useFiles("NEW.PIN");
       },
       -1, "    Disk problems!", 0, previous},
      {"lesson file of its header only",
       [](TrainerFixture& f) {
         writeLesson("NEW.PIN", {});
         f.useFiles("NEW.PIN");
       },
       -1, "   No screens in this lesson", 0, previous},
      {"empty lesson file",
       [](TrainerFixture& f) {
         writeLesson("NEW.PIN", {}, false);
         f.useFiles("NEW.PIN");
       },
       -1, "   No screens in this lesson", 0, previous},
      // The header and screen 1 are read, screen 2 fails.
      {"read error inside the lesson file", newLesson("SHORT.FRM"), 2, "    Disk problems!", 0,
       previous},
      {"character file missing", newLesson("LONG.FRM"), -1, "     Character file not found", 0,
       newLessonNoCharacters},
      {"character file cannot be opened",
       [newLesson](TrainerFixture& f) {
         newLesson("LONG.FRM")(f);
         std::filesystem::create_directory("LONG.FRM");
       },
       -1, "Disk problems!", 0, newLessonNoCharacters},
      // The four lesson records, the character file's header and character 10.
      {"read error inside the character file", newLesson("SHORT.FRM"), 6, "Disk problems!", 0,
       newLessonNoCharacters},
      {"character file of its header only",
       [newLesson](TrainerFixture& f) {
         newLesson("LONG.FRM")(f);
         writeCharacters("LONG.FRM", {});
       },
       -1, nullptr, 1, newLessonNoCharacters},
      {"empty character file",
       [newLesson](TrainerFixture& f) {
         newLesson("LONG.FRM")(f);
         writeCharacters("LONG.FRM", {}, false);
       },
       -1, nullptr, 1, newLessonNoCharacters},
  };
  // Numbered from 101, so that an old screen cannot pass for one of the new screens 1 to 3.
  const std::vector<common::LessonScreen> oldScreens = {lessonScreen(101, {Numbers{10, 0, 0, 0}}),
                                                        lessonScreen(102, {Numbers{20, 0, 0, 0}})};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TrainerFixture f;
    writeLesson("OLD.PIN", oldScreens);
    writeCharacters("SHORT.FRM", {10, 20, 30});
    f.useFiles("OLD.PIN");
    ASSERT_EQ(f.load(), 1);
    // Drops the first load's events, so that the messages compared below come from the second
    // load.
    f.machine->clearEvents();

    c.setUp(f);
    int result = 0;
    {
      // Armed after the files are written and kept only around the second load, so the count of
      // records starts with that load's own reads.
      std::optional<testsupport::ArmedFaults> failing;
      if (c.recordsBeforeFailure >= 0)
        failing.emplace(testsupport::readsFailAfter(c.recordsBeforeFailure));
      result = f.load();
    }

    EXPECT_EQ(result, c.loaded);
    EXPECT_EQ(trainertest::messagesOf(*f.machine),
              c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    if (c.survivor == previous) {
      EXPECT_EQ(f.state->screenCount, 2);
      EXPECT_EQ(f.state->lessonTable[1], oldScreens[0]);
      EXPECT_EQ(f.state->lessonTable[2], oldScreens[1]);
      EXPECT_EQ(f.state->characterTable[1], character(10));
      EXPECT_EQ(f.state->characterTable[2], character(20));
      EXPECT_EQ(f.neededCharacters(), (Vector16{10, 20, END_MARK}));
      EXPECT_EQ(f.studyList(), trainertest::wholeLesson(2));
    } else {
      EXPECT_EQ(f.state->screenCount, 3);
      EXPECT_EQ(f.state->lessonTable[3], trainertest::numberedScreens(3)[2]);
      // Covers the old characters 10 and 20 as well as the new 10, which was read whole before the
      // read error: none of them may stay.
      for (int i = 1; i <= trainer::CHARACTER_SLOTS; ++i)
        ASSERT_EQ(f.state->characterTable[i], common::newCharacter()) << "slot " << i;
      EXPECT_EQ(f.studyList(), trainertest::wholeLesson(3));
    }
  }
}

}  // namespace
