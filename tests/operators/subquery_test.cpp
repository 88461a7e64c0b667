// The subquery step over a listed plan: a scalar subquery run once and its second row
// refused, EXISTS over no rows and over many, IN stopping at the first match and
// going on from there for a later value, and a correlated subquery run again only
// for changed values, with scalar results of values seen before taken from the cache;
// and the ANY/ALL step comparing a value with the subquery's rows through the
// interpreter, stopping at the row that decides.
#include <cstring>

#include "driver/sqxinterp.h"
#include "operators/sqxsubq.h"
#include "records/sql_node.h"
#include "tests/driver/sort_support.h"

namespace exec_test {
namespace {

std::string number(double v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

class SubqueryOps : public SortFixture {
 protected:
  // A subquery step of `mode` over a listed plan of 8-byte numbers, evaluated for `outer`.
  sql_node* subquery(uint32_t mode, const std::vector<std::string>& plan_rows) {
    plan = list_source(plan_rows, 8);
    qx_step(plan)->produced_row = sqlmem(gcb, 8, 2);
    qx_step(plan)->produced = &column;
    qx_step(plan)->produced_count = 1;
    sql_node* n = step_node(NK_SUBC, "sqxsubq");
    set_child(n, 0, plan);
    QxSt* st = qx_step(n);
    auto* p = static_cast<subq_params*>(sqlmem(gcb, sizeof(subq_params), 2));
    std::memset(p, 0, sizeof *p);
    p->state = -2;
    p->mode = mode;
    p->row_length = mode == SUBQ_EXISTS ? 0 : 8;
    st->method_params = p;
    if (mode == SUBQ_SCALAR || mode == SUBQ_ANY || mode == SUBQ_ALL) {
      st->rows[0] = qx_step(plan)->produced_row;
      st->produced = qx_step(plan)->produced;
    } else {
      st->rows[0] = &p->result;
      st->produced = &column;
    }
    st->produced_row = st->rows[0];
    st->produced_count = 1;
    if (mode == SUBQ_IN) p->value_set = sqxdcre(gcb, 8, 0);
    outer = step_node(NK_FIL, "outer");
    st->parent = qx_step(outer);
    sqxsubq(n);
    return n;
  }
  // The outer row's value as the subquery's one correlation argument.
  void correlate(sql_node* n) {
    QxSt* st = qx_step(n);
    sql_node* arg = holder(NK_SYM);
    as_sym(arg)->row = QX_ROW_LEFT;
    as_sym(arg)->offset = 0;
    as_sym(arg)->length = 8;
    set_child(n, 1, arg);
    qx_step(outer)->rows[QX_ROW_LEFT] = &outer_value;
    st->correlation = &correlation;
    st->correlation_count = 1;
    st->rows[kStepRows - 1] = sqlmem(gcb, 8, 2);
    params(n)->state = -1;
    params(n)->correlation_length = 8;
  }
  // The value an IN tests, as the top cell of the outer step's suspended stack.
  void test_value(double v) {
    in_cell.kind = VC_NUMBER;
    in_cell.number = v;
    qx_step(outer)->subq_cells = &in_cell;
    qx_step(outer)->subq_cell_count = 1;
  }
  subq_params* params(sql_node* n) { return static_cast<subq_params*>(qx_step(n)->method_params); }
  int32_t run(sql_node* n) { return qx_step(n)->m.sb_x(n, 0); }
  double value(sql_node* n) {
    double d;
    std::memcpy(&d, qx_step(n)->rows[0], 8);
    return d;
  }
  static bool missing(double d) { return missing_order(d) != 0; }
  int32_t reads() { return list_of(plan)->reads; }

  sql_node* plan = nullptr;
  sql_node* outer = nullptr;
  step_column column{nullptr, 0, 0, 8, 1, 0, nullptr};
  step_column correlation{nullptr, 0, 0, 8, 1, 0, nullptr};
  double outer_value = 0;
  value_cell in_cell{};
};

TEST_F(SubqueryOps, ScalarRunsOnceAndRefusesASecondRow) {
  sql_node* n = subquery(SUBQ_SCALAR, {number(7)});
  ASSERT_EQ(run(n), 0);
  EXPECT_EQ(value(n), 7);
  EXPECT_EQ(qx_step(n)->est_rows, 1);
  ASSERT_EQ(run(n), 0);
  EXPECT_EQ(reads(), 2);  // the row and its end, once

  sql_node* none = subquery(SUBQ_SCALAR, {});
  ASSERT_EQ(run(none), 0);
  EXPECT_TRUE(missing(value(none)));
  EXPECT_EQ(qx_step(none)->est_rows, 0);

  sql_node* two = subquery(SUBQ_SCALAR, {number(1), number(2)});
  EXPECT_EQ(run(two), QX_USER_STOP);
  EXPECT_EQ(record.count(676), 1);
}

TEST_F(SubqueryOps, ExistsReadsOneRow) {
  sql_node* empty = subquery(SUBQ_EXISTS, {});
  ASSERT_EQ(run(empty), 0);
  EXPECT_TRUE(missing(value(empty)));
  sql_node* many = subquery(SUBQ_EXISTS, {number(1), number(2), number(3)});
  ASSERT_EQ(run(many), 0);
  EXPECT_EQ(value(many), 1.0);
  EXPECT_EQ(reads(), 1);
  // An uncorrelated EXISTS runs once and holds for every later outer row.
  ASSERT_EQ(run(many), 0);
  EXPECT_EQ(value(many), 1.0);
  EXPECT_EQ(reads(), 1);
  ASSERT_EQ(run(empty), 0);
  EXPECT_TRUE(missing(value(empty)));
}

TEST_F(SubqueryOps, InStopsAtTheMatchAndGoesOnFromThere) {
  sql_node* n = subquery(SUBQ_IN, {number(1), number(2), number(3), number(4)});
  test_value(2);
  ASSERT_EQ(run(n), 0);
  EXPECT_EQ(value(n), 1.0);
  EXPECT_EQ(reads(), 2);
  test_value(1);  // already in the value set
  ASSERT_EQ(run(n), 0);
  EXPECT_EQ(value(n), 1.0);
  EXPECT_EQ(reads(), 2);
  test_value(4);
  ASSERT_EQ(run(n), 0);
  EXPECT_EQ(value(n), 1.0);
  EXPECT_EQ(reads(), 4);
  test_value(9);
  ASSERT_EQ(run(n), 0);
  EXPECT_TRUE(missing(value(n)));
  EXPECT_EQ(qx_step(n)->end_of_data, 1u);
  test_value(8);  // the plan is done: answered from the set alone
  ASSERT_EQ(run(n), 0);
  EXPECT_TRUE(missing(value(n)));
  EXPECT_EQ(reads(), 5);
}

TEST_F(SubqueryOps, CorrelatedRunsAgainOnlyForChangedValues) {
  struct Case {
    uint32_t mode;
    int32_t reads;  // over the outer values 1, 1, 2, 1
  };
  // Scalar: two reads a run, the second 1 from the cache; IN: one read a run (the row
  // matches), three runs; EXISTS: one read a run, the repeated 1 keeps its answer and the
  // last 1 comes from the cache.
  for (const Case& c : {Case{SUBQ_SCALAR, 4}, Case{SUBQ_IN, 3}, Case{SUBQ_EXISTS, 2}}) {
    sql_node* n = subquery(c.mode, {number(5)});
    correlate(n);
    test_value(5);
    for (double v : {1.0, 1.0, 2.0, 1.0}) {
      outer_value = v;
      ASSERT_EQ(run(n), 0);
      EXPECT_EQ(value(n), c.mode == SUBQ_SCALAR ? 5.0 : 1.0) << c.mode << " at " << v;
    }
    EXPECT_EQ(reads(), c.reads) << c.mode;
    EXPECT_EQ(sqx_call(n, &qx_methods::term, 0), 0);
  }
}

TEST_F(SubqueryOps, AnyAndAllStopAtTheDecidingRow) {
  struct Case {
    uint32_t mode;
    double x;
    std::vector<double> rows;
    double result;
    int32_t reads;
  };
  const Case cases[] = {
      {SUBQ_ANY, 2, {1, 3, 3}, 1.0, 1},  // 2 > 1 at once
      {SUBQ_ANY, 0, {1, 3, 3}, 0.0, 4},
      {SUBQ_ANY, 2, {}, 0.0, 1},
      {SUBQ_ALL, 4, {1, 3, 3}, 1.0, 4},
      {SUBQ_ALL, 2, {1, 3, 3}, 0.0, 2},  // 2 > 3 fails at the second row
      {SUBQ_ALL, 2, {}, 1.0, 1},
  };
  for (const Case& c : cases) {
    std::vector<std::string> rows;
    for (double v : c.rows) rows.push_back(number(v));
    sql_node* sub = subquery(c.mode, rows);
    sql_node* cmp = holder(NK_CGT);
    sql_node* lit = holder(NK_LITN);
    as_litn(lit)->value = c.x;
    lit->type = -8;
    set_child(cmp, 0, lit);
    set_child(cmp, 1, sub);
    lit->link = cmp;
    qx_step(sub)->parent_expr = cmp;
    sql_node* anyall = step_node(NK_SUBA, "sqxsuba");
    set_child(anyall, 2, cmp);
    QxSt* st = qx_step(anyall);
    auto* p = static_cast<subq_params*>(sqlmem(gcb, sizeof(subq_params), 2));
    std::memset(p, 0, sizeof *p);
    p->mode = c.mode;
    st->method_params = p;
    st->parent = qx_step(outer);
    sqxsuba(anyall);
    ASSERT_EQ(st->m.sb_x(anyall, 0), 0);
    EXPECT_EQ(p->result, c.result) << c.mode << " " << c.x;
    EXPECT_EQ(reads(), c.reads) << c.mode << " " << c.x;
  }
}

}  // namespace
}  // namespace exec_test
