// GROUP BY and ORDER BY items of the data-flow pass: positions checked against the
// select list and replaced by its columns, expressions made temporary columns of the
// input, and summary functions named by GROUP BY refused.
#include "tests/planner/dfr_support.h"

namespace {

class ClauseItems : public dfr_test::DemandTest {
 protected:
  // A select list of n columns x0.. of table 1.
  sql_node* columns(int32_t n) {
    sql_node* list = obj();
    for (int32_t i = 0; i < n; ++i) sqlset(gcb, list, -1, sym(symbol(SYMK_V, ("x" + std::to_string(i)).c_str())));
    return list;
  }
};

TEST_F(ClauseItems, PositionsOutsideTheSelectListAreReported) {
  const struct {
    uint16_t step;
    int32_t position;  // as written, from 1
    int32_t message;
    int32_t first, second;
  } cases[] = {
      {NK_AGGR, 0, 103, 0, 0}, {NK_SORT, 0, 104, 0, 0}, {NK_SORT, 5, 102, 4, 5},
      {NK_AGGR, 9, 101, 4, 9}, {NK_AGGR, -2, 103, 0, 0},
  };
  for (const auto& c : cases) {
    log.clear();
    gcb->status_flags = 0;
    sql_node* list = columns(4);
    sql_node* input = step(NK_FIL, {obj(), scan()});
    sql_node* holder = node(NK_GRP, {litn(c.position)});
    sql_node* s = step(c.step, {list, input, nullptr, holder});
    dfr_temp(gcb, holder, 0, list, c.position - 1, input, s);
    ASSERT_EQ(log.size(), 1u) << c.position;
    EXPECT_EQ(log[0].number, c.message);
    EXPECT_EQ(log[0].first, c.first);
    EXPECT_EQ(log[0].second, c.second);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
    EXPECT_EQ(child(holder, 0)->kind, NK_LITN);
  }
}

TEST_F(ClauseItems, PositionBecomesTheColumnAtThatPosition) {
  sql_node* list = columns(3);
  sql_node* key = litn(2);
  sql_node* asc = node(NK_ASC, {key});
  sql_node* sort = step(NK_SORT, {list, step(NK_FIL, {columns(3), scan()}), nullptr, node(NK_ORDR, {asc})});
  as_sym(child(list, 1))->flags |= kSymModifiedItem;
  dfr_temp(gcb, asc, 0, list, 1, child(sort, 1), sort);
  // The key node itself now is the column (its holders keep it).
  ASSERT_EQ(child(asc, 0), key);
  ASSERT_EQ(key->kind, NK_SYM);
  EXPECT_EQ(as_sym(key)->symbol, as_sym(child(list, 1))->symbol);
  EXPECT_EQ(as_sym(key)->flags & kSymModifiedItem, 0u);
  EXPECT_TRUE(log.empty());
}

TEST_F(ClauseItems, PositionOfAnExpressionMovesItIntoTheInput) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_node* expression = expr(NK_AADD, {sym(x), litn(1)});
  sql_node* list = obj({sym(symbol(SYMK_V, "y")), expression});
  sql_node* input = step(NK_FIL, {obj(), scan()});
  sql_node* grp = node(NK_GRP, {litn(2)});
  sql_node* aggr = step(NK_AGGR, {list, input, nullptr, grp});
  dfr_temp(gcb, grp, 0, list, 1, input, aggr);
  // The input evaluates it as a marked temporary column ...
  sql_node* moved = child(child(input, 0), 0);
  ASSERT_EQ(moved->kind, NK_ASGN);
  EXPECT_EQ(child(moved, 1), expression);
  EXPECT_TRUE(is_marked(moved));
  sql_symbol* temp = as_sym(child(moved, 0))->symbol;
  EXPECT_EQ(temp->kind, SYMK_A);
  // ... that the select list and the GROUP BY item now name.
  EXPECT_EQ(symbols(list)[1], temp);
  EXPECT_EQ(as_sym(child(grp, 0))->symbol, temp);
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(ClauseItems, GroupByPositionOfASummaryIsRefused) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* g = symbol(SYMK_G, "#TEMG001");
  g->owner = x;
  // GROUP BY 1 where item 1 is sum(x) AS total, and GROUP BY 2 where item 2 is sum(x) * 2.
  sql_symbol* total = alias("total", sym(g));
  for (int32_t position : {1, 2}) {
    log.clear();
    gcb->status_flags = 0;
    sql_node* list = obj({asgn(total, sym(g)), expr(NK_AMUL, {sym(g), litn(2)})});
    sql_node* input = step(NK_FIL, {obj({sym(x)}), scan()});
    sql_node* grp = node(NK_GRP, {litn(position)});
    sql_node* aggr = step(NK_AGGR, {list, input, nullptr, grp});
    dfr_temp(gcb, grp, 0, list, position - 1, input, aggr);
    ASSERT_EQ(log.size(), 2u) << position;
    EXPECT_EQ(log[0].number, 100);
    EXPECT_EQ(log[1].number, 28);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
  }
}

TEST_F(ClauseItems, GroupByPositionOfAColumnDeliveredBelowIsAccepted) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* a = alias("a", sym(x));
  sql_node* list = obj({asgn(a, sym(x))});
  sql_node* input = step(NK_FIL, {obj({sym(x)}), scan()});
  sql_node* grp = node(NK_GRP, {litn(1)});
  dfr_temp(gcb, grp, 0, list, 0, input, step(NK_AGGR, {list, input, nullptr, grp}));
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(as_sym(child(grp, 0))->symbol, a);
}

TEST_F(ClauseItems, ExpressionItemBecomesATemporaryColumnOfTheInput) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_node* expression = expr(NK_AMUL, {sym(x), litn(2)});
  sql_node* desc = node(NK_DESC, {expression});
  sql_node* input = step(NK_FIL, {obj({sym(x)}), scan()});
  sql_node* sort = step(NK_SORT, {obj({sym(x)}), input, nullptr, node(NK_ORDR, {desc})});
  dfr_temp_expr(gcb, desc, 0, input, sort);
  ASSERT_EQ(child(input, 0)->count, 2);
  sql_node* moved = child(child(input, 0), 1);
  ASSERT_EQ(moved->kind, NK_ASGN);
  EXPECT_EQ(child(moved, 1), expression);
  EXPECT_TRUE(is_marked(moved));
  ASSERT_EQ(child(desc, 0)->kind, NK_SYM);
  EXPECT_EQ(as_sym(child(desc, 0))->symbol, as_sym(child(moved, 0))->symbol);
  // Without a select list below, the step keeps the expression and evaluates it itself.
  sql_node* from = node(NK_FROM, {step(NK_FIL, {obj(), scan()})});
  sql_node* kept = expr(NK_AMUL, {sym(x), litn(3)});
  sql_node* grp = node(NK_GRP, {kept});
  dfr_temp_expr(gcb, grp, 0, from, step(NK_AGGR, {obj(), from, nullptr, grp}));
  EXPECT_EQ(child(grp, 0), kept);
  EXPECT_EQ(from->count, 1);
}

}  // namespace
