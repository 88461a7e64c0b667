// The select-list pass followed by typing: A and M symbols, CALCULATED chains, alias
// references, INTO checks; and the data-flow pass's alias, column-match and construct
// tests on the trees it leaves.
#include "planner/dfl_tests.h"
#include "semantic/sqlslst.h"
#include "semantic/sqltype.h"
#include "tests/semantic/typing_support.h"

namespace {

using typing_test::TypingTest;

// Builds select items by hand, runs the passes and then reads the symbols that were put in place
// of the names.
class SelectList : public TypingTest {
 protected:
  // The name is child 0 and the value child 1; the nested kid calls in the tests depend on this
  // order.
  sql_node* asgn(sql_node* name, sql_node* value) { return node(NK_ASGN, {name, value}); }
  sql_node* alias(const char* name, int32_t number = 0) { return name_leaf(NK_ANAM, name, number); }
  // Gives null for a leaf that was not resolved, so a failed pass shows up as a null symbol and
  // the leaf is never read as the wrong kind.
  const sql_symbol* sym(const sql_node* n) { return n && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr; }
  // SELECT items FROM t; the statement typed after the pass.
  sql_node* run(std::vector<sql_node*> items, sql_node* where = nullptr, uint16_t stmt = NK_SSEL) {
    // The step must hang under a statement before the passes run. sqlasgn comes first because
    // sqltype needs the symbols it makes. Both edit the tree in place, so the returned step and
    // the nodes a test kept show the result.
    sql_node* s = step(NK_SLCT, items, {}, where, tags_of({1}));
    statement(stmt, s);
    sqlasgn(gcb);
    sqltype(gcb);
    return s;
  }
};

// y is x + 1 and z is CALCULATED y * 2, both numeric with symbol type 1. w joins a 4-character
// column to a 2-character literal, so it is character, type 2, with length 4 + 2 = 6.
TEST_F(SelectList, CalculatedChainIsResolvedAndTyped) {
  ds_ref* t = table(1);
  sql_node* s = run({asgn(alias("y"), node(NK_AADD, {column("x", 1, t), litn(1)})),
                     asgn(alias("z"), node(NK_AMUL, {name_leaf(NK_XNAM, "y"), litn(2)})),
                     asgn(alias("w"), node(NK_CONC, {column("c", 2, t, 4), litc("ab")}))});
  sql_node* list = kid(s, 0);
  const sql_symbol* y = sym(kid(kid(list, 0), 0));
  const sql_symbol* z = sym(kid(kid(list, 1), 0));
  const sql_symbol* w = sym(kid(kid(list, 2), 0));
  ASSERT_TRUE(y && z && w);
  EXPECT_EQ(y->kind, SYMK_A);
  EXPECT_EQ(y->type, 1);
  EXPECT_EQ(y->length, 8);
  EXPECT_EQ(z->type, 1);
  EXPECT_EQ(w->type, 2);
  EXPECT_EQ(w->length, 6);
  // The path is item 1, its value, then the first operand: the leaf that was the CALCULATED name
  // y. It must now share the very symbol of item 0, not a copy, and carry the flag that marks it
  // as CALCULATED.
  sql_node* ref = kid(kid(kid(list, 1), 1), 0);
  ASSERT_EQ(ref->kind, NK_SYM);
  EXPECT_EQ(sym(ref), y);
  EXPECT_TRUE(as_sym(ref)->flags & kSymCalculated);
  EXPECT_EQ(ref->type, -8);
  ASSERT_NE(kid(s, SLOT_CLST), nullptr);
  EXPECT_EQ(kid(s, SLOT_CLST)->count, 3);
  EXPECT_EQ(kid(kid(list, 0), 0)->type, -8);
  EXPECT_EQ(kid(list, 2)->type, 6);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, 0u);

  // The data-flow pass's CALCULATED tests see the chain.
  EXPECT_TRUE(isaCalcExpr(gcb, kid(kid(list, 1), 1)));
  EXPECT_FALSE(isaCalcExpr(gcb, kid(kid(list, 0), 1)));
  // Asks whether another item uses the alias through CALCULATED. z uses y, so y passes; no item
  // uses z.
  EXPECT_TRUE(isAliasUsedAsCalcInObjList(gcb, list, y));
  EXPECT_FALSE(isAliasUsedAsCalcInObjList(gcb, list, z));
}

// The items are handled from left to right. When y's expression is reached, z has no symbol yet,
// so the name keeps its kind and exactly one message 486 is sent with the error flag set.
TEST_F(SelectList, CalculatedNamesOnlyEarlierItems) {
  ds_ref* t = table(1);
  sql_node* s = run({asgn(alias("y"), node(NK_AADD, {name_leaf(NK_XNAM, "z"), litn(1)})),
                     asgn(alias("z"), node(NK_AADD, {column("x", 1, t), litn(2)}))});
  sql_node* ref = kid(kid(kid(kid(s, 0), 0), 1), 0);
  EXPECT_EQ(ref->kind, NK_XNAM);
  EXPECT_EQ(record.count(486), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
}

// b is a bare column under a new name, so it gets an M symbol and an entry in the NK_MLST slot
// rather than an A symbol for a computed value.
TEST_F(SelectList, RenameMakesAnMSymbolAndCalculatedSkipsIt) {
  ds_ref* t = table(1);
  sql_node* s = run({asgn(alias("b"), column("a", 1, t)),
                     asgn(alias("d"), node(NK_AADD, {name_leaf(NK_XNAM, "b"), litn(1)}))});
  sql_node* item = kid(kid(s, 0), 0);
  ASSERT_EQ(item->kind, NK_SYM);
  EXPECT_EQ(sym(item)->kind, SYMK_M);
  ASSERT_NE(kid(s, SLOT_MLST), nullptr);
  EXPECT_EQ(kid(s, SLOT_MLST)->count, 1);
  EXPECT_EQ(kid(kid(kid(kid(s, 0), 1), 1), 0)->kind, NK_XNAM);  // CALCULATED b does not name a rename
}

TEST_F(SelectList, RenameInInsertIsAnASymbol) {
  ds_ref* t = table(1);
  sql_node* s = step(NK_SLCT, {asgn(alias("b"), column("a", 1, t))}, {}, nullptr, tags_of({1}));
  // The same rename as above, but under an insert statement: the statement kind alone turns the M
  // symbol into an A symbol.
  statement(NK_SINS, s);
  sqlasgn(gcb);
  EXPECT_EQ(sym(kid(kid(kid(s, 0), 0), 0))->kind, SYMK_A);
}

TEST_F(SelectList, UpdateTargetIsAUSymbolNamedAfterItsColumn) {
  ds_ref* t = table(1);
  // The row id is item 0, so the assignment is item 1 in the path below. The target column has
  // length 8 and the value 12 characters.
  sql_node* s = step(NK_SLCT, {column("rid", 9, t), asgn(column("b", 2, t, 8), litc("abcdefghijkl"))}, {},
                     nullptr, tags_of({1}));
  statement(NK_SUPD, s);
  sqlasgn(gcb);
  sqltype(gcb);
  const sql_symbol* u = sym(kid(kid(kid(s, 0), 1), 0));
  ASSERT_NE(u, nullptr);
  // The symbol takes its name and number from the column but its type and length from the value:
  // 12 here, not the column's 8.
  EXPECT_EQ(u->kind, SYMK_U);
  EXPECT_EQ(std::string(u->name, u->name_length), "b");
  EXPECT_EQ(u->number, 2);
  EXPECT_EQ(u->type, 2);
  EXPECT_EQ(u->length, 12);
  EXPECT_EQ(record.count(802), 0);
}

// The same layout as a valid update, except that the value is a CALCULATED name. It must give one
// message 802 and the error flag.
TEST_F(SelectList, CalculatedInUpdateIsRefused) {
  ds_ref* t = table(1);
  sql_node* s = step(NK_SLCT, {column("rid", 9, t), asgn(column("b", 2, t, 8), name_leaf(NK_XNAM, "b"))}, {},
                     nullptr, tags_of({1}));
  statement(NK_SUPD, s);
  sqlasgn(gcb);
  EXPECT_EQ(record.count(802), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
}

TEST_F(SelectList, WhereResolvesCalculatedButNotAPlainAlias) {
  ds_ref* t = table(1);
  // One condition uses y as a CALCULATED name and the other as a plain alias. Only the first may
  // become a symbol; the second must keep its kind even though an item called y exists.
  sql_node* where = node(NK_LAND, {node(NK_CGT, {name_leaf(NK_XNAM, "y"), litn(0)}),
                                   node(NK_CGT, {alias("y"), litn(0)})});
  sql_node* s = run({asgn(alias("y"), node(NK_AADD, {column("x", 1, t), litn(1)}))}, where);
  EXPECT_EQ(kid(kid(where, 0), 0)->kind, NK_SYM);
  EXPECT_EQ(kid(kid(where, 1), 0)->kind, NK_ANAM);
  (void)s;
}

TEST_F(SelectList, IntoChecks) {
  struct Case {
    const char* what;
    int targets;
    int32_t message;
  };
  // The step selects two columns, so three targets give message 236, one gives 237 and two give
  // neither.
  const Case cases[] = {{"more targets", 3, 236}, {"fewer targets", 1, 237}, {"as many", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The record lasts for the whole test, so it is emptied for each row; otherwise the counts
    // would include the rows before.
    record.messages.clear();
    ds_ref* t = table(1);
    sql_node* into = node(NK_INTO);
    for (int i = 0; i < c.targets; ++i) sqlset(gcb, into, -1, name_leaf(NK_HNAM, "m"));
    sql_node* s = step(NK_SLCT, {column("a", 1, t), column("b", 2, t)}, {}, nullptr, tags_of({1}));
    sqlset(gcb, s, SLOT_INTO, into);
    statement(NK_SSEL, s);
    sqlasgn(gcb);
    if (c.message) {
      EXPECT_EQ(record.count(c.message), 1);
    }
    // Adding both counts also rules out the wrong message: a row that expects 236 fails if 237 is
    // sent too.
    EXPECT_EQ(record.count(236) + record.count(237), c.message ? 1 : 0);
    // Surplus targets are taken off, so the row with three ends with no more than the two selected
    // columns.
    EXPECT_LE(kid(s, SLOT_INTO)->count, 2);
  }
  {
    SCOPED_TRACE("INTO in a subquery is dropped");
    record.messages.clear();
    ds_ref* t = table(1);
    sql_node* inner = step(NK_SLCT, {column("a", 1, t)}, {}, nullptr, tags_of({1}));
    sqlset(gcb, inner, SLOT_INTO, node(NK_INTO, {name_leaf(NK_HNAM, "m")}));
    // The inner step is reached only through EXISTS in the outer WHERE. Its INTO must cause one
    // message 235 and leave the slot empty, without any change to the rest of the step being
    // asserted.
    sql_node* outer = step(NK_SLCT, {column("a", 1, t)}, {}, node(NK_EXST, {inner}), tags_of({1}));
    statement(NK_SSEL, outer);
    sqlasgn(gcb);
    EXPECT_EQ(record.count(235), 1);
    EXPECT_EQ(kid(inner, SLOT_INTO), nullptr);
  }
}

// The list holds a computed alias y, a constant alias k and the bare column x, in that order; the
// checks below rely on these positions.
TEST_F(SelectList, AliasAndMatchTests) {
  ds_ref* t = table(1);
  sql_node* s = run({asgn(alias("y"), node(NK_AADD, {column("x", 1, t), litn(1)})),
                     asgn(alias("k"), litn(1)), column("x", 1, t)});
  sql_node* list = kid(s, 0);
  sql_node* y_item = kid(kid(list, 0), 0);
  // Another symbol of the same name (another item number): found without the exact flag
  // only; case counts.
  sql_node* other_asgn = node(NK_ASGN, {alias("y", 7), litn(5)});
  sqlsyma(gcb, kid(other_asgn, 0), litn(5), nullptr, 0, nullptr, nullptr, 0, 0);
  sql_node* other = kid(other_asgn, 0);
  EXPECT_EQ(getAliasDefinedAtLevel(y_item, list, 1), y_item);
  EXPECT_EQ(getAliasDefinedAtLevel(other, list, 1), nullptr);
  EXPECT_EQ(getAliasDefinedAtLevel(other, list, 0), y_item);
  sql_node* upper_asgn = node(NK_ASGN, {alias("Y", 9), litn(5)});
  sqlsyma(gcb, kid(upper_asgn, 0), litn(5), nullptr, 0, nullptr, nullptr, 0, 0);
  EXPECT_EQ(getAliasDefinedAtLevel(kid(upper_asgn, 0), list, 0), nullptr);
  // The two searches start higher up, at the step and at the whole statement, and must still come
  // down to the item in the select list.
  EXPECT_TRUE(isAliasDefinedAtLowerLevel(y_item, s, 1));
  EXPECT_TRUE(isAliasDefinedInSubtree(gcb, y_item, gcb->current_stmt, 1));

  // Constants on the select list.
  EXPECT_TRUE(isConstDefinedAtLevel(litn(1), s));
  EXPECT_FALSE(isConstDefinedAtLevel(litn(2), s));
  EXPECT_FALSE(isConstDefinedAtLevel(litc("1"), s));

  // The column's own item is not counted; another item of its name is.
  const sql_symbol* x = sym(kid(list, 2));
  // x also occurs inside y's expression, yet the count is 0, so an operand within another item
  // does not count as a match either.
  EXPECT_EQ(cntMatchingVarInObj(x, s), 0);
  EXPECT_TRUE(on_OBJ_clause(s, kid(list, 2)));
  EXPECT_EQ(match_sym(x, kid(list, 2)), kid(list, 2));
}

TEST_F(SelectList, MissingValuesMatchOnlyTheSameCode) {
  // Builds a NaN whose code sits in bits 40 to 47: 0x2E gives 0xFFFF2E0000000000. The bits are
  // copied, not converted, so the code is kept. A NaN never equals itself under ==, so a match has
  // to be found from the bits.
  auto missing = [&](uint8_t code) {
    uint64_t bits = 0xFFFF000000000000ull | (static_cast<uint64_t>(code) << 40);
    double d;
    std::memcpy(&d, &bits, 8);
    return litn(d);
  };
  sql_node* s = step(NK_SLCT, {missing(0x2E)}, {}, nullptr, tags_of({1}));
  EXPECT_TRUE(isConstDefinedAtLevel(missing(0x2E), s));
  EXPECT_FALSE(isConstDefinedAtLevel(missing(0x41), s));
  // An ordinary zero must not be taken for a missing value.
  EXPECT_FALSE(isConstDefinedAtLevel(litn(0), s));
}

TEST_F(SelectList, ConstructTests) {
  ds_ref* t = table(1);
  // Constants may be nested to any depth shown here, but one column anywhere makes the expression
  // non-constant, and a null expression is not constant.
  EXPECT_TRUE(isaConstExpr(gcb, node(NK_AADD, {litn(1), node(NK_AMUL, {litn(2), litn(3)})})));
  EXPECT_FALSE(isaConstExpr(gcb, node(NK_AADD, {litn(1), column("x", 1, t)})));
  EXPECT_FALSE(isaConstExpr(gcb, nullptr));
  // The engine name is a fixed field of eight bytes padded with blanks and without a terminator,
  // so exactly eight are copied.
  std::memcpy(t->engine, "ORACLE  ", 8);
  // The lookup needs the reference on the data-set list of the control block. The same column then
  // gives t for the first engine name and null for the second, so the name decides the answer.
  gcb->ds_list_head = t;
  sql_node* c = column("x", 1, t);
  EXPECT_EQ(findDBIEng(gcb, c), t);
  std::memcpy(t->engine, "QENDSV  ", 8);
  EXPECT_EQ(findDBIEng(gcb, c), nullptr);
  EXPECT_EQ(findPLOVEng(gcb, c), nullptr);
  gcb->ds_list_head = nullptr;
}

}  // namespace
