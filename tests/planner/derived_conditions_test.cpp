// The composition of comparison kinds behind derived conditions: from u p v and v q w
// follows u r w, or nothing.
#include <cstdint>

#include <gtest/gtest.h>

#include "planner/sqlpjd.h"
#include "records/sql_node.h"

namespace {

TEST(DerivedConditions, CompositionOfComparisons) {
  constexpr int32_t none = -1;
  constexpr int32_t kinds[] = {NK_CEQ, NK_CNE, NK_CLT, NK_CLE, NK_CGT, NK_CGE};
  // Rows p, columns q, in the order of `kinds`.
  const int32_t expected[6][6] = {
      {NK_CEQ, NK_CNE, NK_CLT, NK_CLE, NK_CGT, NK_CGE},
      {NK_CNE, none, none, none, none, none},
      {NK_CLT, none, NK_CLT, NK_CLT, none, none},
      {NK_CLE, none, NK_CLT, NK_CLE, none, none},
      {NK_CGT, none, none, none, NK_CGT, NK_CGT},
      {NK_CGE, none, none, none, NK_CGT, NK_CGE},
  };
  for (int32_t i = 0; i < 6; ++i)
    for (int32_t j = 0; j < 6; ++j) {
      const int32_t r = inferred_comp(kinds[i], kinds[j]);
      EXPECT_EQ(r < 0 ? none : r, expected[i][j]) << kinds[i] << " then " << kinds[j];
    }
  EXPECT_LT(inferred_comp(NK_LIKE, NK_CEQ), 0);
  EXPECT_LT(inferred_comp(NK_CEQ, NK_IN), 0);
}

}  // namespace
