// Grouping tests: GROUP BY variables across symbol kinds, expressions computable from
// the grouping items, references to summary results, and the step-level answer.
#include "tests/semantic/tree_support.h"

#include "semantic/sqlgroup.h"

namespace {

using tree_test::TreeTest;

class Grouping : public TreeTest {
 protected:
  sql_symbol* sym(sql_node* n) { return as_sym(n)->symbol; }
  // Makes an M symbol that has its own name and number and stands for column_ref.
  sql_node* mref(const char* name, sql_node* column_ref, int32_t number) {
    sql_node* m = sqlaloc(gcb, 0);
    sqlsymm(gcb, name_leaf(NK_ANAM, name, number), column_ref, m, nullptr, 0, nullptr, nullptr, nullptr, 0);
    return m;
  }
  sql_node* eref(const char* name, int32_t number, int32_t table_number) {
    // Static, so the descriptor is still there after the call returns. The 8 slots are picked by
    // number % 8, so numbers 1 and 9 would share one; a test must keep its numbers apart.
    static qen::ds::var_desc descs[8];
    qen::ds::var_desc& d = descs[number % 8];
    d = {};
    d.number = number;
    d.type = 1;
    d.length = 8;
    d.name = name;
    d.name_length = static_cast<int16_t>(std::strlen(name));
    sql_node* n = sqlaloc(gcb, 0);
    sql_symbol* s = sqlsyme(gcb, n, this, &d, 0, nullptr);
    // The table number goes into the tags, which is how e1 and e3 below differ despite their equal
    // names.
    xowxtgs(&s->tags, table_number);
    return n;
  }
};

TEST_F(Grouping, GroupByVariableAcrossKinds) {
  ds_ref* t1 = table(1);
  sql_node* a = column("A", 1, t1);
  sql_node* b = column("B", 2, t1);
  sql_node* ma = mref("AA", column("A", 1, t1), 5);
  sql_node* e1 = eref("E", 1, 3);
  sql_node* e2 = eref("E", 2, 3);  // same name and tags, another symbol
  sql_node* e3 = eref("E", 3, 4);  // other tags
  sql_node* group = node(NK_GRP, {column("A", 1, t1), e1});
  EXPECT_EQ(is_groupby_var(sym(a), group, 2), 1);
  EXPECT_EQ(is_groupby_var(sym(b), group, 2), 0);
  EXPECT_EQ(is_groupby_var(sym(ma), group, 2), 1);  // an M standing for a grouping column
  EXPECT_EQ(is_groupby_var(sym(e2), group, 2), 1);
  EXPECT_EQ(is_groupby_var(sym(e3), group, 2), 0);
  // The matching e1 is the second item, so a count of 1 hides it from e2.
  EXPECT_EQ(is_groupby_var(sym(e2), group, 1), 0);  // only the first count items
  sql_node* by_m = node(NK_GRP, {mref("AA", column("A", 1, t1), 5)});
  EXPECT_EQ(is_groupby_var(sym(a), by_m, 1), 1);  // a column whose M is grouped
}

// is_aggr asks whether an expression can be computed from the grouping items, sqlrsf whether it
// refers to a summary result. The summary g is built over the ungrouped B yet gives 1 for both; B
// by itself gives 0.
TEST_F(Grouping, ComputableFromGroupByAndSummaryReferences) {
  ds_ref* t1 = table(1);
  sql_node* group = node(NK_GRP, {column("A", 1, t1)});
  sql_symbol* b = sym(column("B", 2, t1));
  sql_node* g = sqlaloc(gcb, 0);
  sqlsymg(gcb, g, 8, 0, b, -8, nullptr);
  sql_node* item = sqlaloc(gcb, NK_ANAM);
  leaf_set_name(item, "X", 1);
  as_name(item)->number = 1;
  // X is A * 2, so with A grouped it can be computed, though X itself is not a grouping item.
  sql_node* def = node(NK_AMUL, {column("A", 1, t1), litn(2)});
  sqlsyma(gcb, item, def, nullptr, 0, nullptr, nullptr, 0, 0);
  struct { sql_node* e; int32_t aggr; int32_t refers; } cases[] = {
      {litn(1), 1, 0},
      {column("A", 1, t1), 1, 0},
      {column("B", 2, t1), 0, 0},
      {g, 1, 1},
      {node(NK_AADD, {column("A", 1, t1), g}), 1, 1},
      {node(NK_AADD, {column("B", 2, t1), litn(1)}), 0, 0},
      {item, 1, 0},  // through the item's definition
      {node(NK_AADD, {item, litn(1)}), 1, 0},
      // A subquery step is not entered.
      {node(NK_EXST, {node(NK_SLCT, {node(NK_OBJ, {column("B", 2, t1), g})})}), 1, 0},
  };
  int i = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(is_aggr(gcb, c.e, group, 1), c.aggr) << i;
    EXPECT_EQ(sqlrsf(gcb, c.e), c.refers) << i;
    ++i;
  }
}

TEST_F(Grouping, StepNeedsRemergeWhenAColumnIsNotGrouped) {
  ds_ref* t1 = table(1);
  sql_node* g = sqlaloc(gcb, 0);
  sqlsymg(gcb, g, 8, 0, as_sym(column("B", 2, t1))->symbol, -8, nullptr);
  // Slot 1 stays null, having goes into slot 2 and the grouping list into slot 3.
  auto step = [&](sql_node* select_item, sql_node* having) {
    return node(NK_SLCT, {node(NK_OBJ, {select_item}), nullptr, having, node(NK_GRP, {column("A", 1, t1)})});
  };
  // -1 is neither answer, so the check after the first call proves that sqlprmd stored one.
  int32_t refers = -1;
  // HAVING on a column that is not grouped.
  EXPECT_EQ(sqlprmd(gcb, step(column("A", 1, t1), node(NK_CGT, {column("B", 2, t1), litn(0)})), &refers), 1);
  EXPECT_EQ(refers, 0);
  EXPECT_EQ(sqlprmd(gcb, step(column("A", 1, t1), node(NK_CGT, {g, litn(0)})), &refers), 0);
  EXPECT_EQ(sqlprmd(gcb, step(g, nullptr), &refers), 0);
  EXPECT_EQ(refers, 1);
  // The ungrouped B in the select list is enough by itself to give 1, with no HAVING needed.
  EXPECT_EQ(sqlprmd(gcb, step(column("B", 2, t1), nullptr), &refers), 1);
}

}  // namespace
