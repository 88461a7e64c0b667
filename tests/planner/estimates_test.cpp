// The guarded arithmetic of the size estimates: products saturate instead of
// overflowing, non-positive operands give 0, and byte figures round to 100000.
#include <cfloat>

#include <gtest/gtest.h>

#include "planner/sqlpsize.h"

namespace {

TEST(Estimates, GuardedArithmetic) {
  const struct {
    const char* what;
    double got;
    double want;
  } cases[] = {
      {"product too large", careful_mult(1e200, 1e200), DBL_MAX},
      {"product of zero", careful_mult(0, 5), 0},
      {"negative operand", careful_mult(5, -1), 0},
      {"plain product", careful_mult(1000, 0.1), 100},
      {"sum too large", careful_add(DBL_MAX, 1e300), DBL_MAX},
      {"plain sum", careful_add(2, 3), 5},
      {"one and a half", our_round(150000), 200000},
      {"just below", our_round(149999), 100000},
      {"negative half up", our_round(-150000), -200000},
      {"half", our_round(50000), 100000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
