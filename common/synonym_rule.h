// Whether two meanings, as a lesson writes them ("father, dad", "to be able
// to, can"), say the same thing: the one rule by which a wrong choice is never
// a synonym of the word it is offered against.
//
// The rule: two meanings share their meaning when they have a key word in
// common. A meaning's key words are its words in lower case with the plural
// taken off ("cats" is "cat", "classes" "class", "cities" "city"), leaving out
// the words that only make the grammar of a gloss (to, be, a, the, of, one's,
// sb, sth, ...). A meaning made of such words only ("at, in", "for") keeps
// them all as its key words, and is then compared by all the words of both
// meanings: "at, in" shares its meaning with "inside, in".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace common {

// The key words of a meaning, in its order, each once.
std::vector<std::string> meaningKeyWords(std::string_view meaning);

// True when the meanings have a key word in common (by the rule above). An
// empty meaning shares nothing.
bool sharesMeaning(std::string_view meaningA, std::string_view meaningB);

}  // namespace common
