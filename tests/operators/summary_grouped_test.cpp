// The grouped summary over hand-built AGGR steps whose input comes ordered by the group
// key: control breaks, the last group at the end of the input, groups of special
// missing values, constant GROUP BY items, HAVING skipping whole groups, COUNT(DISTINCT)
// per group, remerge (every row back in input order, across buffer pages), reopen.
#include <map>

#include "tests/operators/summary_support.h"

namespace exec_test {
namespace {

constexpr int32_t kCountX = (1 << 8) | 1;

class SummaryGrouped : public SummaryFixture {
 protected:
  // Rows of (g, x); GROUP BY g (and the extra items given).
  sql_node* grouped(const std::vector<std::pair<double, double>>& rows, const std::vector<summary>& summaries,
                    uint32_t flags = 0, std::vector<sql_node*> extra_keys = {}) {
    sql_node* src = rows_source(16, {{nullptr, 0, 0, 8, 1, 0, nullptr}, {nullptr, 0, 0, 8, 1, 8, nullptr}});
    for (auto [g, x] : rows) rows_of(src)->rows.push_back(number_row({g, x}));
    std::vector<summary> with_offsets = summaries;
    for (summary& u : with_offsets)
      if (!u.star) u.argument_offset = 8;
    sql_node* n = aggr("sqxsumg", src, with_offsets, flags);
    std::vector<sql_node*> keys = {sym(symbol(SYMK_V, "g"), 0, 1, 8, 1)};
    keys.insert(keys.end(), extra_keys.begin(), extra_keys.end());
    set_child(n, 3, list(NK_GRP, keys));
    sqxsumg(n);
    return n;
  }
  double input_x(sql_node* n) {
    double v;
    std::memcpy(&v, static_cast<char*>(qx_step(n)->rows[QX_ROW_LEFT]) + 8, sizeof v);
    return v;
  }
  // Every delivered row as (g, result 0).
  std::vector<std::pair<double, double>> drain(sql_node* n) {
    std::vector<std::pair<double, double>> out;
    int32_t r;
    while ((r = sqx_get_next(n, 0)) == QX_ROW) out.emplace_back(input_value(n), result(n, 0));
    EXPECT_EQ(r, QX_EOF);
    EXPECT_EQ(qx_step(n)->end_of_data, 1u);
    return out;
  }
  int32_t state_pages(sql_node* n) { return static_cast<summary_state*>(qx_step(n)->op_state)->pages_read; }
  using rows = std::vector<std::pair<double, double>>;
};

TEST_F(SummaryGrouped, OneRowPerGroup) {
  sql_node* n = grouped({{1, 10}, {1, 20}, {2, 5}}, {{word_of("SUM")}, {kCountX}});
  ASSERT_EQ(start(n), 0);
  ASSERT_EQ(sqx_get_next(n, 0), QX_ROW);
  EXPECT_EQ(input_value(n), 1);
  EXPECT_EQ(result(n, 0), 30);
  EXPECT_EQ(result(n, 1), 2);
  ASSERT_EQ(sqx_get_next(n, 0), QX_ROW);  // the last group comes at the end of the input
  EXPECT_EQ(input_value(n), 2);
  EXPECT_EQ(result(n, 0), 5);
  EXPECT_EQ(result(n, 1), 1);
  EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
  EXPECT_EQ(sqx_get_next(n, 0), QX_EOF);
  EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
}

TEST_F(SummaryGrouped, EmptyInputGivesNoRow) {
  for (uint32_t flags : {0u, uint32_t{SUMF_REMERGE}}) {
    sql_node* n = grouped({}, {{word_of("COUNT"), false, 0, 1, 8, true}}, flags);
    ASSERT_EQ(start(n), 0);
    EXPECT_EQ(sqx_get_next(n, 0), QX_EOF) << flags;
  }
}

// Special missing values are groups of their own, ordered by their order value; a
// constant GROUP BY item splits nothing.
TEST_F(SummaryGrouped, MissingKeysAndConstantItems) {
  const double a = missing_with(0x05), b = missing_with(0xFB);
  sql_node* constant = holder(NK_LITN);
  as_litn(constant)->value = 7;
  sql_node* n = grouped({{a, 1}, {a, 2}, {M, 4}, {b, 8}, {b, 16}, {0, 32}, {-0.0, 64}},
                        {{word_of("SUM")}}, 0, {constant});
  ASSERT_EQ(start(n), 0);
  const rows got = drain(n);
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].second, 3);
  EXPECT_EQ(got[1].second, 4);
  EXPECT_EQ(got[2].second, 24);
  EXPECT_EQ(got[3].second, 96);  // 0 and -0 are one group
}

TEST_F(SummaryGrouped, HavingSkipsWholeGroups) {
  sql_node* n = grouped({{1, 1}, {2, 10}, {2, 20}, {3, 2}, {4, 40}}, {{word_of("SUM")}});
  sql_node* cmp = holder(NK_CGT);
  sql_node* column = sym(symbol(SYMK_G, "h"), 0, 0, 8, 1);
  sql_node* lit = holder(NK_LITN);
  as_litn(lit)->value = 5;
  set_child(cmp, 0, column);
  set_child(cmp, 1, lit);
  column->link = lit->link = cmp;
  set_child(n, 2, cmp);
  ASSERT_EQ(start(n), 0);
  EXPECT_EQ(drain(n), (rows{{2, 30}, {4, 40}}));
}

TEST_F(SummaryGrouped, CountDistinctPerGroup) {
  for (uint32_t flags : {0u, uint32_t{SUMF_GROUP_IN_KEY}}) {
    SCOPED_TRACE(flags);
    sql_node* n = grouped({{1, 0}, {1, -0.0}, {1, 3}, {2, 3}, {2, 3}, {3, M}}, {{kCountX, true}}, flags);
    ASSERT_EQ(start(n), 0);
    EXPECT_EQ(drain(n), (rows{{1, 2}, {2, 1}, {3, 0}}));
  }
}

TEST_F(SummaryGrouped, RemergeReplaysEachGroupInInputOrder) {
  sql_node* n = grouped({{1, 10}, {1, 20}, {2, 5}, {3, 1}, {3, 2}, {3, 3}}, {{word_of("SUM")}}, SUMF_REMERGE);
  ASSERT_EQ(start(n), 0);
  std::vector<std::pair<double, double>> got;
  int32_t r;
  while ((r = sqx_get_next(n, 0)) == QX_ROW) {
    got.emplace_back(input_x(n), result(n, 0));
    EXPECT_EQ(result(n, 0), input_value(n) == 1 ? 30 : input_value(n) == 2 ? 5 : 6);
  }
  EXPECT_EQ(r, QX_EOF);
  EXPECT_EQ(got, (rows{{10, 30}, {20, 30}, {5, 5}, {1, 6}, {2, 6}, {3, 6}}));
  EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
}

// A group larger than a page of the buffer comes back whole and in order.
TEST_F(SummaryGrouped, RemergeAcrossPages) {
  rows input;
  const int big = 5000;
  for (int i = 0; i < big; ++i) input.emplace_back(1, i);
  input.emplace_back(2, 7);
  sql_node* n = grouped(input, {{kCountX}}, SUMF_REMERGE);
  ASSERT_EQ(start(n), 0);
  int i = 0, pages = 0;
  int32_t r;
  while ((r = sqx_get_next(n, 0)) == QX_ROW) {
    pages = std::max(pages, state_pages(n));
    if (i < big) {
      ASSERT_EQ(input_x(n), i) << i;
      ASSERT_EQ(result(n, 0), big);
    } else {
      EXPECT_EQ(input_x(n), 7);
      EXPECT_EQ(result(n, 0), 1);
    }
    ++i;
  }
  EXPECT_EQ(r, QX_EOF);
  EXPECT_EQ(i, big + 1);
  EXPECT_GT(pages, 1);
}

TEST_F(SummaryGrouped, StoppedInputIsPassedUpMidGroup) {
  sql_node* src = source(6);
  source_of(src)->fail_at = 4;
  source_of(src)->fail_with = QX_STOP;
  sql_node* n = aggr("sqxsumg", src, {{word_of("SUM")}}, SUMF_REMERGE);
  set_child(n, 3, list(NK_GRP, {sym(symbol(SYMK_V, "g"), 0, 1, 8, 1)}));
  sqxsumg(n);
  ASSERT_EQ(start(n), 0);
  EXPECT_EQ(sqx_get_next(n, 0), QX_ROW);  // 1 is a group of its own
  EXPECT_EQ(result(n, 0), 1);
  EXPECT_EQ(sqx_get_next(n, 0), QX_ROW);
  EXPECT_EQ(result(n, 0), 2);
  EXPECT_EQ(sqx_get_next(n, 0), QX_STOP);
}

TEST_F(SummaryGrouped, ReopenDeliversTheSameGroups) {
  for (uint32_t flags : {0u, uint32_t{SUMF_REMERGE}}) {
    SCOPED_TRACE(flags);
    sql_node* n = grouped({{1, 1}, {1, 2}, {2, 4}}, {{word_of("SUM")}, {kCountX, true}}, flags);
    ASSERT_EQ(start(n), 0);
    const rows first = drain(n);
    EXPECT_EQ(first.size(), flags != 0 ? 3u : 2u);
    for (int round = 0; round < 2; ++round) {
      ASSERT_EQ(sqx_reopen(n, 0), 0);
      EXPECT_EQ(qx_step(n)->end_of_data, 0u);
      EXPECT_EQ(drain(n), first);
    }
    EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
  }
}

}  // namespace
}  // namespace exec_test
