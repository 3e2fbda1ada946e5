// The tone drill's choices: the word itself and three others, each its
// syllables with one tone changed, drawn with the suite's marks.
#include "trainer/tone_drill.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "common/review_log.h"
#include "platform/wall_clock.h"
#include "tests/trainer/trainer_fixture.h"
#include "trainer/quiz.h"
#include "trainer/review.h"
#include "trainer/tibren_options.h"

using platform::TraceKind;

namespace {

struct Slot {
  int tone, place;
};

common::LessonScreen wordWith(const std::string& sound, const std::vector<Slot>& slots) {
  common::LessonScreen screen;
  common::clearLessonScreen(screen);
  screen.screenNumber = 1;
  screen.meaning[0].assign(trainertest::padded("word", 25));
  screen.sound[0].assign(trainertest::padded(sound, 15));
  for (size_t s = 0; s < slots.size(); ++s) {
    screen.toneNumber[0][s] = static_cast<uint8_t>(slots[s].tone);
    screen.tonePlace[0][s] = static_cast<uint8_t>(slots[s].place);
    screen.characterNumber[0][s] = static_cast<int16_t>(100 + s);
  }
  return screen;
}

// A changed syllable, as drawn: slot, tone number and place.
struct Drawn {
  int slot, tone, place;
  auto operator<=>(const Drawn&) const = default;
};

TEST(ToneDrill, ChoicesAreTheWordWithOneToneChanged) {
  struct Case {
    const char* name;
    const char* sound;
    std::vector<Slot> slots;
    char method;
    std::set<Drawn> alternatives;  // every change the drill may offer
  };
  const Case cases[] = {
      {"one syllable", "RI", {{4, 2}}, 'P', {{0, 1, 2}, {0, 2, 2}, {0, 3, 2}}},
      {"one neutral syllable gets a mark",
       "MA",
       {{5, 0}},
       'P',
       {{0, 1, 2}, {0, 2, 2}, {0, 3, 2}, {0, 4, 2}}},
      {"two syllables, the second neutral",
       "NIMEN",
       {{3, 2}, {5, 0}},
       'P',
       {{0, 1, 2}, {0, 2, 2}, {0, 4, 2}, {1, 1, 4}, {1, 2, 4}, {1, 3, 4}, {1, 4, 4}}},
      {"three syllables",
       "DA XUESHENG",
       {{4, 2}, {2, 6}, {1, 10}},
       'P',
       {{0, 1, 2},
        {0, 2, 2},
        {0, 3, 2},
        {1, 1, 6},
        {1, 3, 6},
        {1, 4, 6},
        {1, 5, 6},
        {2, 2, 10},
        {2, 3, 10},
        {2, 4, 10},
        {2, 5, 10}}},
      {"four syllables",
       "ZHONGHUARENMIN",
       {{1, 3}, {2, 8}, {2, 10}, {2, 13}},
       'P',
       {{0, 2, 3},
        {0, 3, 3},
        {0, 4, 3},
        {1, 1, 8},
        {1, 3, 8},
        {1, 4, 8},
        {1, 5, 8},
        {2, 1, 10},
        {2, 3, 10},
        {2, 4, 10},
        {2, 5, 10},
        {3, 1, 13},
        {3, 3, 13},
        {3, 4, 13},
        {3, 5, 13}}},
      // ü: its third and neutral tones are the dotted marks 6 and 7; the
      // others have no dots.
      {"u umlaut alone", "NU", {{6, 2}}, 'P', {{0, 1, 2}, {0, 2, 2}, {0, 4, 2}}},
      {"a plain u stays plain",
       "HAOLU",
       {{3, 2}, {4, 5}},
       'P',
       {{0, 1, 2}, {0, 2, 2}, {0, 4, 2}, {1, 1, 5}, {1, 2, 5}, {1, 3, 5}, {1, 5, 5}}},
      {"u umlaut neutral",
       "HAOLU",
       {{3, 2}, {7, 5}},
       'P',
       {{0, 1, 2}, {0, 2, 2}, {0, 4, 2}, {1, 1, 5}, {1, 2, 5}, {1, 6, 5}, {1, 4, 5}}},
      {"lv written with v",
       "LVSE",
       {{4, 2}, {4, 4}},
       'P',
       {{0, 1, 2}, {0, 2, 2}, {0, 6, 2}, {1, 1, 4}, {1, 2, 4}, {1, 3, 4}, {1, 5, 4}}},
      // Yale and Wade-Giles: the marks over their own letters.
      {"Yale",
       "SYWESHENG",
       {{2, 4}, {5, 0}},
       'Y',
       {{0, 1, 4}, {0, 3, 4}, {0, 4, 4}, {1, 1, 7}, {1, 2, 7}, {1, 3, 7}, {1, 4, 7}}},
      {"Wade-Giles",
       "HSIEH-HSIEH",
       {{4, 3}, {5, 0}},
       'W',
       {{0, 1, 3}, {0, 2, 3}, {0, 3, 3}, {1, 1, 10}, {1, 2, 10}, {1, 3, 10}, {1, 4, 10}}},
      // Not cut into syllables: a syllable without a mark keeps its tone.
      {"no syllables, neutral kept",
       "NIMXN",
       {{3, 2}, {5, 0}},
       'P',
       {{0, 1, 2}, {0, 2, 2}, {0, 4, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const common::LessonScreen word = wordWith(c.sound, c.slots);
    std::set<Drawn> seen;
    for (int round = 0; round < 200; ++round) {
      common::LessonScreen drill;
      ASSERT_TRUE(trainer::toneDrillScreen(word, c.method, drill));
      std::set<std::array<uint8_t, 4>> tones;
      for (int choice = 0; choice < 4; ++choice) {
        EXPECT_EQ(drill.sound[choice], word.sound[0]);
        EXPECT_EQ(drill.meaning[choice], word.meaning[0]);
        EXPECT_EQ(drill.characterNumber[choice], word.characterNumber[0]);
        tones.insert(drill.toneNumber[choice]);
        if (choice == 0) {
          EXPECT_EQ(drill.toneNumber[0], word.toneNumber[0]);
          EXPECT_EQ(drill.tonePlace[0], word.tonePlace[0]);
          continue;
        }
        int changed = 0;
        for (int s = 0; s < 4; ++s) {
          if (drill.toneNumber[choice][s] == word.toneNumber[0][s]) {
            EXPECT_EQ(drill.tonePlace[choice][s], word.tonePlace[0][s]);
            continue;
          }
          ++changed;
          seen.insert({s, drill.toneNumber[choice][s], drill.tonePlace[choice][s]});
        }
        EXPECT_EQ(changed, 1);
      }
      EXPECT_EQ(tones.size(), 4u) << "two choices alike";
    }
    EXPECT_EQ(seen, c.alternatives);
  }
}

// No wrong choice is what a speaker says for the word: heard alike through
// the third-tone change or the changes of 一 (character 2) and 不 (4), a
// syllable in its character's own reading (the Taiwan reading of a neutral
// tone, another reading of the dictionary), a word of the lesson heard alike
// that means the same; a word heard alike with another meaning stays.
TEST(ToneDrill, NoWrongChoiceIsWhatASpeakerSays) {
  struct Case {
    const char* name;
    const char* sound;
    std::vector<Slot> slots;
    std::vector<int> characters;
    std::vector<std::pair<int, trainer::DrillContext::Reading>> characterReadings;
    std::set<std::pair<int, int>> left;  // slot, tone never offered
    std::set<std::pair<int, int>> kept;  // slot, tone still offered
  };
  const Case cases[] = {
      {"the third-tone change: keyi is keyi",
       "KEYI",
       {{3, 2}, {3, 4}},
       {583, 14},
       {},
       {{0, 2}},
       {{0, 1}, {0, 4}, {1, 2}}},
      {"a run of three",
       "ZHANLANGUAN",
       {{3, 3}, {3, 7}, {3, 10}},
       {500, 501, 502},
       {},
       {{0, 2}, {1, 2}},
       {{2, 2}, {0, 1}}},
      {"yi before a third is yi4",
       "YIQI",
       {{1, 2}, {3, 4}},
       {2, 75},
       {},
       {{0, 4}},
       {{0, 2}, {0, 3}}},
      {"yi before a neutral is yi2",
       "YIGE",
       {{1, 2}, {5, 0}},
       {2, 12},
       {{12, {"ge", 4}}},
       {{0, 2}, {1, 4}},
       {{0, 4}, {1, 1}}},
      {"bu before a fourth is bu2",
       "BUYAO",
       {{4, 2}, {4, 4}},
       {4, 26},
       {},
       {{0, 2}},
       {{0, 1}, {0, 3}}},
      {"not the character yi: its tone changes stand",
       "YIQI",
       {{1, 2}, {3, 4}},
       {600, 75},
       {},
       {},
       {{0, 4}, {0, 2}}},
      {"the Taiwan reading of renshi",
       "RENSHI",
       {{4, 2}, {5, 0}},
       {300, 301},
       {{300, {"ren", 4}}, {301, {"shi", 4}}},
       {{1, 4}},
       {{1, 1}, {1, 2}, {1, 3}}},
      {"another syllable's reading is none: chang2 for zhang3",
       "ZHANGDA",
       {{3, 3}, {4, 6}},
       {320, 321},
       {{320, {"chang", 2}}},
       {},
       {{0, 2}}},
      {"the dictionary's dongxi",
       "DONGXI",
       {{1, 2}, {5, 0}},
       {310, 311},
       {{311, {"xi", 1}}},
       {{1, 1}},
       {{1, 2}, {1, 4}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    common::LessonScreen word = wordWith(c.sound, c.slots);
    for (size_t s = 0; s < c.characters.size(); ++s)
      word.characterNumber[0][s] = static_cast<int16_t>(c.characters[s]);
    trainer::DrillContext context;
    context.characterReading = [&c](int number) {
      for (const auto& [n, reading] : c.characterReadings)
        if (n == number)
          return reading;
      return trainer::DrillContext::Reading{};
    };
    std::set<std::pair<int, int>> offered;
    for (const trainer::DrillAlternative& a : trainer::drillAlternatives(word, 'P', context))
      for (int s = 0; s < 4; ++s)
        if (a.toneNumber[s] != word.toneNumber[0][s])
          offered.insert({s, a.toneNumber[s]});
    for (const auto& left : c.left)
      EXPECT_FALSE(offered.count(left)) << left.first << " " << left.second;
    for (const auto& kept : c.kept)
      EXPECT_TRUE(offered.count(kept)) << kept.first << " " << kept.second;
  }
}

TEST(ToneDrill, NoWrongChoiceIsASynonymOfTheLesson) {
  common::LessonScreen word = wordWith("MAI", {{3, 2}});  // 买 to buy
  word.meaning[0].assign(trainertest::padded("to buy", 25));
  common::LessonScreen lesson[2];
  lesson[0] = wordWith("MAI", {{4, 2}});  // 卖 to sell: heard as mai4, another meaning
  lesson[0].meaning[0].assign(trainertest::padded("to sell", 25));
  lesson[1] = wordWith("MAI", {{2, 2}});  // a word heard as mai2 that means buying
  lesson[1].meaning[0].assign(trainertest::padded("buy, purchase", 25));
  trainer::DrillContext context;
  context.words = lesson;
  std::set<int> offered;
  for (const trainer::DrillAlternative& a : trainer::drillAlternatives(word, 'P', context))
    offered.insert(a.toneNumber[0]);
  EXPECT_EQ(offered, (std::set<int>{1, 4}));
}

TEST(ToneDrill, AWordWithoutASyllableToAskIsLeftOut) {
  common::LessonScreen drill;
  EXPECT_FALSE(trainer::toneDrillScreen(wordWith("", {}), 'P', drill));
  EXPECT_FALSE(trainer::toneDrillScreen(wordWith("WO", {}), 'P', drill));
  // A neutral syllable alone that is no syllable: nothing to mark, nothing to change.
  EXPECT_FALSE(trainer::toneDrillScreen(wordWith("QQ", {{5, 0}}), 'P', drill));
}

platform::HeadlessOptions drillOptions() {
  platform::HeadlessOptions options;
  options.seed = 11;
  trainer::TibrenOptions tibren;
  tibren.tones = true;
  options.own = tibren;
  options.speak = true;
  return options;
}

// The drill in a whole test: each question gives the characters and offers
// the word's sound four times, with the tone marks telling them apart.
TEST(ToneDrill, TheTestAsksTheTonesAndReviewsTheMisses) {
  trainertest::TrainerFixture f(drillOptions());
  trainertest::writeLesson("FOREIA01.PIN", {wordWith("NI HAO", {{3, 2}, {3, 5}}),
                                            wordWith("REN", {{2, 2}}), wordWith("", {})});
  trainertest::writeCharacters("SHORT.FRM", {100, 101});
  f.useFiles("FOREIA01.PIN");
  ASSERT_EQ(f.load(), 1);
  f.settings().givenKind = 'R';  // the drill never gives the sound away
  f.settings().selectKind = 'E';
  f.machine->clearEvents();
  common::DialogState done = common::DialogState::open;
  // The blank third screen is left out: two questions, both answered 1.
  EXPECT_EQ(f.run("11NN", [&] { trainer::runTest(*f.state, done); }), -1);
  const testsupport::Trace trace = testsupport::traceOf(*f.machine);
  EXPECT_EQ(trace.countText(10, 190, "select  correct answer  or  Quit"), 2);
  EXPECT_EQ(trace.countText(60, 60, "NI HAO         "), 0);  // no given sound
  for (int p = 0; p < 4; ++p) {
    const int x = p % 2 == 0 ? 20 : 160, y = p < 2 ? 140 : 170;
    EXPECT_EQ(trace.countText(x, y, "NI HAO         "), 1);
    EXPECT_EQ(trace.countText(x, y, "REN            "), 1);
  }
  // Answers at position 1: each right or wrong as the order fell; the misses
  // are reviewed and each answer is followed by the right word's sound.
  std::vector<std::string> said;
  for (const auto& e : trace.eventsOf(TraceKind::speak)) said.push_back(e.s);
  const int wrong = trace.countText(20, 100, "  Sorry that was wrong  ");
  ASSERT_GE(said.size(), 2u);
  std::multiset<std::string> answers(said.begin(), said.begin() + 2);
  EXPECT_EQ(answers, (std::multiset<std::string>{"ni3 hao3", "ren2"}));
  EXPECT_EQ(said.size(), 2u + static_cast<size_t>(wrong));  // the review says them again
  EXPECT_EQ(trace.countText(100, 100, "You missed these words"), wrong > 0 ? 1 : 0);
}

// With --review the drill's answers go into the log as cards of their own
// (select kind T), apart from the test's cards of the same screens.
TEST(ToneDrill, WithReviewItsAnswersAreCardsOfTheirOwn) {
  {
    trainertest::TrainerFixture f(drillOptions());
    f.state->review.on = true;
    trainertest::writeLesson("FOREIA01.PIN",
                             {wordWith("NI HAO", {{3, 2}, {3, 5}}), wordWith("REN", {{2, 2}})});
    trainertest::writeCharacters("SHORT.FRM", {100, 101});
    f.useFiles("FOREIA01.PIN");
    ASSERT_EQ(f.load(), 1);
    platform::setUtcClockStart(20458 * common::MS_PER_DAY);
    common::DialogState done = common::DialogState::open;
    f.run("11NN", [&] { trainer::runTest(*f.state, done); });
    std::ifstream log("FOREIA01.PIN.review.tsv");
    std::vector<common::ReviewEntry> entries;
    for (std::string line; std::getline(log, line);) {
      common::ReviewEntry entry;
      if (common::decodeReviewEntry(line, entry))
        entries.push_back(entry);
    }
    ASSERT_EQ(entries.size(), 2u);
    for (const common::ReviewEntry& entry : entries) {
      EXPECT_EQ(entry.given, 'C');
      EXPECT_EQ(entry.select, 'T');
      EXPECT_NE(entry.card.find(":CT:"), std::string::npos) << entry.card;
    }
  }
}

}  // namespace
