// The ungrouped summary over hand-built AGGR steps: results over rows with missing
// values, the empty input with and without the empty-row flag, COUNT(DISTINCT) with
// zeros of both signs, remerge with every row delivered again, HAVING, and reopen.
#include <map>

#include "tests/operators/summary_support.h"

namespace exec_test {
namespace {

constexpr int32_t kCountX = (1 << 8) | 1;  // COUNT(x): the second COUNT row

class SummaryUngrouped : public SummaryFixture {
 protected:
  sql_node* over(std::initializer_list<double> values, const std::vector<summary>& summaries, uint32_t flags = 0) {
    sql_node* src = rows_source(8);
    add_numbers(src, values);
    sql_node* n = aggr("sqxsumn", src, summaries, flags);
    sqxsumn(n);
    return n;
  }
  // column > v for a column of the work area (row 0) or of the input row (row 1).
  sql_node* above(int16_t row, int32_t offset, double v) {
    sql_node* cmp = holder(NK_CGT);
    sql_node* column = sym(symbol(SYMK_G, "h"), offset, row, 8, 1);
    sql_node* lit = holder(NK_LITN);
    as_litn(lit)->value = v;
    lit->type = -8;
    set_child(cmp, 0, column);
    set_child(cmp, 1, lit);
    column->link = lit->link = cmp;  // the interpreter climbs by the parent links
    return cmp;
  }
};

TEST_F(SummaryUngrouped, StatisticsOverAllRows) {
  sql_node* n = over({1, M, 3, 0, -0.0, 3},
                     {{word_of("COUNT"), false, 0, 1, 8, true}, {kCountX}, {word_of("SUM")}, {word_of("MEAN")},
                      {kCountX, true}, {word_of("SUM"), true}, {word_of("MAX"), true}});
  ASSERT_EQ(start(n), 0);
  ASSERT_EQ(sqx_get_next(n, 0), QX_ROW);
  EXPECT_EQ(result(n, 0), 6);
  EXPECT_EQ(result(n, 1), 5);
  EXPECT_EQ(result(n, 2), 7);
  EXPECT_NEAR(result(n, 3), 7.0 / 5, 1e-15);
  EXPECT_EQ(result(n, 4), 3);  // 1, 3 and one zero: 0 and -0 are one value
  EXPECT_EQ(result(n, 5), 4);
  EXPECT_EQ(result(n, 6), 3);
  EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
  EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
}

TEST_F(SummaryUngrouped, EmptyInput) {
  for (uint32_t flags : {0u, uint32_t{SUMF_EMPTY_ROW}}) {
    SCOPED_TRACE(flags);
    sql_node* n = over({}, {{word_of("COUNT"), false, 0, 1, 8, true}, {word_of("SUM")}, {word_of("MAX")}}, flags);
    ASSERT_EQ(start(n), 0);
    if (flags == 0) {
      EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
      continue;
    }
    ASSERT_EQ(sqx_get_next(n, 0), QX_ROW);
    EXPECT_EQ(result(n, 0), 0);
    EXPECT_TRUE(is_missing(result(n, 1)));
    EXPECT_TRUE(is_missing(result(n, 2)));
    EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
  }
}

TEST_F(SummaryUngrouped, RemergeDeliversEveryRowWithTheSummary) {
  sql_node* n = over({4, M, 9, 2}, {{word_of("MAX")}, {kCountX}}, SUMF_REMERGE);
  ASSERT_EQ(start(n), 0);
  std::vector<double> seen;
  int32_t r;
  while ((r = sqx_get_next(n, 0)) == QX_ROW) {
    seen.push_back(input_value(n));
    EXPECT_EQ(result(n, 0), 9);
    EXPECT_EQ(result(n, 1), 3);
  }
  EXPECT_EQ(r, QX_EOF);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0], 4);
  EXPECT_TRUE(is_missing(seen[1]));
  EXPECT_EQ(seen[2], 9);
  EXPECT_EQ(seen[3], 2);
  EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
}

// HAVING on the remerged rows filters them one by one: here on the input value.
TEST_F(SummaryUngrouped, HavingFiltersRemergedRows) {
  sql_node* n = over({4, 1, 9, 2}, {{word_of("SUM")}}, SUMF_REMERGE);
  set_child(n, 2, above(1, 0, 3));
  ASSERT_EQ(start(n), 0);
  std::vector<double> seen;
  int32_t r;
  while ((r = sqx_get_next(n, 0)) == QX_ROW) seen.push_back(input_value(n));
  EXPECT_EQ(r, QX_EOF);
  EXPECT_EQ(seen, (std::vector<double>{4, 9}));
}

TEST_F(SummaryUngrouped, HavingOnTheSummaryRow) {
  for (double limit : {5.0, 50.0}) {
    SCOPED_TRACE(limit);
    sql_node* n = over({4, 1, 9, 2}, {{word_of("SUM")}});
    set_child(n, 2, above(0, 0, limit));
    ASSERT_EQ(start(n), 0);
    EXPECT_EQ(sqx_get_next(n, 0), limit < 16 ? QX_ROW : QX_EOF);
    EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
  }
}

TEST_F(SummaryUngrouped, ReopenDeliversTheSameResult) {
  for (uint32_t flags : {0u, uint32_t{SUMF_REMERGE}}) {
    SCOPED_TRACE(flags);
    sql_node* n = over({5, 0, -0.0, 5, 7}, {{kCountX, true}, {word_of("SUM")}}, flags);
    ASSERT_EQ(start(n), 0);
    for (int round = 0; round < 3; ++round) {
      int rows = 0;
      while (sqx_get_next(n, 0) == QX_ROW) {
        ++rows;
        EXPECT_EQ(result(n, 0), 3);
        EXPECT_EQ(result(n, 1), 17);
      }
      EXPECT_EQ(rows, flags != 0 ? 5 : 1);
      EXPECT_EQ(qx_step(n)->end_of_data, 1u);
      ASSERT_EQ(sqx_reopen(n, 0), 0);
      EXPECT_EQ(qx_step(n)->end_of_data, 0u);
    }
    EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
  }
}

TEST_F(SummaryUngrouped, FailingOrStoppedInputIsPassedUp) {
  for (int32_t failure : {int32_t{QX_ERROR}, int32_t{QX_STOP}, int32_t{QX_USER_STOP}}) {
    SCOPED_TRACE(failure);
    sql_node* src = source(5);
    source_of(src)->fail_at = 3;
    source_of(src)->fail_with = failure;
    sql_node* n = aggr("sqxsumn", src, {{word_of("SUM")}}, 0);
    sqxsumn(n);
    ASSERT_EQ(start(n), 0);
    EXPECT_EQ(sqx_get_next(n, 0), failure);
  }
}

// A statistic word beyond the table fails the reduction, and with it the step.
TEST_F(SummaryUngrouped, UnknownStatisticFailsTheStep) {
  sql_node* n = over({1, 2}, {{word_of("SUM")}, {17}});
  ASSERT_EQ(start(n), 0);
  EXPECT_EQ(sqx_get_next(n, 0), QX_INTERNAL);
}

}  // namespace
}  // namespace exec_test
