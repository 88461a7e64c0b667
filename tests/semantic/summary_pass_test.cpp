// The summary-function pass on hand-built resolved trees: the AGGR shape with its TLST,
// SLST and DLST, the inputs its source delivers, the GROUP BY rewrites, and the messages
// for summaries where none may stand.
#include "tests/semantic/tree_support.h"

#include "semantic/sqlaggr.h"
#include "semantic/sqlgroup.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltype.h"
#include "records/view_assoc.h"

namespace {

using tree_test::TreeTest;

// The statistics table rows the tests use: (row << 8) | code.
constexpr int32_t kCountStar = 0, kCount = 0x101, kAvg = 0x503, kMax = 0x805, kSum = 0xB08;

// Reads the statistic from the name leaf in child 0. The argument's kind matters just for COUNT:
// COUNT(*) gives 0, while COUNT(A), a wrapped argument or no argument at all gives 0x101. A node
// that is no function call, has more than two children or carries an unknown name gives -1.
int32_t on_sqlstat(sql_node* call) {
  if (call == nullptr || call->kind != NK_FLST || call->count > 2) return -1;
  const sql_node* name = call->child[0];
  if (name == nullptr || name->kind != NK_FNAM) return -1;
  const std::string n(as_name(name)->name, static_cast<size_t>(as_name(name)->length));
  const sql_node* argument = call->count == 2 ? call->child[1] : nullptr;
  if (n == "COUNT") return argument != nullptr && argument->kind == NK_STAR ? kCountStar : kCount;
  if (n == "AVG") return kAvg;
  if (n == "MAX") return kMax;
  if (n == "SUM") return kSum;
  return -1;
}
// The low byte of a statistic word is the index into the masks, and the row above it is ignored:
// kSum is 0xB08, so code 8 gives 544, and kMax is 0x805, so code 5 gives 8. A code above 8 gives
// 0, which also covers -1, whose low byte is 255. The tests expect these masks, joined by OR, in
// word2 of the inputs.
int32_t on_sqlstss(int32_t word) {
  static const int32_t masks[9] = {1, 2, 4, 224, 482, 8, 16, 24, 544};
  return (word & 0xFF) <= 8 ? masks[word & 0xFF] : 0;
}

class SummaryPass : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    // With these two entries hooked, the words and masks the tests compare come from the stubs
    // above and not from a real statistics table.
    hook(477, 41, reinterpret_cast<void*>(&on_sqlstat));
    hook(477, 44, reinterpret_cast<void*>(&on_sqlstss));
    t = table(1);
  }

  // The name goes to child 0 and the argument to child 1, which is the layout on_sqlstat reads. A
  // wrapper such as NK_FDIS is put between the call and its argument, so SUM(DISTINCT X) becomes a
  // call holding an NK_FDIS node that holds X.
  sql_node* call(const char* name, sql_node* argument = nullptr, uint16_t wrapper = 0) {
    sql_node* c = node(NK_FLST, {name_leaf(NK_FNAM, name)});
    if (argument != nullptr) sqlset(gcb, c, 1, wrapper ? node(wrapper, {argument}) : argument);
    c->type = -8;
    return c;
  }
  sql_node* star() { return node(NK_STAR); }
  sql_node* col(const char* name, int32_t number) { return column(name, number, t); }
  // sqlsyma turns the name leaf into a symbol leaf whose symbol is owned by the value. The number
  // is part of the symbol's identity, so two items called S with numbers 1 and 2 are different
  // symbols.
  sql_node* alias_item(const char* name, int32_t number, sql_node* value) {
    sql_node* a = node(NK_ASGN, {name_leaf(NK_ANAM, name, number), value});
    sqlsyma(gcb, type_child(a, 0), value, nullptr, 0, nullptr, nullptr, 0, 0);
    return a;
  }
  // A query step over table 1: select list, FROM, WHERE, GROUP BY, HAVING.
  sql_node* query(std::vector<sql_node*> items, sql_node* where = nullptr, std::vector<sql_node*> group = {},
                  sql_node* having = nullptr, uint16_t kind = NK_SLCT) {
    // Clauses sit at fixed child positions: 0 select list, 1 FROM, 2 WHERE, 3 GROUP BY, 4 HAVING.
    // A HAVING without a GROUP BY therefore still goes to child 4, and the tests can look for a
    // clause by its index both before and after the pass.
    sql_node* tabl = sqlaloc(gcb, NK_TABL);
    tabl->tags = tags_of({1});
    sql_node* s = node(kind, {node(NK_OBJ, items), tabl});
    if (where != nullptr) sqlset(gcb, s, 2, where);
    if (!group.empty()) sqlset(gcb, s, 3, node(NK_GRP, group));
    if (having != nullptr) sqlset(gcb, s, 4, having);
    s->tags = tags_of({1});
    return s;
  }
  // The query is read back from the statement because the pass may put another node in its place.
  // Tests that keep using their own pointer to the query rely on it having been converted in
  // place.
  sql_node* run(sql_node* q, uint16_t statement = NK_SSEL) {
    gcb->current_stmt = node(statement, {q});
    sqlaggr(gcb);
    return type_child(gcb->current_stmt, 0);
  }
  static sql_node* kid(sql_node* n, int32_t i) { return type_child(n, i); }
  // Gives null for a missing node or one that is no symbol leaf. Two failed lookups would compare
  // equal, so the tests check kinds or counts as well.
  static sql_symbol* sym(sql_node* n) { return n != nullptr && n->kind == NK_SYM ? as_sym(n)->symbol : nullptr; }
  // The symbol's words are pointer-sized and here hold plain numbers, so they are compared as
  // integers.
  static intptr_t word(const void* w) { return reinterpret_cast<intptr_t>(w); }

  ds_ref* t = nullptr;
};

// Four items need just two results and two inputs, since COUNT(*) and COUNT(A) both occur twice.
// The second COUNT(A) has a column leaf of its own, so the sharing must come from the symbol and
// not from the node.
TEST_F(SummaryPass, CountsShareTheirResultsAndInputs) {
  sql_node* a = col("A", 1);
  sql_node* q = run(query({call("COUNT", star()), call("COUNT", a), call("COUNT", star()), call("COUNT", col("A", 1))}));
  ASSERT_EQ(q->kind, NK_AGGR);
  sql_node* tlst = kid(q, 8);
  ASSERT_NE(tlst, nullptr);
  ASSERT_EQ(tlst->kind, NK_TLST);
  ASSERT_EQ(tlst->count, 2);
  EXPECT_EQ(word(sym(kid(tlst, 0))->word1), kCountStar);
  // COUNT(*) has no argument, so its result has no owner. COUNT(A) is owned by the symbol of A.
  EXPECT_EQ(sym(kid(tlst, 0))->owner, nullptr);
  EXPECT_EQ(word(sym(kid(tlst, 1))->word1), kCount);
  // Every item refers to a result of the list, the repeated ones to the first.
  sql_node* list = kid(q, 0);
  EXPECT_EQ(sym(kid(list, 0)), sym(kid(tlst, 0)));
  EXPECT_EQ(sym(kid(list, 1)), sym(kid(tlst, 1)));
  EXPECT_EQ(sym(kid(list, 2)), sym(kid(tlst, 0)));
  EXPECT_EQ(sym(kid(list, 3)), sym(kid(tlst, 1)));
  // A table source is wrapped in an intermediate SELECT that delivers A once, flagged.
  sql_node* source = kid(q, 1);
  ASSERT_EQ(source->kind, NK_SLCT);
  EXPECT_NE(source->flags & kAggrIntermediate, 0u);
  EXPECT_EQ(kid(source, 1)->kind, NK_TABL);
  ASSERT_EQ(kid(source, 0)->count, 1);
  EXPECT_EQ(sym(kid(kid(source, 0), 0)), sym(a));
  EXPECT_NE(as_sym(kid(kid(source, 0), 0))->flags & kAggrAppendedInput, 0u);
  // Inputs: the star and A, each counted as its statistic asks.
  sql_node* slst = kid(q, 9);
  ASSERT_NE(slst, nullptr);
  ASSERT_EQ(slst->count, 2);
  EXPECT_EQ(std::string(sym(kid(slst, 0))->name, sym(kid(slst, 0))->name_length), "*(VSTAR)");
  // The stub masks show up here: code 0 of COUNT(*) gives 1 for the star, and code 1 of COUNT(A)
  // gives 2 for A.
  EXPECT_EQ(word(sym(kid(slst, 0))->word2), 1);
  EXPECT_EQ(sym(kid(slst, 1))->owner, sym(a));
  EXPECT_EQ(word(sym(kid(slst, 1))->word2), 2);
  // The index is the position of the result's input in the SLST: the star is entry 0 and A is
  // entry 1.
  EXPECT_EQ(aggr_entry_index(kid(tlst, 1)), 1);
  // Without a DISTINCT summary there is no DLST at all, rather than an empty one.
  EXPECT_EQ(kid(q, 10), nullptr);
  EXPECT_EQ(gcb->status_flags, 0u);
}

// SUM(X) and SUM(DISTINCT X) have the same word and the same owner, so the distinct mark alone
// keeps them apart as two results. NK_FALL leaves no mark.
TEST_F(SummaryPass, DistinctSummariesGoToTheirOwnList) {
  sql_node* x = col("X", 1);
  sql_node* q = run(query({call("SUM", x), call("SUM", col("X", 1), NK_FDIS), call("MAX", col("X", 1), NK_FDIS),
                           call("AVG", col("X", 1), NK_FALL)}));
  ASSERT_EQ(q->kind, NK_AGGR);
  sql_node* tlst = kid(q, 8);
  ASSERT_EQ(tlst->count, 4);
  const struct { int32_t word; uint16_t distinct; } expected[] = {{kSum, 0}, {kSum, 1}, {kMax, 0}, {kAvg, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const sql_symbol* g = sym(kid(tlst, i));
    EXPECT_EQ(word(g->word1), expected[i].word);
    EXPECT_EQ(g->owner, sym(x));
    EXPECT_EQ(aggr_entry_distinct(kid(tlst, i)), expected[i].distinct);
    // The index counts within the list the distinct mark selects. SUM(DISTINCT X) has index 0 in
    // the DLST, while the other three have index 0 in the SLST.
    EXPECT_EQ(aggr_entry_index(kid(tlst, i)), 0);
  }
  // MAX(DISTINCT x) keeps no DISTINCT flag: its input is the plain one.
  ASSERT_EQ(kid(q, 9)->count, 1);
  // SUM, MAX and AVG share one plain input, whose mask joins theirs by OR: 544, 8 and 224 give
  // 744. Adding them would give 776, because 544 and 224 have bit 32 in common.
  EXPECT_EQ(word(sym(kid(kid(q, 9), 0))->word2), 544 | 8 | 224);
  ASSERT_EQ(kid(q, 10)->count, 1);
  EXPECT_EQ(kid(q, 10)->kind, NK_DLST);
  EXPECT_EQ(word(sym(kid(kid(q, 10), 0))->word2), 544);
}

TEST_F(SummaryPass, ExpressionsBecomeNamedInputsOnce) {
  // A new tree is built on each call, so SUM and MAX can share an input only if the pass compares
  // the expressions by content.
  auto twice = [&] { return node(NK_AMUL, {col("C", 3), litn(2)}); };
  sql_node* item = alias_item("S", 1, call("SUM", twice()));
  sql_node* q = run(query({item, call("MAX", twice()), call("SUM", litn(1))}));
  ASSERT_EQ(q->kind, NK_AGGR);
  sql_node* inputs = kid(kid(q, 1), 0);
  // Three summaries need two inputs: C*2 once for SUM and MAX, and the literal 1 for the last SUM.
  ASSERT_EQ(inputs->count, 2);
  sql_node* made = kid(inputs, 0);
  ASSERT_EQ(made->kind, NK_ASGN);
  EXPECT_EQ(kid(made, 1)->kind, NK_AMUL);
  EXPECT_NE(as_sym(kid(made, 0))->flags & kAggrAppendedInput, 0u);
  EXPECT_EQ(kid(inputs, 1)->kind, NK_ASGN);  // the literal
  sql_node* tlst = kid(q, 8);
  ASSERT_EQ(tlst->count, 3);
  EXPECT_EQ(sym(kid(tlst, 0))->owner, sym(kid(made, 0)));
  EXPECT_EQ(sym(kid(tlst, 1))->owner, sym(kid(made, 0)));
  // The alias now stands for its summary result and is marked as holding one.
  sql_symbol* s = sym(kid(item, 0));
  // alias_item made the call the owner of S. The pass has to move the owner to the result, or
  // references to S would still lead to the old call.
  EXPECT_EQ(s->owner, kid(tlst, 0));
  EXPECT_NE(s->symbol_class & kAggrItemHasSummary, 0u);
  EXPECT_EQ(sym(kid(item, 1)), sym(kid(tlst, 0)));
}

// A condition's place follows from when it can be tested: WHERE filters rows before they are
// summarized, HAVING filters the summary results.
TEST_F(SummaryPass, GroupByHavingAndWhereFindTheirPlaces) {
  sql_node* where = node(NK_CGT, {col("A", 1), litn(0)});
  sql_node* having = node(NK_CGT, {call("SUM", col("C", 3)), litn(15)});
  sql_node* q = run(query({col("A", 1), call("SUM", col("C", 3))}, where, {col("A", 1)}, having));
  ASSERT_EQ(q->kind, NK_AGGR);
  EXPECT_EQ(kid(kid(q, 1), 2), where);  // WHERE went down to the source
  ASSERT_NE(kid(q, 2), nullptr);        // HAVING is the summary step's own WHERE
  EXPECT_EQ(kid(q, 2)->kind, NK_CGT);
  // The SUM(C) inside HAVING is replaced by a reference to the result already in the TLST, so it
  // is not computed twice.
  EXPECT_EQ(sym(kid(kid(q, 2), 0)), sym(kid(kid(q, 8), 0)));
  EXPECT_EQ(kid(q, 4), nullptr);
  ASSERT_NE(kid(q, 3), nullptr);
  EXPECT_EQ(kid(q, 8)->count, 1);  // HAVING's SUM(C) is the select list's
  // The grouped column is selected: nothing to merge back.
  int32_t refers = 0;
  // A return of 0 means that the summary rows can stand as they are. The next test has the case
  // that returns 1.
  EXPECT_EQ(sqlprmd(gcb, q, &refers), 0);
}

TEST_F(SummaryPass, AColumnNotGroupedNeedsRemerging) {
  // B is neither grouped nor inside a summary, so one group may hold several values of B. The
  // results then have to be merged back with the detail rows, which sqlprmd reports by returning 1
  // and setting refers.
  sql_node* q = run(query({col("B", 2), call("SUM", col("C", 3))}, nullptr, {col("A", 1)}));
  ASSERT_EQ(q->kind, NK_AGGR);
  int32_t refers = 0;
  EXPECT_EQ(sqlprmd(gcb, q, &refers), 1);
  EXPECT_EQ(refers, 1);
  // Grouping by a column that is not selected is fine on its own.
  sql_node* q2 = run(query({call("SUM", col("C", 3))}, nullptr, {col("A", 1)}));
  EXPECT_EQ(sqlprmd(gcb, q2, &refers), 0);
}

// Without a summary a GROUP BY builds no AGGR. In the outermost query it becomes a sort with
// message 26, and in a subquery, where row order has no effect, it is dropped with message 29. In
// both cases HAVING becomes an ordinary WHERE.
TEST_F(SummaryPass, GroupByWithoutSummaries) {
  struct Case {
    const char* what;
    bool inner;
    bool quiet;
    int32_t message;
    uint32_t status;
  };
  const Case cases[] = {{"outermost", false, false, 26, SQ_NOTE},
                        {"outermost, notes suppressed", false, true, 26, 0},
                        {"subquery", true, false, 29, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record.messages.clear();
    gcb->status_flags = 0;
    // The option leaves the message itself in place, as the count below is still 1. It just keeps
    // SQ_NOTE out of the status word.
    gcb->opts.option_bits = c.quiet ? static_cast<uint32_t>(OPT_NO_LOOP_NOTE) : 0u;
    sql_node* having = node(NK_CGT, {col("A", 1), litn(1)});
    sql_node* q = query({col("A", 1)}, nullptr, {col("A", 1), col("B", 2)}, having);
    // The query under test is either the whole statement or the operand of an EXISTS in the WHERE
    // of another query.
    sql_node* top = c.inner ? query({col("A", 1)}, node(NK_EXST, {q})) : q;
    sql_node* result = run(top);
    EXPECT_EQ(record.count(c.message), 1);
    EXPECT_EQ(gcb->status_flags, c.status);
    if (c.inner) {
      // The outer query is what run returned, so the subquery is checked through its own pointer.
      EXPECT_EQ(q->kind, NK_SLCT);
      EXPECT_EQ(kid(q, 3), nullptr);
      EXPECT_EQ(q->count, 3);  // cut back after the WHERE that took the HAVING
      EXPECT_EQ(kid(q, 2), having);
      continue;
    }
    // Because q keeps its address, whatever pointed to the query now points to the sort. The
    // former SELECT is found in a new node, child 1 of q.
    ASSERT_EQ(result, q);  // the node itself became the sort
    ASSERT_EQ(q->kind, NK_SORT);
    EXPECT_EQ(kid(q, 0)->kind, NK_OBJ);
    EXPECT_EQ(kid(q, 0)->count, 0);
    sql_node* below = kid(q, 1);
    ASSERT_EQ(below->kind, NK_SLCT);
    EXPECT_EQ(kid(below, 2), having);
    EXPECT_EQ(kid(below, 3), nullptr);
    EXPECT_EQ(below->count, 3);
    sql_node* keys = kid(q, 3);
    ASSERT_EQ(keys->kind, NK_ORDR);
    ASSERT_EQ(keys->count, 2);
    // The GROUP BY items are wrapped in ascending sort keys, so the column is one level further
    // down than it was in the group list.
    EXPECT_EQ(kid(keys, 0)->kind, NK_ASC);
    EXPECT_EQ(kid(kid(keys, 1), 0)->kind, NK_SYM);
    EXPECT_EQ(tag_text(keys->tags), tag_text(tags_of({1})));
  }
}

TEST_F(SummaryPass, SummariesWhereNoneMayStand) {
  {
    SCOPED_TRACE("in WHERE");
    // A note is set beforehand to show that the error overwrites the status word instead of being
    // joined to it.
    gcb->status_flags = SQ_NOTE;
    sql_node* q = run(query({col("A", 1)}, node(NK_CGT, {call("SUM", col("C", 3)), litn(1)})));
    EXPECT_EQ(record.count(28), 1);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);  // replaces what the word held
    EXPECT_EQ(q->kind, NK_SLCT);
  }
  {
    SCOPED_TRACE("an alias of a summary in GROUP BY");
    record.messages.clear();
    gcb->status_flags = 0;
    sql_node* item = alias_item("N", 1, call("COUNT", star()));
    // The copy is a leaf with the alias's symbol, so the summary can be found only by following
    // the symbol to its owner.
    sql_node* ref = sqlcpy(gcb, kid(item, 0));
    sql_node* q = run(query({col("A", 1), item}, nullptr, {ref}));
    EXPECT_EQ(record.count(28), 1);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
    EXPECT_EQ(q->kind, NK_SLCT);
    EXPECT_EQ(kid(item, 1)->kind, NK_FLST);  // left unconverted
  }
  {
    SCOPED_TRACE("nested");
    record.messages.clear();
    gcb->status_flags = 0;
    // The inner COUNT(*) stands where SUM expects a value for each row, and this has message 27
    // rather than 28.
    run(query({call("SUM", call("COUNT", star()))}));
    EXPECT_EQ(record.count(27), 1);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
  }
  {
    SCOPED_TRACE("an argument that is no column");
    record.messages.clear();
    gcb->status_flags = 0;
    run(query({call("SUM", node(NK_USER))}));
    EXPECT_EQ(record.count(31), 1);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
    record.messages.clear();
    gcb->status_flags = 0;
    // A name still of kind NK_NAME was never resolved to a column. The status must show the error,
    // but a second message for the same mistake must not appear.
    run(query({call("SUM", name_leaf(NK_NAME, "ZZ"))}));  // resolution reported it
    EXPECT_EQ(record.messages.size(), 0u);
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
  }
}

// A column of the outer query has one value throughout a run of the subquery, so it cannot divide
// the rows into groups.
TEST_F(SummaryPass, CorrelatedGroupItemsAreDropped) {
  auto outer = [&] {
    sql_node* n = column("D", 4, table(2));
    // The flag is set by hand on the leaf, not on the symbol. Each call makes a new leaf, so each
    // one needs its own flag.
    as_sym(n)->flags |= kAggrCorrelated;
    return n;
  };
  struct Case {
    const char* what;
    bool local;
    int32_t message;
  };
  const Case cases[] = {{"only outer columns", false, 34}, {"outer and local", true, 35}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    record.messages.clear();
    gcb->status_flags = 0;
    // The second item mixes D with the local column C and is dropped as well. One outer column is
    // enough to lose the whole item.
    std::vector<sql_node*> group{outer(), node(NK_AADD, {outer(), col("C", 3)})};
    if (c.local) group.push_back(col("C", 3));
    sql_node* inner = query({call("COUNT", star())}, nullptr, group);
    run(query({col("A", 1)}, node(NK_EXST, {inner})));
    ASSERT_EQ(inner->kind, NK_AGGR);
    EXPECT_EQ(record.count(c.message), 1);
    EXPECT_EQ(gcb->status_flags, SQ_NOTE);
    if (c.local) {
      ASSERT_NE(kid(inner, 3), nullptr);
      ASSERT_EQ(kid(inner, 3)->count, 1);
      EXPECT_EQ(sym(kid(kid(inner, 3), 0))->name[0], 'C');
    } else {
      // With no item left the GROUP BY itself goes, not just its contents. COUNT(*) then covers
      // the whole subquery as one group.
      EXPECT_EQ(kid(inner, 3), nullptr);
    }
  }
}

// Duplicates can be removed only once the summary rows exist, so the distinct step is put on top
// and the AGGR becomes its source.
TEST_F(SummaryPass, DistinctSummaryIsADistinctStepOverTheSummary) {
  sql_node* q = query({call("COUNT", star())}, nullptr, {}, nullptr, NK_SELU);
  sql_node* into = node(NK_INTO, {name_leaf(NK_HNAM, "n")});
  sqlset(gcb, q, 11, into);
  sql_node* top = run(q);
  ASSERT_EQ(top->kind, NK_SELU);
  EXPECT_EQ(top->count, 12);
  // The INTO list belongs to the outermost step, so it moves up to the same position, child 11,
  // and must be gone from the AGGR below.
  EXPECT_EQ(kid(top, 11), into);
  sql_node* aggr = kid(top, 1);
  ASSERT_EQ(aggr->kind, NK_AGGR);
  EXPECT_EQ(kid(aggr, 11), nullptr);
  ASSERT_EQ(kid(top, 0)->count, 1);
  // The distinct step selects the summary result by its symbol and does not repeat the COUNT.
  EXPECT_EQ(sym(kid(kid(top, 0), 0)), sym(kid(kid(aggr, 8), 0)));
}

TEST_F(SummaryPass, ASourceStepTakesTheWhereUnlessAnAliasClashes) {
  {
    SCOPED_TRACE("plain source step");
    // The source already delivers both A and C, so the pass can use it directly and put the WHERE
    // into its free child 2.
    sql_node* source = query({col("A", 1), col("C", 3)});
    sql_node* where = node(NK_CGT, {col("A", 1), litn(0)});
    sql_node* q = node(NK_SLCT, {node(NK_OBJ, {call("SUM", col("C", 3))}), source, where});
    q = run(q);
    ASSERT_EQ(q->kind, NK_AGGR);
    EXPECT_EQ(kid(q, 1), source);
    EXPECT_EQ(kid(source, 2), where);
    EXPECT_EQ(kid(source, 0)->count, 2);  // C was already delivered
  }
  {
    SCOPED_TRACE("an alias of the same name below");
    sql_node* source = query({alias_item("S", 1, col("A", 1))});
    // The two S items have different numbers and so different symbols. The shared name is what
    // keeps the pass from adding inputs to the source itself.
    sql_node* q = node(NK_SLCT, {node(NK_OBJ, {alias_item("S", 2, call("SUM", col("C", 3)))}), source});
    q = run(q);
    ASSERT_EQ(q->kind, NK_AGGR);
    ASSERT_NE(kid(q, 1), source);
    EXPECT_NE(kid(q, 1)->flags & kAggrIntermediate, 0u);
    EXPECT_EQ(kid(kid(q, 1), 1), source);
  }
}

TEST_F(SummaryPass, GroupByASelectAlias) {
  // Resolution hands a GROUP BY alias over as a one-node copy of the select item.
  struct Case {
    const char* what;
    bool summary;
    bool inner;
  };
  const Case cases[] = {{"with a summary", true, false}, {"sorted", false, false}, {"dropped", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* item = alias_item("K", 1, node(NK_AMUL, {col("A", 1), litn(2)}));
    // Assigning the node copies just that node, so its children are the very ones the select item
    // has. A pass that rewrote the children through the copy would change the select item too.
    sql_node* shared = sqlaloc(gcb, 0);
    *shared = *item;
    std::vector<sql_node*> items{item};
    if (c.summary) items.push_back(call("COUNT", star()));
    sql_node* q = query(items, nullptr, {shared});
    sql_node* top = c.inner ? query({col("A", 1)}, node(NK_EXST, {q})) : q;
    run(top);
    // The select item keeps its own children whatever became of the GROUP BY.
    EXPECT_EQ(kid(item, 1)->kind, NK_AMUL);
    EXPECT_EQ(kid(item, 0)->kind, NK_SYM);
    if (c.summary) {
      ASSERT_EQ(q->kind, NK_AGGR);
      ASSERT_EQ(kid(kid(q, 3), 0)->kind, NK_SYM);
      EXPECT_EQ(sym(kid(kid(q, 3), 0)), sym(kid(item, 0)));
      int32_t refers = 0;
      EXPECT_EQ(sqlprmd(gcb, q, &refers), 0);  // the alias is grouped: no remerge
    } else if (!c.inner) {
      ASSERT_EQ(q->kind, NK_SORT);
      // The path goes through the key list at child 3, then the ascending key, then its operand,
      // which must now be the alias and not the whole A*2 item.
      EXPECT_EQ(sym(kid(kid(kid(q, 3), 0), 0)), sym(kid(item, 0)));
    }
  }
}

// Unlike in GROUP BY, an alias that holds a summary is allowed here, since the sort runs above the
// finished summary. Hence no message 28.
TEST_F(SummaryPass, OrderByASummaryAlias) {
  sql_node* item = alias_item("N", 2, call("COUNT", star()));
  sql_node* shared = sqlaloc(gcb, 0);
  *shared = *item;  // as resolution hands the ORDER BY name over
  sql_node* q = query({col("A", 1), item}, nullptr, {col("A", 1)});
  sql_node* sort = node(NK_SORT, {node(NK_OBJ), q, nullptr, node(NK_ORDR, {node(NK_ASC, {shared})})});
  run(sort);
  EXPECT_EQ(record.count(28), 0);
  EXPECT_EQ(gcb->status_flags, 0u);
  ASSERT_EQ(q->kind, NK_AGGR);
  sql_node* key = kid(kid(kid(sort, 3), 0), 0);
  // The key must become a plain reference to N. Left as a copy of the item, it would still contain
  // a COUNT outside the summary step.
  ASSERT_EQ(key->kind, NK_SYM);
  EXPECT_EQ(sym(key), sym(kid(item, 0)));
  EXPECT_EQ(kid(item, 1)->kind, NK_SYM);  // the select item's own summary was converted
}

TEST_F(SummaryPass, SortedGroupTakesTheIntoList) {
  sql_node* q = query({col("A", 1)}, nullptr, {col("A", 1)});
  sql_node* into = node(NK_INTO, {name_leaf(NK_HNAM, "x")});
  sqlset(gcb, q, 11, into);
  run(q);
  ASSERT_EQ(q->kind, NK_SORT);
  EXPECT_EQ(kid(q, 11), into);
  EXPECT_EQ(kid(kid(q, 1), 11), nullptr);
  // The SELECT had been extended to child 11 for the INTO. Once that and the GROUP BY are gone it
  // is cut back to its select list and FROM.
  EXPECT_EQ(kid(q, 1)->count, 2);
}

// The text of a pass-through query is fixed, so its column list must stay as it was. The node
// turns into a filter step that can take more columns, and the query moves into a new node below
// it.
TEST_F(SummaryPass, PassThroughSourceIsSplitBeforeInputsAreAdded) {
  sql_node* extr = node(NK_EXTR, {node(NK_OBJ, {col("A", 1)}), litc("select a from t")});
  sql_node* q = node(NK_SLCT, {node(NK_OBJ, {call("SUM", col("B", 2))}), extr});
  // A pass-through source is a step: the summary step reads it directly.
  q = run(q);
  ASSERT_EQ(q->kind, NK_AGGR);
  sql_node* source = kid(q, 1);
  ASSERT_EQ(source, extr);
  EXPECT_EQ(source->kind, NK_FIL);
  ASSERT_EQ(kid(source, 1)->kind, NK_EXTR);
  EXPECT_EQ(kid(kid(source, 1), 1)->kind, NK_LITC);
  EXPECT_EQ(kid(kid(kid(source, 1), 0), 0)->kind, NK_SYM);  // its own copy of the columns
  EXPECT_NE(kid(kid(source, 1), 0), kid(source, 0));
  EXPECT_EQ(kid(source, 0)->count, 2);  // B is added above the pass-through query
  EXPECT_EQ(kid(kid(source, 1), 0)->count, 1);
}

TEST_F(SummaryPass, ViewsBelowANewIntermediateSelectMoveOneLevelDown) {
  // The view defines an alias of the summary item's name: the summary step needs a
  // SELECT of its own between itself and the view.
  sql_node* view = node(NK_ILVW, {node(NK_OBJ, {alias_item("S", 1, col("A", 1))}), query({col("A", 1)})});
  // The list runs other, first, second. The new SELECT pushes the view one level down, so levels 3
  // and 4 become 4 and 5, while the entry at level 1 lies above the change and stays.
  view_association first{}, second{}, other{};
  first.node = view;
  first.level = 3;
  second.level = 4;
  other.level = 1;
  other.next = &first;
  first.next = &second;
  gcb->view_list_head = &other;
  sql_node* q = run(node(NK_SLCT, {node(NK_OBJ, {alias_item("S", 2, call("SUM", col("C", 3)))}), view}));
  // The entries are locals of this test, so the list head must not keep pointing at them once it
  // ends.
  gcb->view_list_head = nullptr;
  ASSERT_EQ(q->kind, NK_AGGR);
  ASSERT_NE(kid(q, 1), view);
  EXPECT_EQ(kid(kid(q, 1), 1), view);
  EXPECT_EQ(other.level, 1);
  EXPECT_EQ(first.level, 4);
  EXPECT_EQ(second.level, 5);
}

TEST_F(SummaryPass, UpdateValuesMayNotUseSummaryResults) {
  sql_node* target = name_leaf(NK_NAME, "C");
  sql_node* set = node(NK_ASGN, {target, call("SUM", col("C", 3))});
  // The target is resolved by hand as the column being assigned, with the SUM as its value, before
  // the pass sees the statement.
  sqlsymu(gcb, target, kid(set, 1), nullptr, 0, nullptr, nullptr, 0, 0);
  run(query({col("A", 1), set}), NK_SUPD);
  EXPECT_EQ(record.count(37), 1);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
}

// comp_expr answers -1 for equal and 0 for different, the reverse of a comparison such as com_sym,
// where 0 means equal. The pairs differ in one respect at a time: literal text, operator, column,
// number.
TEST_F(SummaryPass, StructuralEquality) {
  sql_node* a = node(NK_AADD, {col("A", 1), litc("xy")});
  EXPECT_EQ(comp_expr(a, node(NK_AADD, {col("A", 1), litc("xy")})), -1);
  EXPECT_EQ(comp_expr(a, node(NK_AADD, {col("A", 1), litc("xz")})), 0);
  EXPECT_EQ(comp_expr(a, node(NK_ASUB, {col("A", 1), litc("xy")})), 0);
  EXPECT_EQ(comp_expr(a, node(NK_AADD, {col("B", 2), litc("xy")})), 0);
  EXPECT_EQ(comp_expr(litn(1), litn(1)), -1);
  EXPECT_EQ(comp_expr(litn(1), litn(2)), 0);
}

}  // namespace
