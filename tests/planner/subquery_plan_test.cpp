// Planning of subquery items on hand-built trees: the mode chosen by the item's place
// (IN value list or tested value, EXISTS, plain value), the row the value is read
// through, the start state and the correlation row of a correlated item, and an ALL
// comparison turned into an ANY/ALL step over a spool of the subquery's rows, and a
// spool above a pass-through query only inside a correlated subquery.
#include <string>
#include <utility>

#include "records/qxst.h"
#include "operators/sqxsubq.h"
#include "planner/sqlbld.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqlgetx;
using planner_test::on_sqlsetx;
using planner_test::on_sqwget;
using planner_test::on_sqxstep;

// Plans small hand-built queries and reads the outcome from the step records and from the nodes
// planning rewrote. SetUp puts stubs behind the host services, so expression compiling and
// operator installing do nothing and dictionary creation is only counted. A test builds a subquery
// over table 2, puts it in the WHERE clause of a filter over table 1, and runs plan, which must
// return 1 before the steps or their parameters may be read. Column symbols and the dictionary
// count are shared through the fixture and one global.
int32_t on_sqlcexp(sql_node*) { return 0; }
const char* on_sqlcode(SQLGCB*, int32_t) { return "?"; }
// Does nothing, so planning can call through an installer slot without any operator being set up.
void any_installer(sql_node*) {}
// A global because the hooked function is a plain function pointer and cannot reach the fixture.
int g_dictionaries = 0;
keyed_dict* on_sqxdcre(SQLGCB*, int32_t, int32_t) {
  ++g_dictionaries;
  // Only a non-null address to hand out: the bytes hold no real dictionary, and each call returns
  // the same pointer.
  static char dictionary[8];
  return reinterpret_cast<keyed_dict*>(dictionary);
}

// Fixture whose helpers build the trees. The columns a (table 1) and b (table 2) are made afresh
// for each test.
class SubqueryPlan : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    // Must come first: the hooks, the installer table and the symbols below all need the control
    // block.
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
    hook(477, 20, reinterpret_cast<void*>(&on_sqxstep));
    hook(477, 22, reinterpret_cast<void*>(&on_sqlcexp));
    hook(477, 14, reinterpret_cast<void*>(&on_sqxdcre));
    hook(53, 4, reinterpret_cast<void*>(&on_sqlcode));
    for (auto& i : gcb->op_installers) i = &any_installer;
    g_dictionaries = 0;
    a = col("a", 1);
    b = col("b", 2);
  }
  // The running counter gives each symbol its own number: a gets 1, b gets 2, and a test's own
  // column starts at 3.
  sql_symbol* col(const char* name, int32_t table, uint16_t type = 1, uint16_t length = 8) {
    sql_symbol* s = planner_test::make_symbol(gcb, SYMK_V, name, type, length);
    s->number = ++numbers;
    xowxtgs(&s->tags, table);
    return s;
  }
  sql_node* sym(sql_symbol* s) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    // Character columns carry their length as a positive type, numeric ones -8: a three-byte
    // character column gives 3.
    n->type = static_cast<int16_t>(s->type == 2 ? s->length : -8);
    n->tags = s->tags;
    return n;
  }
  // The symbol order becomes the column order of the scan's object list. The table tag must match
  // the one given to col for those symbols.
  sql_node* scan(std::vector<sql_symbol*> symbols, int32_t table) {
    sql_node* l = node(NK_OBJ);
    for (sql_symbol* s : symbols) sqlset(gcb, l, -1, sym(s));
    sql_node* t = sqlaloc(gcb, NK_TABL);
    xowxtgs(&t->tags, table);
    sql_node* s = node(NK_SRC, {l, t});
    s->tags = tags_of({table});
    return s;
  }
  // A filter over table 1 (whose scan produces `a` and `more`) producing `a`, with `where`.
  sql_node* filter(sql_node* where, std::vector<sql_symbol*> more = {}) {
    sql_node* l = node(NK_OBJ);
    sqlset(gcb, l, -1, sym(a));
    // Puts a in front of the extra columns; the vector is passed by value, so the caller's list
    // does not change.
    more.insert(more.begin(), a);
    sql_node* f = node(NK_FIL, {l, scan(more, 1)});
    // The condition is child 2, the place where the ALL test looks for the node that replaced it.
    sqlset(gcb, f, 2, where);
    return f;
  }
  int32_t plan(sql_node* query) { return sqlbld_query(gcb, node(NK_SSEL, {query})); }
  // Valid only after a successful plan, since the parameters are reached through the step that
  // planning hangs on the item.
  subq_params* params(sql_node* item) { return static_cast<subq_params*>(qx_step(item)->method_params); }

  int32_t numbers = 0;
  sql_symbol* a = nullptr;
  sql_symbol* b = nullptr;
};

TEST_F(SubqueryPlan, TheItemsPlaceGivesItsMode) {
  struct Case {
    const char* what;
    uint16_t parent;
    // True puts the item second, after a; for the equality case that simply means the right-hand
    // operand.
    bool item_is_value_list;
    uint32_t mode;
  };
  const Case cases[] = {
      {"x IN (subquery)", NK_IN, true, SUBQ_IN},
      {"x NOT IN (subquery)", NK_NIN, true, SUBQ_IN},
      {"(subquery) IN (...)", NK_IN, false, SUBQ_SCALAR},
      {"EXISTS", NK_EXST, false, SUBQ_EXISTS},
      {"NOT EXISTS", NK_NEXS, false, SUBQ_EXISTS},
      {"x = (subquery)", NK_CEQ, true, SUBQ_SCALAR},
  };
  for (const Case& c : cases) {
    sql_node* inner = scan({b}, 2);
    sql_node* item = node(NK_SUBC, {inner});
    // EXISTS forms take the item alone. Otherwise the item is either the second child, after a, or
    // the first, followed by an empty set.
    sql_node* where = c.parent == NK_EXST || c.parent == NK_NEXS ? node(c.parent, {item})
                      : c.item_is_value_list                     ? node(c.parent, {sym(a), item})
                                                                 : node(c.parent, {item, node(NK_SET)});
    g_dictionaries = 0;
    ASSERT_EQ(plan(filter(where)), 1) << c.what;
    QxSt* st = qx_step(item);
    subq_params* p = params(item);
    EXPECT_EQ(p->mode, c.mode) << c.what;
    // An item without correlation arguments starts at -2; the correlated one in a later test
    // starts at -1.
    EXPECT_EQ(p->state, -2) << c.what;
    EXPECT_EQ(g_dictionaries, c.mode == SUBQ_IN ? 1 : 0) << c.what;
    // EXISTS needs no value, so its row is empty; the other modes take the 8 bytes of b.
    EXPECT_EQ(p->row_length, c.mode == SUBQ_EXISTS ? 0 : 8) << c.what;
    EXPECT_EQ(st->parent_expr, where) << c.what;
    // A plain value is read straight from the row the subquery produces, sharing its column array.
    // IN and EXISTS instead expose one 8-byte result column kept in the item's own parameters.
    if (c.mode == SUBQ_SCALAR) {
      EXPECT_EQ(st->rows[0], qx_step(inner)->produced_row) << c.what;
      EXPECT_EQ(st->produced, qx_step(inner)->produced) << c.what;
    } else {
      EXPECT_EQ(st->rows[0], &p->result) << c.what;
      ASSERT_EQ(st->produced_count, 1) << c.what;
      EXPECT_EQ(st->produced[0].length, 8) << c.what;
    }
    EXPECT_NE(qx_step(inner)->produced_row, nullptr) << c.what;
    // Reset so that the next case is planned with no current statement left over from this one.
    gcb->current_stmt = nullptr;
  }
}

// Here the subquery itself is the WHERE clause, so there is no expression node above it to record,
// and it is read as a plain value.
TEST_F(SubqueryPlan, ABareConditionHasNoParentExpression) {
  sql_node* item = node(NK_SUBC, {scan({b}, 2)});
  ASSERT_EQ(plan(filter(item)), 1);
  EXPECT_EQ(qx_step(item)->parent_expr, nullptr);
  EXPECT_EQ(params(item)->mode, SUBQ_SCALAR);
}

// Two arguments after the subquery, a 3-byte character column and a numeric one, are laid out in
// argument order. The filter's scan must also produce c, because the outer row supplies it.
TEST_F(SubqueryPlan, CorrelationArgumentsMakeTheCorrelationRow) {
  sql_symbol* c = col("c", 1, 2, 3);
  sql_node* item = node(NK_SUBC, {scan({b}, 2), sym(c), sym(a)});
  ASSERT_EQ(plan(filter(node(NK_EXST, {item}), {c})), 1);
  QxSt* st = qx_step(item);
  EXPECT_EQ(params(item)->state, -1);
  ASSERT_EQ(st->correlation_count, 2);
  EXPECT_EQ(st->correlation[0].offset, 0);
  EXPECT_EQ(st->correlation[0].type, 2);
  EXPECT_EQ(st->correlation[1].offset, 4);  // numeric, aligned past the 3 bytes of c
  EXPECT_EQ(st->correlation[1].source_offset, 4);
  // The numeric column starts at 4 and takes 8 bytes, so the row ends at 12.
  EXPECT_EQ(params(item)->correlation_length, 12);
  EXPECT_NE(st->rows[kStepRows - 1], nullptr);
}

// A numeric literal stands where a column symbol is required. Only a result other than 1 is
// checked, not a particular code.
TEST_F(SubqueryPlan, ACorrelationArgumentOfAnotherKindIsRefused) {
  sql_node* item = node(NK_SUBC, {scan({b}, 2), litn(1)});
  EXPECT_NE(plan(filter(node(NK_EXST, {item}))), 1);
}

// Checks both rewrites: the filter's condition becomes a new node with the comparison as its child
// 2, and the ALL clause turns into the spool in place, keeping its address.
TEST_F(SubqueryPlan, AnAllComparisonBecomesAnAnyAllStepOverASpool) {
  sql_node* inner = scan({b}, 2);
  sql_node* clause = node(NK_SALL, {inner});
  sql_node* item = node(NK_SUBC, {clause});
  sql_node* cmp = node(NK_CGT, {sym(a), item});
  sql_node* f = filter(cmp);
  ASSERT_EQ(plan(f), 1);
  sql_node* anyall = on_sqwget(f, 2);
  ASSERT_EQ(anyall->kind, NK_SUBA);
  EXPECT_EQ(on_sqwget(anyall, 2), cmp);
  EXPECT_EQ(params(anyall)->mode, SUBQ_ALL);
  EXPECT_EQ(qx_step(anyall)->parent_expr, nullptr);
  EXPECT_EQ(qx_step(anyall)->produced_count, 1);
  ASSERT_EQ(clause->kind, NK_STJ);
  EXPECT_EQ(clause->count, 2);
  EXPECT_EQ(on_sqwget(clause, 1), inner);
  ASSERT_NE(on_sqwget(clause, 0), nullptr);
  // The spool has an object list of its own instead of sharing the node of the scan below it.
  EXPECT_NE(on_sqwget(clause, 0), on_sqwget(inner, 0));
  EXPECT_EQ(params(item)->mode, SUBQ_ALL);
  // The item reads from the spool's row, not from the scan's, though both carry the same column.
  EXPECT_EQ(qx_step(item)->rows[0], qx_step(clause)->produced_row);
  EXPECT_EQ(qx_step(item)->parent_expr, cmp);
}

// Runs the same EXISTS query twice; the only difference is the argument a, which makes the item
// correlated.
TEST_F(SubqueryPlan, APassThroughQueryIsSpooledOnlyWhenCorrelated) {
  for (bool correlated : {false, true}) {
    sql_node* l = node(NK_OBJ);
    sqlset(gcb, l, -1, sym(b));
    sql_node* extr = node(NK_EXTR, {l});
    sql_node* item = correlated ? node(NK_SUBC, {extr, sym(a)}) : node(NK_SUBC, {extr});
    ASSERT_EQ(plan(filter(node(NK_EXST, {item}))), 1) << correlated;
    // Cleared before the checks because the uncorrelated pass leaves the loop body early through
    // continue.
    gcb->current_stmt = nullptr;
    sql_node* top = on_sqwget(item, 0);
    EXPECT_EQ(top == extr, true);  // the node in the tree keeps its place
    if (!correlated) {
      EXPECT_EQ(top->kind, NK_EXTR);
      continue;
    }
    ASSERT_EQ(top->kind, NK_STJ);
    // The pass-through query now lives in another node below the spool, while its old address
    // holds the spool.
    sql_node* moved = on_sqwget(top, 1);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->kind, NK_EXTR);
    // The step must point back to the moved node; a pointer to the old address would now lead to
    // the spool.
    EXPECT_EQ(qx_step(moved)->plan_node, moved);
    EXPECT_NE(qx_step(top), qx_step(moved));
    EXPECT_EQ(std::string(qx_step(top)->name, 6), "sqxstj");
  }
}

}  // namespace
