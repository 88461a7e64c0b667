// LIKE and SOUNDS-LIKE matching: wildcards, escapes, trailing blanks, the kept pattern.
#include <gtest/gtest.h>

#include <cstring>

#include "host/abi/m275_match.h"
#include "host/kernel/kernel.h"

namespace {

// Checks two matching services through their integer results, 1 for a match and 0 for none. Texts
// and patterns go in with explicit lengths, and sqwlike also takes a mode, a state that the caller
// owns and an optional escape. One test runs a table of matching rules, one walks a single state
// through successive calls, and the last compares names by sound. The fixture starts the host
// before each test body.
class PatternMatch : public ::testing::Test {
 protected:
  void SetUp() override { qen::host::start(); }
};

struct like_case {
  const char* text;
  const char* pattern;
  const char* escape;
  int32_t expected;
};

TEST_F(PatternMatch, Like) {
  const like_case cases[] = {
      {"abc", "abc", nullptr, 1},   {"abc", "a%", nullptr, 1},    {"abc", "%c", nullptr, 1},
      {"abc", "a_c", nullptr, 1},   {"abc", "a_", nullptr, 0},    {"abc  ", "abc", nullptr, 1},
      {"abc", "abc  ", nullptr, 1}, {"", "%", nullptr, 1},        {"", "_", nullptr, 0},
      {"a%b", "a!%b", "!", 1},      {"axb", "a!%b", "!", 0},      {"a_b", "a!_b", "!", 1},
      {"mississippi", "%iss%pi", nullptr, 1}, {"mississippi", "m%s_s%i", nullptr, 1},
      {"abcabd", "%abd", nullptr, 1}, {"ab", "%%%b", nullptr, 1}, {"Abc", "abc", nullptr, 0},
      {"a b", "a b", nullptr, 1},
  };
  for (const auto& c : cases) {
    // A new zero state for each case, so no pattern prepared by an earlier case can answer for
    // this one.
    int32_t state = 0;
    EXPECT_EQ(sqwlike(c.text, static_cast<int32_t>(std::strlen(c.text)), c.pattern,
                      static_cast<int32_t>(std::strlen(c.pattern)), 2, &state, c.escape),
              c.expected)
        << c.text << " LIKE " << c.pattern;
  }
}

TEST_F(PatternMatch, KeptPattern) {
  int32_t state = 0;
  EXPECT_EQ(sqwlike("abc", 3, "a%", 2, 2, &state, nullptr), 1);
  EXPECT_NE(state, 0);
  // Unchanged: the prepared pattern is used, whatever text the caller passes.
  EXPECT_EQ(sqwlike("xbc", 3, "a%", 2, 1, &state, nullptr), 0);
  // Mode 2 prepares again: the state held a% until here, and x% must replace it for xbc to match.
  EXPECT_EQ(sqwlike("xbc", 3, "x%", 2, 2, &state, nullptr), 1);
  int32_t other = 0;
  EXPECT_EQ(sqwlike("abc", 3, "%c", 2, 1, &other, nullptr), 1);   // a fresh state prepares anyway
  EXPECT_EQ(sqwlike("xbc", 3, "x%", 2, 1, &state, nullptr), 1);
}

TEST_F(PatternMatch, SoundsLike) {
  // In the well-known Soundex coding Robert and Rupert both give R163, while Smith (S530) and
  // Jones (J520) already differ in the first letter.
  struct c {
    const char* a;
    const char* b;
    int32_t expected;
  } cases[] = {{"Robert", "Rupert", 1}, {"Smith", "Smyth", 1}, {"Ashcraft", "Ashcroft", 1},
               {"Tymczak", "Tymczack", 1}, {"Smith", "Jones", 0}, {"Lee", "Lea", 1}, {"", "", 1}};
  for (const auto& k : cases)
    EXPECT_EQ(sqwsndx(k.a, static_cast<int32_t>(std::strlen(k.a)), k.b, static_cast<int32_t>(std::strlen(k.b))),
              k.expected)
        << k.a << " " << k.b;
}

}  // namespace
