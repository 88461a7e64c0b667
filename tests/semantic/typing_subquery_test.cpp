// The subquery list: which steps are query contexts, = ANY / <> ALL rewriting, the
// WHERE-position flag, and correlated references at several depths with the correlation
// list each SUBC gets.
#include "semantic/sqlsubq.h"
#include "semantic/sqltrav.h"
#include "tests/semantic/typing_support.h"

namespace {

using typing_test::TypingTest;

// The tests build small query trees by hand, make them the current statement, and run either the
// whole pass with sqlsubq or only build_list. They then compare two results: the tree of
// subq_entry records, whose nesting follows the nesting of the queries, and the statement tree,
// which the pass rewrites in place. In that tree a subquery is wrapped in a SUBC whose child 0 is
// the query and whose further children are its correlation entries. statement() has to run before
// the pass because it sets gcb->current_stmt.
class Subquery : public TypingTest {
 protected:
  // Counts e and everything below it by recursion over the child chain. Siblings of e itself are
  // not counted, and e must not be null. A root with one child that has one child gives 3.
  int entries(const subq_entry* e) {
    int n = 1;
    for (const subq_entry* c = e->first_child; c; c = c->next_sibling) n += entries(c);
    return n;
  }
  int count_kind(sql_node* root, uint16_t kind) {
    int n = 0;
    for (tree_walk w(gcb, root, TRAV_PRE); sql_node* x = w.next();) n += x->kind == kind;
    return n;
  }
};

TEST_F(Subquery, QueryWithoutSubqueriesIsOneRootEntry) {
  ds_ref* t1 = table(1);
  sql_node* st = statement(NK_SSEL, step(NK_SLCT, {column("a", 1, t1)}, {}, nullptr, tags_of({1})));
  sqlsubq(gcb);
  ASSERT_NE(gcb->subq_root, nullptr);
  EXPECT_EQ(entries(gcb->subq_root), 1);
  // The root entry points at the step itself; the outermost query gets no SUBC around it.
  EXPECT_EQ(gcb->subq_root->node, kid(st, 0));
  EXPECT_EQ(count_kind(st, NK_SUBC), 0);
}

TEST_F(Subquery, AnyAndAllRewriting) {
  struct Case {
    const char* what;
    uint16_t comparison, quantifier, becomes;
  };
  // Only the first two have a membership form. Being equal to ALL values asks for a match with
  // every row, which IN does not express, so that comparison keeps its kind just as > ANY does.
  const Case cases[] = {
      {"= ANY is IN", NK_CEQ, NK_SANY, NK_IN},
      {"<> ALL is NOT IN", NK_CNE, NK_SALL, NK_NIN},
      {"> ANY stays", NK_CGT, NK_SANY, NK_CGT},
      {"= ALL stays", NK_CEQ, NK_SALL, NK_CEQ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_ref* t1 = table(1);
    ds_ref* t2 = table(2);
    sql_node* inner = step(NK_SLCT, {column("b", 1, t2)}, {}, nullptr, tags_of({2}));
    sql_node* quant = node(c.quantifier, {inner});
    sql_node* cmp = node(c.comparison, {column("a", 1, t1), quant});
    sql_node* outer = step(NK_SLCT, {column("a", 1, t1)}, {}, cmp, tags_of({1}));
    statement(NK_SSEL, outer);
    sqlsubq(gcb);
    // The comparison changes its kind in place, so the pointer taken before the pass still reaches
    // it.
    EXPECT_EQ(cmp->kind, c.becomes);
    const subq_entry* e = gcb->subq_root->first_child;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->next_sibling, nullptr);
    EXPECT_EQ(entries(gcb->subq_root), 2);  // the step under ANY/ALL is no context of its own
    ASSERT_EQ(e->node->kind, NK_SUBC);
    EXPECT_EQ(kid(cmp, 1), e->node);
    // A rewritten comparison drops the quantifier, giving IN(a, SUBC(SLCT)). One that stays keeps
    // it inside the wrapper, giving CGT(a, SUBC(SANY(SLCT))).
    const sql_node* wrapped = kid(e->node, 0);
    if (c.becomes != c.comparison) EXPECT_EQ(wrapped->kind, NK_SLCT);
    else EXPECT_EQ(wrapped->kind, c.quantifier);
  }
}

TEST_F(Subquery, WherePositionFlag) {
  struct Case {
    const char* what;
    bool in_or;
    bool in_select;
    bool flag4;
  };
  // The flag stays clear only when the subquery is a plain AND term of WHERE. Below an OR, or as a
  // select item, it is set.
  const Case cases[] = {
      {"a = 1 AND EXISTS", false, false, false},
      {"a = 1 OR EXISTS", true, false, true},
      {"in the select list", false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ds_ref* t1 = table(1);
    ds_ref* t2 = table(2);
    sql_node* inner = step(NK_SLCT, {column("b", 1, t2)}, {}, nullptr, tags_of({2}));
    sql_node* outer;
    if (c.in_select) {
      // Here the subquery is itself the select item and the outer step has no WHERE, so in_or
      // plays no part.
      outer = step(NK_SLCT, {inner}, {}, nullptr, tags_of({1}));
    } else {
      sql_node* cond = node(c.in_or ? NK_LOR : NK_LAND,
                            {node(NK_CEQ, {column("a", 1, t1), litn(1)}), node(NK_EXST, {inner})});
      outer = step(NK_SLCT, {column("a", 1, t1)}, {}, cond, tags_of({1}));
    }
    statement(NK_SSEL, outer);
    subq_entry* root = build_list(gcb, gcb->current_stmt);
    ASSERT_NE(root->first_child, nullptr);
    EXPECT_EQ((root->first_child->flags & SUBQ_NOT_TOP) != 0, c.flag4);
  }
}

TEST_F(Subquery, ContextsAreNotMadeForFromMembersOrSources) {
  ds_ref* t1 = table(1);
  sql_node* in_from = step(NK_SLCT, {column("a", 1, t1)}, {}, nullptr, tags_of({1}));
  // The nested query is passed in the FROM list, not as an item or condition, and so must add no
  // entry below the root.
  sql_node* outer = step(NK_SLCT, {column("a", 1, t1)}, {in_from}, nullptr, tags_of({1}));
  statement(NK_SSEL, outer);
  subq_entry* root = build_list(gcb, gcb->current_stmt);
  EXPECT_EQ(entries(root), 1);
}

TEST_F(Subquery, OuterColumnUsedTwiceGetsOneCorrelationEntry) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  // The two references to a are separate nodes made by separate calls, so the pass can only merge
  // them by the symbol they share.
  sql_node* where = node(NK_LAND, {node(NK_CEQ, {column("b", 1, t2), correlated("a", 1, t1)}),
                                   node(NK_CGT, {column("c", 2, t2), correlated("a", 1, t1)})});
  sql_node* inner = step(NK_SLCT, {column("b", 1, t2)}, {}, where, tags_of({2}));
  sql_node* outer = step(NK_SLCT, {column("a", 1, t1)}, {}, node(NK_EXST, {inner}), tags_of({1}));
  statement(NK_SSEL, outer);
  sqlsubq(gcb);
  const subq_entry* e = gcb->subq_root->first_child;
  ASSERT_NE(e, nullptr);
  // The flag belongs to the query that makes the outer reference, not to the one that supplies the
  // column.
  EXPECT_TRUE(e->flags & SUBQ_CORRELATED);
  EXPECT_FALSE(gcb->subq_root->flags & SUBQ_CORRELATED);
  sql_node* subc = e->node;
  ASSERT_EQ(subc->kind, NK_SUBC);
  ASSERT_EQ(subc->count, 2);  // the subquery and one correlation entry
  EXPECT_EQ(as_sym(kid(subc, 1))->symbol, as_sym(column("a", 1, t1))->symbol);
  EXPECT_FALSE(as_sym(kid(subc, 1))->flags & 0x2);  // claimed by the outer query
  // The parameters are read again through their parents, because the pass puts a SUBP in the slot
  // where the SYM stood.
  sql_node* p1 = kid(kid(where, 0), 1);
  sql_node* p2 = kid(kid(where, 1), 1);
  ASSERT_EQ(p1->kind, NK_SUBP);
  ASSERT_EQ(p2->kind, NK_SUBP);
  // Both parameters carry column 1, which is also the position of the single shared entry among
  // the children of the SUBC.
  EXPECT_EQ(as_subp(p1)->column, 1);
  EXPECT_EQ(as_subp(p2)->column, 1);
  EXPECT_EQ(p1->type, -8);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, 0u);
}

TEST_F(Subquery, ReferenceTwoLevelsOutPassesThroughTheMiddle) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  ds_ref* t3 = table(3);
  sql_node* deepest = step(NK_SLCT, {column("c", 1, t3)}, {},
                           node(NK_CEQ, {column("c", 1, t3), correlated("a", 1, t1)}), tags_of({3}));
  // The middle query never mentions a itself. It gets a correlation entry only because the query
  // inside it needs the value handed down.
  sql_node* middle = step(NK_SLCT, {column("b", 1, t2)}, {}, node(NK_EXST, {deepest}), tags_of({2}));
  sql_node* outer = step(NK_SLCT, {column("a", 1, t1)}, {}, node(NK_EXST, {middle}), tags_of({1}));
  statement(NK_SSEL, outer);
  sqlsubq(gcb);
  const subq_entry* mid = gcb->subq_root->first_child;
  ASSERT_NE(mid, nullptr);
  const subq_entry* deep = mid->first_child;
  ASSERT_NE(deep, nullptr);
  EXPECT_EQ(entries(gcb->subq_root), 3);
  // The deepest SUBC carries a as a parameter of the middle query...
  ASSERT_EQ(deep->node->count, 2);
  sql_node* deep_entry = kid(deep->node, 1);
  ASSERT_EQ(deep_entry->kind, NK_SUBP);
  EXPECT_EQ(as_subp(deep_entry)->column, 1);
  // ... which the middle SUBC lists, and the outermost query claims.
  ASSERT_EQ(mid->node->count, 2);
  sql_node* mid_entry = kid(mid->node, 1);
  ASSERT_EQ(mid_entry->kind, NK_SYM);
  EXPECT_FALSE(as_sym(mid_entry)->flags & 0x2);
  // Child 2 of a step is its WHERE, and child 1 of that comparison is where the reference to a
  // was.
  EXPECT_EQ(kid(kid(deepest, 2), 1)->kind, NK_SUBP);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, 0u);
}

TEST_F(Subquery, InnerReferenceClaimedByTheMiddleQuery) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  ds_ref* t3 = table(3);
  // This reference is to b of table 2, which is in the middle query's tag set, so the claim ends
  // one level out and nothing is passed further.
  sql_node* deepest = step(NK_SLCT, {column("c", 1, t3)}, {},
                           node(NK_CEQ, {column("c", 1, t3), correlated("b", 1, t2)}), tags_of({3}));
  sql_node* middle = step(NK_SLCT, {column("b", 1, t2)}, {}, node(NK_EXST, {deepest}), tags_of({2}));
  sql_node* outer = step(NK_SLCT, {column("a", 1, t1)}, {}, node(NK_EXST, {middle}), tags_of({1}));
  statement(NK_SSEL, outer);
  sqlsubq(gcb);
  const subq_entry* mid = gcb->subq_root->first_child;
  ASSERT_NE(mid, nullptr);
  EXPECT_EQ(mid->node->count, 1);  // uncorrelated with the outermost query
  const subq_entry* deep = mid->first_child;
  ASSERT_EQ(deep->node->count, 2);
  // The entry is a plain SYM because the next query out owns the column; in the two-level case the
  // same place holds a SUBP.
  EXPECT_EQ(kid(deep->node, 1)->kind, NK_SYM);
  EXPECT_FALSE(as_sym(kid(deep->node, 1))->flags & 0x2);
}

TEST_F(Subquery, UnclaimedReferenceIsReported) {
  ds_ref* t1 = table(1);
  ds_ref* t9 = table(9);
  // Tag 9 is in no step's tag set. The search therefore runs out of enclosing queries, and the
  // reference gives message 430 once and sets the error flag.
  sql_node* outer = step(NK_SLCT, {column("a", 1, t1)}, {},
                         node(NK_CEQ, {column("a", 1, t1), correlated("z", 1, t9)}), tags_of({1}));
  statement(NK_SSEL, outer);
  sqlsubq(gcb);
  EXPECT_EQ(record.count(430), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
}

}  // namespace
