// The sort and distinct operators over hand-built steps: empty and one-row inputs, the
// direct-sort switch, duplicates dropped when the planner marks the sort, a sort that
// loses a record, WHERE after sorting (SORT) and before buffering (UNIQ), at most one
// row, whole-record comparison in UNIQ, a step without row bytes, and a reopen.
#include <cstdlib>

#include "host/abi/m040_macro.h"
#include "operators/sqxsort.h"
#include "records/sql_node.h"
#include "records/sql_symbol.h"
#include "tests/driver/sort_support.h"

namespace exec_test {
namespace {

auto r = [](double v, const char* t) { return num_text(v, t, 4); };

class SortOps : public SortFixture {
 protected:
  void TearDown() override {
    xjsymdl(nullptr, "SYS_SQLDIRECTSORT", 17);
    for (sql_symbol* s : symbols) std::free(s);
    SortFixture::TearDown();
  }

  sql_symbol* symbol() {
    auto* s = static_cast<sql_symbol*>(std::calloc(1, sizeof(sql_symbol)));
    symbols.push_back(s);
    return s;
  }
  sql_node* sym(sql_symbol* s, int32_t offset, uint16_t length, uint16_t type) {
    sql_node* n = holder(NK_SYM);
    as_sym(n)->symbol = s;
    as_sym(n)->offset = offset;
    as_sym(n)->row = QX_ROW_LEFT;
    as_sym(n)->length = length;
    as_sym(n)->type_code = type;
    return n;
  }
  // n > v on the input row's number; the evaluator climbs the parent links.
  sql_node* number_above(double v) {
    sql_node* c = holder(NK_CGT);
    sql_node* column = sym(num_sym, 0, 8, 1);
    column->type = -8;
    sql_node* lit = holder(NK_LITN);
    as_litn(lit)->value = v;
    lit->type = -8;
    set_child(c, 0, column);
    set_child(c, 1, lit);
    column->link = lit->link = c;
    return c;
  }

  // A step over `input` producing the 12-byte record [number][text 4] it reads; keys on
  // the number (`by_text` adds the text after it), descending when asked.
  sql_node* step_over(int32_t kind, sql_node* input, bool by_text = false, bool descending = false) {
    sql_node* n = step_node(kind, kind == NK_SORT ? "sqxsort" : "sqxuniq");
    set_child(n, 1, input);
    QxSt* st = qx_step(n);
    columns[0] = step_column{num_sym, 0, 1, 8, 1, 0, nullptr};
    columns[1] = step_column{text_sym, 8, 1, 4, 2, 8, nullptr};
    st->produced = columns;
    st->produced_count = 2;
    st->row_length = 12;
    sql_node* order = holder(NK_ORDR);
    sql_node* key = holder(descending ? NK_DESC : NK_ASC);
    set_child(key, 0, sym(num_sym, 0, 8, 1));
    set_child(order, 0, key);
    if (by_text) {
      sql_node* second = holder(NK_ASC);
      set_child(second, 0, sym(text_sym, 8, 4, 2));
      set_child(order, 1, second);
    }
    set_child(n, 3, order);
    if (kind == NK_SORT) sqxsort(n);
    else sqxuniq(n);
    return n;
  }

  int32_t open(sql_node* n) {
    QxSt* st = qx_step(n);
    if (st->produced_row == nullptr && st->row_length > 0) st->produced_row = sqlmem(gcb, st->row_length, 2);
    int32_t rc = sqx_call(n, &qx_methods::init, 0);
    return rc != 0 ? rc : sqx_call(n, &qx_methods::open, 0);
  }
  // Every row up to the end (or the first other result, kept in `last`).
  std::vector<std::string> rows(sql_node* n) {
    std::vector<std::string> out;
    QxSt* st = qx_step(n);
    while ((last = sqx_call(n, &qx_methods::get_next, 0)) == QX_ROW)
      out.emplace_back(static_cast<char*>(st->produced_row), static_cast<size_t>(st->row_length));
    return out;
  }
  void finish(sql_node* n) {
    EXPECT_EQ(sqx_call(n, &qx_methods::close, 0), 0);
    EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
    EXPECT_EQ(qx_step(n)->op_state, nullptr);
  }
  sqxzsrt* control(sql_node* n) { return static_cast<sqxzsrt*>(qx_step(n)->op_state); }

  std::vector<sql_symbol*> symbols;
  sql_symbol* num_sym = symbol();
  sql_symbol* text_sym = symbol();
  step_column columns[2];
  int32_t last = 0;
};

TEST_F(SortOps, EmptyAndOneRowNeedNoHostSort) {
  for (int32_t kind : {NK_SORT, NK_UNIQ}) {
    for (size_t count : {0u, 1u}) {
      std::vector<std::string> in;
      if (count == 1) in.push_back(r(4, "one"));
      sql_node* n = step_over(kind, list_source(in, 12));
      ASSERT_EQ(open(n), 0);
      EXPECT_EQ(rows(n), in);
      EXPECT_EQ(last, QX_EOF);
      EXPECT_EQ(sqx_call(n, &qx_methods::get_next, 0), QX_EOF);
      finish(n);
    }
  }
  EXPECT_TRUE(watch.calls.empty());
}

// SYS_SQLDIRECTSORT absent, 0 or missing: the rows are buffered first; a nonzero number:
// the sort driver pulls them itself. A table scan is always read by the driver.
TEST_F(SortOps, DirectSortSwitch) {
  const struct {
    const char* value;  // null: absent
    bool direct;
  } cases[] = {{nullptr, false}, {"0", false}, {".", false}, {"1", true}};
  const std::vector<std::string> in = {r(3, "c"), r(1, "a"), r(2, "b")};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value != nullptr ? c.value : "absent");
    xjsymdl(nullptr, "SYS_SQLDIRECTSORT", 17);
    if (c.value != nullptr)
      xjsympc(nullptr, "SYS_SQLDIRECTSORT", 17, c.value, static_cast<int32_t>(std::strlen(c.value)), 70, 0);
    sql_node* input = list_source(in, 12);
    sql_node* n = step_over(NK_SORT, input);
    ASSERT_EQ(open(n), 0);
    EXPECT_EQ(control(n)->input == nullptr, c.direct);
    EXPECT_EQ(control(n)->direct, c.direct ? input : nullptr);
    EXPECT_EQ(rows(n), (std::vector<std::string>{r(1, "a"), r(2, "b"), r(3, "c")}));
    finish(n);
  }
  sql_node* scan = list_source(in, 12, NK_SRC);
  sql_node* n = step_over(NK_SORT, scan, false, true);
  ASSERT_EQ(open(n), 0);
  EXPECT_EQ(control(n)->source_step, qx_step(scan));
  EXPECT_EQ(rows(n), (std::vector<std::string>{r(3, "c"), r(2, "b"), r(1, "a")}));
  finish(n);
}

TEST_F(SortOps, SortDropsDuplicatesOnlyWhenMarked) {
  const std::vector<std::string> in = {r(2, "b"), r(1, "a"), r(2, "b"), r(1, "z"), r(1, "a")};
  for (bool marked : {false, true}) {
    sql_node* n = step_over(NK_SORT, list_source(in, 12), true);
    if (marked) qx_step(n)->planner_flags |= 0x100;
    ASSERT_EQ(open(n), 0);
    std::vector<std::string> want = {r(1, "a"), r(1, "a"), r(1, "z"), r(2, "b"), r(2, "b")};
    if (marked) want = {r(1, "a"), r(1, "z"), r(2, "b")};
    EXPECT_EQ(rows(n), want);
    EXPECT_EQ(last, QX_EOF);
    finish(n);
  }
}

// A sort that keeps duplicates yet gives back fewer records than it was given.
TEST_F(SortOps, LostRecordIsReported) {
  watch.lose = 1;
  sql_node* n = step_over(NK_SORT, list_source({r(2, "b"), r(1, "a"), r(3, "c")}, 12));
  ASSERT_EQ(open(n), 0);
  EXPECT_TRUE(rows(n).empty());
  EXPECT_EQ(last, QX_INTERNAL);
  EXPECT_EQ(record.count(647), 1);
  finish(n);
}

// The SORT step's WHERE sees the sorted records, so every row is sorted; the UNIQ step's
// sees the input rows, so only those that pass are buffered.
TEST_F(SortOps, WhereAfterSortingBeforeBuffering) {
  const std::vector<std::string> in = {r(3, "c"), r(1, "a"), r(2, "b"), r(1, "a"), r(3, "c")};
  sql_node* sort = step_over(NK_SORT, list_source(in, 12));
  set_child(sort, 2, number_above(1));
  ASSERT_EQ(open(sort), 0);
  EXPECT_EQ(rows(sort), (std::vector<std::string>{r(2, "b"), r(3, "c"), r(3, "c")}));
  EXPECT_EQ(control(sort)->stored, 5);
  EXPECT_EQ(watch.calls.back().expected, 5);
  finish(sort);

  sql_node* uniq = step_over(NK_UNIQ, list_source(in, 12));
  set_child(uniq, 2, number_above(1));
  ASSERT_EQ(open(uniq), 0);
  EXPECT_EQ(rows(uniq), (std::vector<std::string>{r(2, "b"), r(3, "c")}));
  EXPECT_EQ(watch.calls.back().expected, 3);  // the rows buffered
  finish(uniq);
}

// Rows equal in the key columns but different elsewhere both survive.
TEST_F(SortOps, UniqComparesWholeRecords) {
  sql_node* n = step_over(NK_UNIQ, list_source({r(1, "y"), r(1, "x"), r(2, "x"), r(1, "y"), r(1, "x")}, 12));
  ASSERT_EQ(open(n), 0);
  EXPECT_EQ(rows(n), (std::vector<std::string>{r(1, "x"), r(1, "y"), r(2, "x")}));
  finish(n);
}

TEST_F(SortOps, UniqDeliversAtMostOneRowWhenOneIsNeeded) {
  sql_node* n = step_over(NK_UNIQ, list_source({r(2, "b"), r(1, "a"), r(3, "c")}, 12));
  qx_step(n)->planner_flags |= 0x200;
  ASSERT_EQ(open(n), 0);
  EXPECT_EQ(rows(n), (std::vector<std::string>{r(1, "a")}));
  EXPECT_EQ(last, QX_EOF);
  finish(n);
}

// Without row bytes every row is the same empty row: one for a non-empty input.
TEST_F(SortOps, UniqWithoutRowBytes) {
  for (size_t count : {0u, 3u}) {
    std::vector<std::string> in(count, r(1, "a"));
    sql_node* n = step_over(NK_UNIQ, list_source(in, 12));
    qx_step(n)->row_length = 0;
    qx_step(n)->produced_count = 0;
    ASSERT_EQ(open(n), 0);
    int32_t delivered = 0;
    while ((last = sqx_call(n, &qx_methods::get_next, 0)) == QX_ROW) ++delivered;
    EXPECT_EQ(last, QX_EOF);
    EXPECT_EQ(delivered, count == 0 ? 0 : 1);
    finish(n);
  }
  EXPECT_TRUE(watch.calls.empty());
}

TEST_F(SortOps, ReopenSortsAgain) {
  for (int32_t kind : {NK_SORT, NK_UNIQ}) {
    sql_node* input = list_source({r(2, "b"), r(1, "a"), r(2, "b")}, 12);
    sql_node* n = step_over(kind, input);
    ASSERT_EQ(open(n), 0);
    std::vector<std::string> first = rows(n);
    EXPECT_EQ(sqx_call(n, &qx_methods::reopen, 0), 0);
    list_of(input)->rows.push_back(r(0, "z"));
    std::vector<std::string> second = rows(n);
    first.insert(first.begin(), r(0, "z"));
    EXPECT_EQ(second, first);
    EXPECT_EQ(second.size(), kind == NK_SORT ? 4u : 3u);
    finish(n);
  }
}

}  // namespace
}  // namespace exec_test
