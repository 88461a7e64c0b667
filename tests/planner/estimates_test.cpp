// The size estimates: guarded arithmetic (products saturate instead of overflowing,
// non-positive operands give 0, byte figures round to 100000) and the selectivity of
// each kind of condition under the default tuning values.
#include <cfloat>
#include <cstring>
#include <initializer_list>

#include <gtest/gtest.h>

#include "host/abi/m037_nodes.h"
#include "records/global.h"
#include "planner/sqlpsize.h"
#include "records/sql_node.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

// A saturated result must equal DBL_MAX exactly, not infinity; 1e300 is large enough that plain
// addition to DBL_MAX would overflow. Halves round away from zero: 150000 gives 200000 and -150000
// gives -200000.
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

namespace {

class Selectivity : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&planner_test::on_sqwget));
  }
  // Index -1 appends, so children take slots 0, 1, 2 in the order listed; a null entry leaves its
  // slot empty.
  sql_node* node(uint16_t kind, std::initializer_list<sql_node*> children = {}) {
    sql_node* n = sqlaloc(gcb, kind);
    for (sql_node* c : children) sqlset(gcb, n, -1, c);
    return n;
  }
  sql_node* number(double v) {
    sql_node* n = sqlaloc(gcb, NK_LITN);
    as_litn(n)->value = v;
    return n;
  }
  // The string must fit the leaf's own buffer with its terminator. The length omits the terminator
  // but counts blanks, so three blanks give 3.
  sql_node* text(const char* t) {
    sql_node* n = sqlaloc(gcb, NK_LITC);
    leaf_text* p = as_text(n);
    std::strcpy(p->inline_text, t);
    p->text = p->inline_text;
    p->length = static_cast<int16_t>(std::strlen(t));
    return n;
  }
};

TEST_F(Selectivity, FactorsByKindOfCondition) {
  const double missing = qen::binding::g_global->std_missing;
  // Each call builds fresh nodes, so the two sides of OR and AND share none.
  auto eq = [&] { return node(NK_CEQ, {number(1), number(2)}); };
  auto list = [&] { return node(NK_SET, {number(1), number(2), number(3)}); };
  const struct {
    const char* what;
    sql_node* condition;
    double factor;
  } cases[] = {
      {"none", nullptr, 1},
      {"equality", eq(), 0.1},
      {"inequality", node(NK_CNE, {number(1), number(2)}), 0.9},
      {"ordering", node(NK_CLT, {number(1), number(2)}), 0.33},
      {"x in (1, 2, 3)", node(NK_IN, {number(1), list()}), 0.1},
      {"x not in (1, 2, 3)", node(NK_NIN, {number(1), list()}), 0.9},
      {"x not in (subquery)", node(NK_NIN, {number(1), node(NK_SUBC)}), 0.1},
      {"x in a range list", node(NK_IN, {number(1), node(NK_SET, {node(NK_RANB)})}), 0.25},
      {"a = 1 or b = 2", node(NK_LOR, {eq(), eq()}), 0.19},
      {"a = 1 and b = 2", node(NK_LAND, {eq(), eq()}), 0.01},
      {"not a = 1", node(NK_LNOT, {eq()}), 0.9},
      {"contains", node(NK_CONT, {text("ab"), text("a")}), 0.15},
      {"literal 0", number(0), 0},
      {"missing literal", number(missing), 0},
      {"literal 5", number(5), 1},
      {"blank literal", text("   "), 0},
      {"text literal", text(" x"), 1},
      {"other kind", node(NK_LIKE, {text("a"), text("b")}), 0.5},
  };
  // A null condition gives 1, since it drops no rows. The tolerance is needed because 1 - 0.9 *
  // 0.9 is not exact in binary.
  for (const auto& c : cases) EXPECT_NEAR(rfact(gcb, c.condition), c.factor, 1e-12) << c.what;
}

}  // namespace

namespace {

class StepSizes : public Selectivity {
 protected:
  // A step with a record and a select list of `columns` numeric items.
  sql_node* step(uint16_t kind, int32_t columns, std::initializer_list<sql_node*> children) {
    sql_node* list = node(NK_OBJ);
    for (int32_t i = 0; i < columns; ++i) {
      sql_node* item = sqlaloc(gcb, NK_SYM);
      // Each item counts 8 bytes in a row: two columns make 16, and 100 rows give the 1600 bytes
      // expected below.
      item->type = -8;
      sqlset(gcb, list, -1, item);
    }
    sql_node* n = node(kind, {list});
    for (sql_node* c : children) sqlset(gcb, n, -1, c);
    planner_test::on_sqxstep(gcb, n);
    return n;
  }
  sql_node* scan(int64_t rows, int64_t estimate, sql_node* where = nullptr) {
    sql_node* t = sqlaloc(gcb, NK_TABL);
    as_tabl(t)->ref = table(1);
    as_tabl(t)->ref->row_count = rows;
    as_tabl(t)->ref->row_estimate = estimate;
    sql_node* s = step(NK_SRC, 2, {t, where});
    // Sized at once, because steps built on top derive their row counts from those of their
    // inputs.
    guess_size(gcb, s, qx_step(s));
    return s;
  }
};

TEST_F(StepSizes, RowsAndBytesByStepKind) {
  auto eq = [&] { return node(NK_CEQ, {number(1), number(2)}); };
  sql_node* exact = scan(1000, 1000, eq());
  EXPECT_EQ(qx_step(exact)->est_rows, 100);
  EXPECT_EQ(qx_step(exact)->est_bytes, 1600);
  EXPECT_NEAR(qx_step(exact)->est_reduction, 0.1, 1e-12);
  // A count of -1 stands for unknown: the estimate is used instead, and when that is -1 too the
  // figure is 100000 rows.
  EXPECT_EQ(qx_step(scan(-1, -1))->est_rows, 100000);
  EXPECT_EQ(qx_step(scan(-1, 50))->est_rows, 50);
  // The distinct step keeps est_rows at 1000 although its reduction is 0.8, so the two fields must
  // be checked separately. An ungrouped summary gives one row, a grouped one a tenth of its input.
  const struct {
    const char* what;
    uint16_t kind;
    bool grouped;
    double rows, reduction;
  } cases[] = {
      {"distinct", NK_UNIQ, false, 1000, 0.8},
      {"sort", NK_SORT, false, 1000, 1},
      {"ungrouped summary", NK_AGGR, false, 1, 1},
      {"grouped summary", NK_AGGR, true, 100, 1},
  };
  for (const auto& c : cases) {
    sql_node* input = scan(1000, 1000);
    // The null holds slot 2 so that the grouping lands in slot 3, after the select list in 0 and
    // the input in 1.
    sql_node* s = step(c.kind, 1, {input, nullptr, c.grouped ? node(NK_GRP) : nullptr});
    guess_size(gcb, s, qx_step(s));
    EXPECT_EQ(qx_step(s)->est_rows, c.rows) << c.what;
    EXPECT_NEAR(qx_step(s)->est_reduction, c.reduction, 1e-12) << c.what;
  }
  // A repeat step multiplies the rows of its tables; a join those of its inputs.
  sql_node* reps = step(NK_REPS, 1, {nullptr, nullptr, node(NK_FROM, {scan(2, 2), scan(3, 3)})});
  guess_size(gcb, reps, qx_step(reps));
  EXPECT_EQ(qx_step(reps)->est_rows, 6);
  // 20 * 30 = 600 pairs, of which the equality keeps a tenth.
  sql_node* join = step(NK_JOIN, 2, {node(NK_FROM, {scan(20, 20), scan(30, 30)}), eq()});
  guess_size(gcb, join, qx_step(join));
  EXPECT_EQ(qx_step(join)->est_rows, 60);
}

}  // namespace
