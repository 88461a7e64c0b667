// The step-loop join over two number sources: the order of pairs page by page, ON and
// WHERE on every pair, unmatched rows of the preserved sides with the other side
// missing, empty inputs, a left input spilling out of its ring of pages with its match
// bytes, reopen, and the shared entry layout.
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "driver/sqxbuf.h"
#include "driver/sqzmem.h"
#include "operators/sqxjoin_rows.h"
#include "operators/sqxjsl.h"
#include "tests/driver/interp_support.h"

namespace {

using pair_list = std::vector<std::pair<int, int>>;
constexpr int M = 0;  // a missing value in the expected pairs

class StepLoopJoin : public interp_test::InterpFixture {
 protected:
  void TearDown() override {
    gcb->debug_text = nullptr;
    InterpFixture::TearDown();
  }

  // Pages of `size` bytes, at most `budget` of them in memory (negative: no limit).
  void small_pages(int32_t size, int budget = -1) {
    gcb->opts.page_size = size;
    std::memset(debug, ' ', sizeof debug);
    if (budget >= 0) {
      const std::string text = "xmempages=" + std::to_string(budget);
      std::memcpy(debug, text.data(), text.size());
    }
    gcb->debug_text = debug;
    sqxmini(gcb);
  }

  sql_node* numbers(int32_t rows, const char* name) {
    sql_node* n = source(rows, name);
    QxSt* st = qx_step(n);
    auto* c = static_cast<step_column*>(sqlmem(gcb, sizeof(step_column), 2));
    c->length = 8;
    c->type = 1;
    st->produced = c;
    st->produced_count = 1;
    return n;
  }

  // The join of `left` and `right` numbers; its row is (left value, right value).
  sql_node* join(int32_t left, int32_t right, uint32_t kind) {
    sql_node* j = step_node(kind == 0 ? NK_JOIN : NK_OTRJ, "sqxjsl");
    sqxjsl(j);
    QxSt* st = qx_step(j);
    st->join_kind = kind;
    st->row_length = 16;
    auto* c = static_cast<step_column*>(sqlmem(gcb, 2 * sizeof(step_column), 2));
    for (int i = 0; i < 2; ++i) c[i] = step_column{nullptr, 0, static_cast<int16_t>(1 + i), 8, 1, 8 * i, nullptr};
    st->produced = c;
    st->produced_count = 2;
    sql_node* list = holder(NK_FROM);
    set_child(list, 0, numbers(left, "left"));
    set_child(list, 1, numbers(right, "right"));
    set_child(j, 1, list);
    return j;
  }

  // A numeric column of the left (row 1) or right (row 2) input.
  sql_node* col(int16_t row) {
    sql_node* n = node(NK_SYM, -8);
    as_sym(n)->row = row;
    as_sym(n)->length = 8;
    as_sym(n)->type_code = 1;
    return n;
  }
  sql_node* compare(int32_t kind) { return op(kind, {col(1), col(2)}); }

  static int value(const void* at) {
    double d;
    std::memcpy(&d, at, sizeof d);
    return std::isnan(d) ? M : static_cast<int>(d);
  }

  // Opens the join under a parent, reads it to its end and closes it.
  pair_list run(sql_node* j, int32_t* end = nullptr) {
    top = step_node(600, "top");
    EXPECT_EQ(sqx_init(j, 0), 0);
    EXPECT_EQ(sqx_open_input(top, j, QX_ROW_LEFT, 0), 0);
    pair_list got = read_all(j, end);
    EXPECT_EQ(sqx_close(j, 0), 0);
    return got;
  }
  pair_list read_all(sql_node* j, int32_t* end = nullptr) {
    pair_list got;
    int32_t r;
    while ((r = sqx_get_next(j, 0)) == QX_ROW) {
      const char* row = static_cast<const char*>(qx_step(j)->produced_row);
      got.emplace_back(value(row), value(row + 8));
      if (got.size() > 100000) break;
    }
    if (end != nullptr) *end = r;
    else EXPECT_EQ(r, QX_EOF);
    return got;
  }
  void term(sql_node* j) { EXPECT_EQ(qx_step(j)->m.term(j, 0), 0); }

  sql_node* top = nullptr;
  char debug[200];  // the switch text is 200 characters, unended
};

TEST_F(StepLoopJoin, PairsComeLeftByLeftForEachRightPage) {
  const struct {
    const char* what;
    int32_t left, right;
    uint32_t kind;
    int32_t on;  // comparison kind of left to right, 0 none
    pair_list expected;
  } cases[] = {
      {"cartesian", 3, 2, 0, 0, {{1, 1}, {1, 2}, {2, 1}, {2, 2}, {3, 1}, {3, 2}}},
      {"equality", 3, 4, 0, NK_CEQ, {{1, 1}, {2, 2}, {3, 3}}},
      {"range", 3, 3, 0, NK_CLT, {{1, 2}, {1, 3}, {2, 3}}},
      {"right kept", 2, 3, 1, NK_CEQ, {{1, 1}, {2, 2}, {M, 3}}},
      {"right kept, no match", 2, 2, 1, NK_CGT, {{2, 1}, {M, 2}}},
      {"full", 3, 2, 2, NK_CEQ, {{1, 1}, {2, 2}, {3, M}}},
      {"full, inequality", 2, 2, 2, NK_CNE, {{1, 2}, {2, 1}}},
      {"full, unmatched on both sides", 2, 3, 2, NK_CGT, {{2, 1}, {M, 2}, {M, 3}, {1, M}}},
      {"left empty, inner", 0, 3, 0, 0, {}},
      {"right empty, inner", 3, 0, 0, 0, {}},
      {"left empty, right kept", 0, 2, 1, 0, {{M, 1}, {M, 2}}},
      {"right empty, full", 2, 0, 2, 0, {{1, M}, {2, M}}},
      {"both empty, full", 0, 0, 2, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* j = join(c.left, c.right, c.kind);
    if (c.on != 0) set_child(j, 3, compare(c.on));
    EXPECT_EQ(run(j), c.expected);
    term(j);
  }
}

// ON refusing every pair of a full join: each row once, the right ones first.
TEST_F(StepLoopJoin, FullJoinWithFalseOnGivesEveryRowOnce) {
  sql_node* j = join(2, 3, 2);
  set_child(j, 3, op(NK_CEQ, {num(1), num(2)}));
  EXPECT_EQ(run(j), (pair_list{{M, 1}, {M, 2}, {M, 3}, {1, M}, {2, M}}));
  term(j);
}

// WHERE sees only pairs; outer rows skip it (the block's WHERE stays above the join).
TEST_F(StepLoopJoin, WhereTestsPairsAfterOn) {
  sql_node* j = join(3, 3, 2);
  set_child(j, 3, compare(NK_CEQ));
  set_child(j, 2, op(NK_CNE, {col(1), num(2)}));
  EXPECT_EQ(run(j), (pair_list{{1, 1}, {3, 3}, {M, 2}, {2, M}}));
  term(j);
}

TEST_F(StepLoopJoin, EmptyInputEndsAfterOneReadOfEach) {
  sql_node* j = join(0, 3, 0);
  run(j);
  int right_reads = 0, left_reads = 0;
  for (const std::string& e : events) {
    right_reads += e == "right.get_next";
    left_reads += e == "left.get_next";
  }
  EXPECT_EQ(right_reads, 1);
  EXPECT_EQ(left_reads, 1);
  term(j);
}

// Small pages: the left input spills out of its ten frames, the right input comes in
// several pages, and every pair arrives exactly once; the match bytes of the spilled
// left pages survive, so the unmatched left rows are exactly the ones never paired.
TEST_F(StepLoopJoin, SpilledLeftInputMeetsEveryRightPage) {
  small_pages(128, 12);
  const int32_t left = 300, right = 40;
  sql_node* j = join(left, right, 2);
  set_child(j, 3, op(NK_CEQ, {col(1), op(NK_AMUL, {col(2), num(5)}, -8)}));
  pair_list got = run(j);
  pair_list expected;
  // Pairs page by page of the right input (entries per page: (120 - 4) / 12 = 9).
  const int32_t per_page = (128 - kFrameHeader - 4) / sqxj_entry_size(8, true);
  for (int32_t first = 1; first <= right; first += per_page) {
    for (int32_t l = 1; l <= left; ++l)
      for (int32_t r = first; r < first + per_page && r <= right; ++r)
        if (l == 5 * r) expected.emplace_back(l, r);
    for (int32_t r = first; r < first + per_page && r <= right; ++r)
      if (5 * r > left) expected.emplace_back(M, r);
  }
  for (int32_t l = 1; l <= left; ++l)
    if (l % 5 != 0 || l / 5 > right) expected.emplace_back(l, M);
  EXPECT_EQ(got, expected);
  term(j);
  EXPECT_EQ(gcb->xmem_budget, 12);  // every page went back
}

TEST_F(StepLoopJoin, CartesianProductLargerThanTheRingHasEveryPairOnce) {
  small_pages(96);
  const int32_t left = 120, right = 25;
  sql_node* j = join(left, right, 0);
  pair_list got = run(j);
  ASSERT_EQ(got.size(), static_cast<size_t>(left * right));
  std::vector<int> seen(static_cast<size_t>((left + 1) * (right + 1)), 0);
  for (auto [l, r] : got) ++seen[static_cast<size_t>(l * (right + 1) + r)];
  for (int32_t l = 1; l <= left; ++l)
    for (int32_t r = 1; r <= right; ++r) EXPECT_EQ(seen[static_cast<size_t>(l * (right + 1) + r)], 1) << l << " " << r;
  term(j);
}

TEST_F(StepLoopJoin, ReopenDeliversTheRowsAgain) {
  small_pages(96);
  for (uint32_t kind : {0u, 2u}) {
    SCOPED_TRACE(kind);
    sql_node* j = join(30, 12, kind);
    set_child(j, 3, compare(NK_CLE));
    top = step_node(600, "top");
    ASSERT_EQ(sqx_init(j, 0), 0);
    ASSERT_EQ(sqx_open_input(top, j, QX_ROW_LEFT, 0), 0);
    pair_list first = read_all(j);
    EXPECT_EQ(qx_step(j)->end_of_data, 1u);
    EXPECT_EQ(sqx_get_next(j, 0), QX_EOF);
    EXPECT_EQ(sqx_reopen(j, 0), 0);
    EXPECT_EQ(qx_step(j)->end_of_data, 0u);
    EXPECT_EQ(read_all(j), first);
    EXPECT_EQ(first.size(), kind == 0 ? 78u : 78u + 18u);
    EXPECT_EQ(sqx_close(j, 0), 0);
    term(j);
  }
}

// A stop or an error of an input ends the join at once with that result.
TEST_F(StepLoopJoin, InputFailuresPassUp) {
  small_pages(96);
  for (const char* which : {"left", "right"}) {
    for (int32_t at : {1, 3}) {
      SCOPED_TRACE(std::string(which) + " " + std::to_string(at));
      sql_node* j = join(20, 20, 2);
      sql_node* input = std::string(which) == "left" ? qx_left(j) : qx_right(j);
      source_of(input)->fail_at = at;
      source_of(input)->fail_with = at == 1 ? QX_ERROR : QX_STOP;
      int32_t end = 0;
      run(j, &end);
      EXPECT_EQ(end, at == 1 ? QX_ERROR : QX_STOP);
      term(j);
    }
  }
}

TEST(JoinRows, PreservationAndEntryLayout) {
  EXPECT_EQ(sqxj_preservation(0), 0);
  EXPECT_EQ(sqxj_preservation(1), JOIN_KEEPS_RIGHT);
  EXPECT_EQ(sqxj_preservation(2), JOIN_KEEPS_LEFT | JOIN_KEEPS_RIGHT);
  EXPECT_EQ(sqxj_preservation(0x8 | 2), JOIN_KEEPS_LEFT | JOIN_KEEPS_RIGHT);
  EXPECT_EQ(sqxj_preservation(0x8), 0);
  EXPECT_EQ(sqxj_preservation(3), 0);
  const struct {
    int32_t row;
    bool kept;
    int32_t size;
  } sizes[] = {{8, false, 8}, {8, true, 12}, {1, false, 4}, {3, true, 4}, {4, true, 8}, {13, false, 16}};
  for (const auto& c : sizes) EXPECT_EQ(sqxj_entry_size(c.row, c.kept), c.size) << c.row << " " << c.kept;
  QxSt st{};
  for (const auto& [length, bytes] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {12, 12}, {-6, 6}}) {
    st.row_length = length;
    EXPECT_EQ(sqxj_row_bytes(&st), bytes) << length;
  }
}

TEST_F(StepLoopJoin, MissingRowHasTheInputsColumnsMissingOrBlank) {
  sql_node* n = numbers(1, "in");
  QxSt* st = qx_step(n);
  auto* c = static_cast<step_column*>(sqlmem(gcb, 2 * sizeof(step_column), 2));
  c[0] = step_column{nullptr, 0, 0, 8, 1, 0, nullptr};
  c[1] = step_column{nullptr, 0, 0, 3, 2, 8, nullptr};
  st->produced = c;
  st->produced_count = 2;
  st->row_length = 11;
  auto* row = static_cast<char*>(sqxj_missing_row(st, sqxj_entry_size(11, true)));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(value(row), M);
  EXPECT_EQ(std::string(row + 8, 3), "   ");
}

}  // namespace
