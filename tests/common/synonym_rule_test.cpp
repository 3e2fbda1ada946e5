// The synonym rule on the pairs of meanings a lesson made wrong choices of,
// and on meanings that only look alike.
#include "common/synonym_rule.h"

#include <gtest/gtest.h>

namespace {

struct Pair {
  const char* a;
  const char* b;
  bool shared;
};

TEST(SynonymRule, PairsOfMeanings) {
  const Pair PAIRS[] = {
      {"father, dad", "father", true},
      {"mom, mother", "mother", true},
      {"happy, glad", "to feel happy", true},
      {"can, to be able to", "can, may", true},
      {"(question particle)", "(particle for a suggestion)", true},
      {"cats", "cat", true},           // plural
      {"cities", "city", true},        // -ies
      {"classes", "class", true},      // -es, and -ss kept
      {"Mr., sir", "MR", true},        // case and the full stop
      {"at, in", "inside, in", true},  // grammar words only: all words count
      {"to give, for", "for", true},
      {"to eat", "to drink", false},  // "to" alone is no key word
      {"the sun", "the moon", false},
      {"a cup of tea", "a piece of cake", false},
      {"bus", "bu", false},  // short words keep their s
      {"money", "", false},
      {"", "", false},
      {"he, him", "she, her", false},
  };
  for (const Pair& p : PAIRS) {
    EXPECT_EQ(common::sharesMeaning(p.a, p.b), p.shared) << p.a << " / " << p.b;
    EXPECT_EQ(common::sharesMeaning(p.b, p.a), p.shared) << p.b << " / " << p.a;
  }
}

TEST(SynonymRule, KeyWords) {
  EXPECT_EQ(common::meaningKeyWords("to call, to be called"),
            (std::vector<std::string>{"call", "called"}));
  EXPECT_EQ(common::meaningKeyWords("at, in"), (std::vector<std::string>{"at", "in"}));
  EXPECT_EQ(common::meaningKeyWords("one's own, sb's"), (std::vector<std::string>{"own"}));
  EXPECT_TRUE(common::meaningKeyWords(" ,() ").empty());
}

}  // namespace
