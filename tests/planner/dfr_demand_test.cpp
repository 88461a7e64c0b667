// Column demand on hand-built step chains: what each kind of reference demands of the
// input, where a calculated column is evaluated, the WHERE's columns, subquery arguments,
// constant aliases in joins, and the whole-list demands of top and dictionary steps.
#include "tests/planner/dfr_support.h"

namespace {

using dfr_test::DemandTest;

class Demand : public DemandTest {};

TEST_F(Demand, KindTableDecidesWhatIsDemandedOfTheInput) {
  const struct {
    uint16_t kind;
    bool appended;
    bool error;
  } cases[] = {
      {SYMK_V, true, false}, {SYMK_R, true, false}, {SYMK_B, true, false}, {SYMK_E, true, false},
      {SYMK_M, true, false}, {SYMK_A, true, false}, {SYMK_U, true, false}, {SYMK_G, true, false},
      {SYMK_S, false, false}, {SYMK_N, false, false}, {SYMK_F, false, false}, {0, false, true},
      {12, false, true},
  };
  for (const auto& c : cases) {
    log.clear();
    gcb->status_flags = 0;
    sql_symbol* s = symbol(c.kind, "k");
    if (c.kind == SYMK_A || c.kind == SYMK_U) s->owner = expr(NK_AADD, {sym(symbol(SYMK_V, "x")), litn(1)});
    sql_node* input = step(NK_FIL, {obj(), scan()});
    sql_node* fil = step(NK_FIL, {obj({marked(s)}), input});
    push_by_kind(gcb, child(child(fil, 0), 0), s, input, fil, 1, 1, 0);
    const std::vector<sql_symbol*> got = symbols(child(input, 0));
    EXPECT_EQ(got.size(), c.appended ? 1u : 0u) << "kind " << c.kind;
    if (c.appended && !got.empty()) {
      EXPECT_EQ(got[0], s) << "kind " << c.kind;
      EXPECT_TRUE(is_marked(child(child(input, 0), 0)));
    }
    EXPECT_EQ(count(105), c.error ? 1 : 0) << "kind " << c.kind;
    EXPECT_EQ(gcb->status_flags, c.error ? SQ_ERROR : 0u) << "kind " << c.kind;
  }
}

TEST_F(Demand, AScanDeliversTableColumnsOnly) {
  // An alias, a summary result or a dictionary column is never appended to a scan.
  for (uint16_t kind : {SYMK_A, SYMK_G, SYMK_B, SYMK_E}) {
    sql_node* src = scan();
    sql_node* fil = step(NK_FIL, {obj(), src});
    push_sym(gcb, nullptr, symbol(kind, "k"), src, fil, 0);
    EXPECT_EQ(child(src, 0)->count, 0) << kind;
  }
}

TEST_F(Demand, ColumnOfTheWhereOnlyIsDeliveredBelowTheStep) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* y = symbol(SYMK_V, "y");
  sql_node* src = scan();
  sql_node* fil = step(NK_FIL, {obj({marked(x)}), src, expr(NK_CGT, {sym(y), litn(2)})});
  dfr_push(gcb, fil, src, 0);
  EXPECT_EQ(symbols(child(src, 0)), (std::vector<sql_symbol*>{x, y}));
  EXPECT_TRUE(is_marked(child(child(src, 0), 0)));
  EXPECT_TRUE(is_marked(child(child(src, 0), 1)));
  EXPECT_EQ(symbols(child(fil, 0)), (std::vector<sql_symbol*>{x}));
  // The same column demanded twice is delivered once.
  dfr_push(gcb, fil, src, 0);
  EXPECT_EQ(child(src, 0)->count, 2);
}

TEST_F(Demand, UnmarkedSelectItemsAndItemsInsideAssignmentsDemandNothing) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* y = symbol(SYMK_V, "y");
  sql_symbol* a = alias("a", sym(y));
  sql_node* src = scan();
  // x unmarked; a's ASGN unmarked, so y (inside it) is not demanded either.
  sql_node* fil = step(NK_FIL, {obj({sym(x), asgn(a, expr(NK_AADD, {sym(y), litn(1)}), 0)}), src});
  dfr_push(gcb, fil, src, 0);
  EXPECT_EQ(child(src, 0)->count, 0);
}

TEST_F(Demand, AliasOnlyInTheSelectListOfAFilterOverAScanIsPushedAsAnExpression) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_node* def = expr(NK_AADD, {sym(x), litn(1)});
  sql_symbol* a = alias("a", def);
  sql_node* src = scan();
  sql_node* fil = step(NK_FIL, {obj({asgn(a, def)}), src});
  dfr_push(gcb, fil, src, 1);
  EXPECT_EQ(symbols(child(src, 0)), (std::vector<sql_symbol*>{x}));
  EXPECT_TRUE(is_marked(child(child(src, 0), 0)));
  EXPECT_NE(a->symbol_class & kSymbolPushedExpr, 0u);
}

TEST_F(Demand, AliasUsedInTheWhereOfALowerStepIsPushedAsAColumn) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_node* def = expr(NK_AADD, {sym(x), litn(1)});
  sql_symbol* a = alias("a", def);
  sql_node* src = scan();
  sql_node* lower = step(NK_FIL, {obj(), src, expr(NK_CGT, {sym(a), litn(2)})});
  sql_node* middle = step(NK_FIL, {obj(), lower});
  sql_node* top = step(NK_FIL, {obj({marked(a)}), middle});
  dfr_push(gcb, top, middle, 1);
  EXPECT_EQ(symbols(child(middle, 0)), (std::vector<sql_symbol*>{a}));
  EXPECT_TRUE(is_marked(child(child(middle, 0), 0)));
  EXPECT_EQ(a->symbol_class & kSymbolPushedExpr, 0u);
  // Nothing of it reaches the scan from up here.
  EXPECT_EQ(child(src, 0)->count, 0);
}

TEST_F(Demand, CalculatedReferenceKeepsTheAliasWithTheStep) {
  // a = x + 1, b = CALCULATED a * 2: b's expression is evaluated where b is.
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_node* a_def = expr(NK_AADD, {sym(x), litn(1)});
  sql_symbol* a = alias("a", a_def);
  sql_node* b_def = expr(NK_AMUL, {sym(a, kSymCalculated), litn(2)});
  sql_symbol* b = alias("b", b_def);
  sql_node* src = scan();
  sql_node* middle = step(NK_FIL, {obj(), src});
  sql_node* top = step(NK_FIL, {obj({asgn(b, b_def)}), middle});
  dfr_push(gcb, top, middle, 1);
  // b goes as an expression; a's own expression is expanded here: x comes from below.
  EXPECT_EQ(symbols(child(middle, 0)), (std::vector<sql_symbol*>{x}));
  EXPECT_NE(b->symbol_class & kSymbolPushedExpr, 0u);
}

TEST_F(Demand, AliasDefinedInAnInlineViewIsFoundThereAndMarked) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_node* def = expr(NK_AADD, {sym(x), litn(1)});
  sql_symbol* a = alias("a", def);
  sql_node* view = step(NK_ILVW, {obj({asgn(a, def, 0)}), scan()});
  sql_node* top = step(NK_FIL, {obj({marked(a)}), view});
  dfr_push(gcb, top, view, 1);
  ASSERT_EQ(child(view, 0)->count, 1);
  EXPECT_EQ(child(child(view, 0), 0)->kind, NK_ASGN);
  EXPECT_TRUE(is_marked(child(child(view, 0), 0)));
  EXPECT_EQ(a->symbol_class & kSymbolPushedExpr, 0u);
}

TEST_F(Demand, SummaryAliasOfAnAggrIsEvaluatedThereWithItsOwnResults) {
  // AGGR: total = sum(x) * 2, where sum(x) is this step's summary result g.
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* g = symbol(SYMK_G, "#TEMG001");
  g->owner = x;
  sql_node* def = expr(NK_AMUL, {sym(g), litn(2)});
  sql_symbol* total = alias("total", def);
  sql_node* input = step(NK_FIL, {obj(), scan()});
  sql_node* results = node(NK_TLST, {sym(g)});
  sql_node* aggr = step(NK_AGGR, {obj({asgn(total, def)}), input, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  nullptr, results});
  dfr_push(gcb, aggr, input, 1);
  EXPECT_NE(as_sym(child(child(child(aggr, 0), 0), 0))->flags & kSymOwnStatistic, 0u);
  EXPECT_NE(total->symbol_class & kSymbolPushedExpr, 0u);
  // The summary's argument comes from below, not the alias.
  EXPECT_EQ(symbols(child(input, 0)), (std::vector<sql_symbol*>{x}));
  EXPECT_EQ(find_stat(aggr, g), 1);
  EXPECT_EQ(find_stat(input, g), 0);
  // Through another alias too.
  sql_symbol* outer = alias("outer", expr(NK_AADD, {sym(total), litn(1)}));
  EXPECT_EQ(has_stat(gcb, aggr, sym(outer)), 1);
  EXPECT_EQ(has_stat(gcb, aggr, sym(x)), 0);
}

TEST_F(Demand, CountWithoutArgumentDemandsTheRowCount) {
  sql_symbol* g = symbol(SYMK_G, "#TEMG002");
  sql_node* input = step(NK_FIL, {obj(), scan()});
  sql_node* aggr = step(NK_AGGR, {obj({marked(g)}), input, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                  node(NK_TLST, {sym(g)})});
  dfr_push(gcb, aggr, input, 1);
  const std::vector<sql_symbol*> got = symbols(child(input, 0));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0]->kind, SYMK_N);
}

TEST_F(Demand, ConstantAliasInAJoinComesFromTheFirstInputThatDeliversIt) {
  sql_node* def = litn(7);
  sql_symbol* k = alias("k", def);  // no tables
  sql_node* left = step(NK_FIL, {obj({sym(symbol(SYMK_V, "x"))}), scan()});
  sql_node* right = step(NK_FIL, {obj({asgn(k, def, 0)}), scan({2})}, {2});
  sql_node* from = node(NK_FROM, {left, right});
  from->tags = tags_of({1, 2});
  push_asym(gcb, nullptr, k, from, step(NK_JOIN, {obj(), from}, {1, 2}), 1, 0, 0);
  EXPECT_EQ(child(left, 0)->count, 1);
  EXPECT_FALSE(is_marked(child(child(left, 0), 0)));
  ASSERT_EQ(child(right, 0)->count, 1);
  EXPECT_TRUE(is_marked(child(child(right, 0), 0)));
}

TEST_F(Demand, OuterJoinAliasIsTakenFromTheJoinBelowThatDeliversIt) {
  // OTRJ (full) over (JOIN over (FIL t1, FIL t2), FIL t3): the alias of t2 is delivered
  // by t2's filter, and the inner JOIN gets a column for it.
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* y = symbol(SYMK_V, "y", {2});
  sql_node* def = expr(NK_AADD, {sym(y), litn(1)});
  sql_symbol* a = alias("a", def);
  sql_node* t1 = step(NK_FIL, {obj(), scan()});
  sql_node* t2 = step(NK_FIL, {obj({asgn(a, def, 0)}), scan({2})}, {2});
  sql_node* inner_from = node(NK_FROM, {t1, t2});
  inner_from->tags = tags_of({1, 2});
  sql_node* join = step(NK_JOIN, {nullptr, inner_from}, {1, 2});
  sql_node* t3 = step(NK_FIL, {obj(), scan({3})}, {3});
  sql_node* from = node(NK_FROM, {join, t3});
  from->tags = tags_of({1, 2, 3});
  sql_node* tag = sqlaloc(gcb, NK_JTAG);
  as_jtag(tag)->code = JT_FULL;
  tag->tags = from->tags;
  sql_node* use = marked(a);
  sql_node* otrj = step(NK_OTRJ, {obj({use}), from, nullptr, nullptr, tag}, {1, 2, 3});
  push_asym(gcb, use, a, from, otrj, 5, 1, 0);
  EXPECT_TRUE(is_marked(child(child(t2, 0), 0)));
  EXPECT_EQ(symbols(child(join, 0)), (std::vector<sql_symbol*>{a}));
  EXPECT_TRUE(is_marked(child(child(join, 0), 0)));
  EXPECT_EQ(child(t3, 0)->count, 0);
  EXPECT_EQ(child(t1, 0)->count, 0);
  EXPECT_EQ(a->symbol_class & kSymbolPushedExpr, 0u);
  // An alias over every table of the list is not the business of one member.
  sql_symbol* all = alias("all", expr(NK_AADD, {sym(x), sym(symbol(SYMK_V, "z", {2, 3}))}));
  all->tags = from->tags;
  EXPECT_EQ(push_join_sym(gcb, nullptr, all, from), 0);
}

TEST_F(Demand, OuterJoinTagDecidesBetweenTheColumnDecisionAndTheJoinSearch) {
  // A left or right join whose tag covers the alias takes the column decision: the
  // alias, defined below, is demanded of the member as a column (the member passes it
  // on later). A full join, or one under the standard missing-value rules, searches the
  // members instead and marks the definition now.
  const struct {
    int32_t code;
    bool definition_marked;
  } cases[] = {{JT_LEFT, false}, {JT_RIGHT + JT_NATURAL, false}, {JT_FULL, true}, {JT_LEFT + JT_ANSIMISS, true}};
  for (const auto& c : cases) {
    sql_node* def = expr(NK_AADD, {sym(symbol(SYMK_V, "y", {2})), litn(1)});
    sql_symbol* a = alias("a", def);
    sql_node* t2 = step(NK_FIL, {obj({asgn(a, def, 0)}), scan({2})}, {2});
    sql_node* join = step(NK_JOIN, {obj(), node(NK_FROM, {step(NK_FIL, {obj(), scan()}), t2})}, {1, 2});
    child(join, 1)->tags = tags_of({1, 2});
    sql_node* from = node(NK_FROM, {join, step(NK_FIL, {obj(), scan({3})}, {3})});
    from->tags = tags_of({1, 2, 3});
    sql_node* tag = sqlaloc(gcb, NK_JTAG);
    as_jtag(tag)->code = c.code;
    tag->tags = from->tags;
    sql_node* use = marked(a);
    sql_node* otrj = step(NK_OTRJ, {obj({use}), from, nullptr, nullptr, tag}, {1, 2, 3});
    push_asym(gcb, use, a, from, otrj, 5, 1, 0);
    EXPECT_EQ(symbols(child(join, 0)), (std::vector<sql_symbol*>{a})) << c.code;
    EXPECT_EQ(is_marked(child(child(t2, 0), 0)), c.definition_marked) << c.code;
  }
}

TEST_F(Demand, UnresolvedNameIsReportedOnceTheStatementHasNotFailedOnItAlone) {
  const struct {
    uint32_t status_before;
    int messages;
  } cases[] = {{0, 1}, {SQ_ERROR, 0}, {SQ_ERROR | SQ_NOTE, 1}};
  for (const auto& c : cases) {
    log.clear();
    gcb->status_flags = c.status_before;
    sql_node* src = scan();
    sql_node* fil = step(NK_FIL, {obj(), src, expr(NK_CGT, {name_leaf(NK_NAME, "nosuch"), litn(1)})});
    dfr_push(gcb, fil, src, 0);
    EXPECT_EQ(count(110), c.messages) << c.status_before;
    EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
  }
}

TEST_F(Demand, SubqueryArgumentsAreDemandedAndItsListDeliveredWhole) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* inner = symbol(SYMK_V, "i", {2});
  sql_symbol* unused = symbol(SYMK_V, "u", {2});
  sql_node* src = scan();
  sql_node* sub_list = obj({sym(inner), node(NK_STAR), expr(NK_AADD, {sym(unused), litn(1)}), litn(3)});
  sql_node* subquery = step(NK_FIL, {sub_list, scan({2})}, {2});
  sql_node* subc = node(NK_SUBC, {subquery, sym(x)});
  sql_node* fil = step(NK_FIL, {obj(), src, node(NK_EXST, {subc})});
  dfr_push(gcb, fil, src, 0);
  // The correlated argument comes from the scan.
  EXPECT_EQ(symbols(child(src, 0)), (std::vector<sql_symbol*>{x}));
  // STAR gone, column marked, expression a marked temporary column; the literal stays.
  sql_node* list = child(subquery, 0);
  ASSERT_EQ(list->count, 3);
  EXPECT_TRUE(is_marked(child(list, 0)));
  ASSERT_EQ(child(list, 1)->kind, NK_SYM);
  EXPECT_TRUE(is_marked(child(list, 1)));
  EXPECT_EQ(as_sym(child(list, 1))->symbol->kind, SYMK_A);
  EXPECT_EQ(child(list, 2)->kind, NK_LITN);
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(Demand, DemandAllMakesEveryItemAMarkedColumn) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* a = alias("a", sym(x));
  sql_node* list = obj({sym(x), node(NK_STAR), asgn(a, sym(x), 0), litn(1), expr(NK_AADD, {sym(x), litn(2)})});
  demand_all(gcb, list);
  ASSERT_EQ(list->count, 5);
  EXPECT_TRUE(is_marked(child(list, 0)));
  EXPECT_EQ(child(list, 1), nullptr);
  EXPECT_TRUE(is_marked(child(list, 2)));
  for (int32_t i : {3, 4}) {
    sql_node* item = child(list, i);
    ASSERT_EQ(item->kind, NK_ASGN) << i;
    EXPECT_TRUE(is_marked(item)) << i;
    EXPECT_EQ(as_sym(child(item, 0))->symbol->kind, SYMK_A) << i;
  }
  EXPECT_EQ(child(child(list, 3), 1)->kind, NK_LITN);
}

TEST_F(Demand, DictionaryStepDeliversTheColumnsOfItsOwnWhere) {
  sql_symbol* name = symbol(SYMK_B, "libname");
  sql_symbol* kind = symbol(SYMK_B, "memtype");
  sql_node* sobt = sqlaloc(gcb, NK_SOBT);
  sql_node* sob = step(NK_SOB, {obj({marked(name)}), sobt,
                                expr(NK_LAND, {expr(NK_CEQ, {sym(name), litc("WORK")}),
                                               expr(NK_CEQ, {sym(kind), litc("DATA")})})});
  demand_sob(gcb, sob);
  EXPECT_EQ(symbols(child(sob, 0)), (std::vector<sql_symbol*>{name, kind}));
  EXPECT_TRUE(is_marked(child(child(sob, 0), 1)));
}

TEST_F(Demand, ModifiedColumnDemandsTheColumnWhenOnlyItIsDeliveredBelow) {
  // m is a relabelled x; the input delivers x, not m: below the top, x is demanded.
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* m = symbol(SYMK_M, "x");
  m->word3 = sym(x);
  sql_node* input = step(NK_FIL, {obj({sym(x)}), scan()});
  sql_node* fil = step(NK_FIL, {obj(), input});
  sql_node* use = sym(m);
  push_sym(gcb, use, m, input, fil, 0);
  EXPECT_EQ(symbols(child(input, 0)), (std::vector<sql_symbol*>{x}));
  EXPECT_TRUE(is_marked(child(child(input, 0), 0)));
  EXPECT_TRUE(is_marked(use));
  // At the top step the reference stays with m itself.
  sql_node* input2 = step(NK_FIL, {obj({sym(x)}), scan()});
  push_sym(gcb, sym(m), m, input2, step(NK_FIL, {obj(), input2}), 1);
  EXPECT_EQ(symbols(child(input2, 0)), (std::vector<sql_symbol*>{x, m}));
}

}  // namespace
