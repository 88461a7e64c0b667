// WHERE push-down of the data-flow pass on hand-built step trees: literals and conjuncts
// of a join, ON conjuncts of an outer join, conditions above an outer join, a DISTINCT
// block, a set operation and the steps that read a table.
#include <cstring>
#include <functional>
#include <string>

#include "planner/dfr.h"
#include "semantic/sqlrewr.h"
#include "semantic/sqltrav.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;
// Copies one subtree into a slot of another parent. An index of -1 names source_parent itself
// instead of one of its children, and a null source clears the target slot rather than leaving its
// old content.
void on_sqlcpyt(SQLGCB* gcb, sql_node* source_parent, int32_t source_index, sql_node* target_parent,
                int32_t target_index) {
  sql_node* source = source_index == -1 ? source_parent : node_child(source_parent, source_index);
  sqlset(gcb, target_parent, target_index, source != nullptr ? sqlcpy(gcb, source) : nullptr);
}
// Switches the debug trace on. While it is nonzero, on_sqldbg answers yes to the word pisetop$ and
// to no other, so unrelated debug output cannot enter the recorded trace.
int32_t g_debug_on = 0;
int32_t on_sqldbg(SQLGCB*, const char* word) { return g_debug_on && std::strcmp(word, "pisetop$") == 0; }
// The debug texts as written (their %n are the host formatter's line ends) and the
// trees printed after each.
std::vector<std::string>* g_trace = nullptr;
// Records the format unexpanded and ignores its arguments, so the trace holds the texts exactly as
// written. g_trace must point at a live vector before debugging is switched on, because it is
// dereferenced without a test.
void on_xebug_raw(const char* format, va_list) { g_trace->emplace_back(format); }
int32_t on_sqltrep(SQLGCB*, sql_node* tree) {
  // NK_UNIO is the sole kind recorded as a set operation; a null tree or another kind is logged as
  // a WHERE. A trace test therefore has to build its set operation as a plain UNION.
  g_trace->push_back(tree != nullptr && tree->kind == NK_UNIO ? "<setop>" : "<where>");
  return 0;
}

// Fixture for hand-built trees. A push is judged by tag sets, the table numbers a node depends on,
// so the builders below fill those sets as well as the children. A condition can move down where
// its tags are covered by the tags of the step that takes it, unless another rule holds it back.
class WherePush : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 26, reinterpret_cast<void*>(&on_sqlcpyt));
    hook(477, 27, reinterpret_cast<void*>(&on_sqldbg));
    gcb->opts.long_list_threshold = 200;  // short lists are searched item by item
  }

  // In these tests type 1 is numeric and type 2 is character. The owner carries the defining
  // expression for an alias (SYMK_A), while the column case of a DBMS table puts the table
  // reference there.
  sql_symbol* symbol(uint16_t kind, const char* name, std::initializer_list<int32_t> tags, uint16_t type = 1,
                     void* owner = nullptr) {
    sql_symbol* s = planner_test::make_symbol(gcb, kind, name, type);
    s->tags = tags_of(tags);
    s->owner = owner;
    return s;
  }
  // The flags go on this one reference, not on the symbol, so two leaves of the same symbol can
  // differ in them.
  sql_node* sym(sql_symbol* s, uint32_t leaf_flags = 0) { return planner_test::sym_leaf(gcb, s, leaf_flags); }
  // An inner node whose tag set is the union of its children's.
  sql_node* op(uint16_t kind, std::vector<sql_node*> children) {
    sql_node* n = node(kind, std::move(children));
    // Null children keep their position but add nothing. For example, a = 1 gets the tags {1},
    // while a = b over tables 1 and 2 gets {1,2} and fits neither table's filter alone.
    for (int32_t i = 0; i < n->count; ++i)
      if (n->child[i] != nullptr) xowxtgu(&n->tags, &n->child[i]->tags);
    return n;
  }
  sql_node* list(std::vector<sql_node*> items = {}) { return op(NK_OBJ, std::move(items)); }
  // A filter step reading table `number` (its own input is left out).
  sql_node* fil(int32_t number, std::vector<sql_node*> items = {}) {
    // The node has two children, so there is no WHERE slot at all and a push has to add one. The
    // tag is set by hand because an empty select list would otherwise leave the filter claiming no
    // table.
    sql_node* f = node(NK_FIL, {list(std::move(items)), nullptr});
    xowxtgs(&f->tags, number);
    return f;
  }
  // A step over `input` with a WHERE.
  sql_node* above(sql_node* input, sql_node* where, uint16_t kind = NK_FIL) {
    // Unlike fil, this node gets its third slot even when the WHERE is null. The tags come from
    // the input alone, so a condition naming a foreign table does not widen them.
    sql_node* s = node(kind, {list(), input, where});
    if (input != nullptr) s->tags = input->tags;
    return s;
  }
  sql_node* jtag(int32_t code) {
    sql_node* t = sqlaloc(gcb, NK_JTAG);
    as_jtag(t)->code = code;
    return t;
  }
  // Built with node and not op, so it adds no tags to the condition around it. A conjunct such as
  // a = (subquery) still looks like a plain table 1 condition by its tags, and a test that expects
  // it to stay proves that the subquery itself was noticed.
  sql_node* subc() { return node(NK_SUBC, {node(NK_FIL, {list()})}); }
  // A missing slot and a slot holding null both read as no WHERE. Tests that care about the
  // difference check count as well.
  sql_node* where_of(sql_node* step) { return step->count > 2 ? step->child[2] : nullptr; }
  // Only a LAND is opened up, and recursively; other predicates show as their kind alone. Two
  // comparisons of the same kind look alike here, so tests that must tell them apart compare
  // pointers.
  std::string kinds(sql_node* where) {  // "LAND(CEQ,CGT)" style
    if (where == nullptr) return "-";
    std::string out = where->kind == NK_LAND ? "LAND" : where->kind == NK_CEQ ? "CEQ" : where->kind == NK_CGT ? "CGT"
                      : where->kind == NK_LITN ? "LITN" : where->kind == NK_LITC ? "LITC" : std::to_string(where->kind);
    if (where->kind != NK_LAND) return out;
    out += "(";
    for (int32_t i = 0; i < where->count; ++i) out += (i ? "," : "") + kinds(where->child[i]);
    return out + ")";
  }

  sql_symbol* t1a = nullptr;  // column a of table 1
  sql_symbol* t2b = nullptr;  // column b of table 2
  // Has to run before a_is, b_is or a direct use of t1a and t2b, which are null until then.
  void columns() {
    t1a = symbol(SYMK_V, "a", {1});
    t2b = symbol(SYMK_V, "b", {2});
  }
  // Builds a new tree on each call but shares the column symbol, so pointer equality tells whether
  // this very conjunct moved or was copied.
  sql_node* a_is(double v) { return op(NK_CEQ, {sym(t1a), litn(v)}); }
  sql_node* b_is(double v) { return op(NK_CEQ, {sym(t2b), litn(v)}); }
};

// ---- JOIN: literals and conjuncts ----

TEST_F(WherePush, FalseLiteralOnAJoinGoesToEveryInput) {
  struct literal_case {
    const char* what;
    int kind;  // 0 number, 1 text
    double number;
    const char* text;
    bool is_false;
  };
  // The value is formed by copying its bits; a numeric conversion from the integer would give an
  // ordinary large number instead.
  uint64_t missing_bits = 0xFFFF2E0000000000ull;
  double missing;
  std::memcpy(&missing, &missing_bits, 8);
  // Numbers are false when zero or missing. Text is false when it holds nothing but blanks, so one
  // nonblank character, as in \" x\", is enough to make it true.
  const literal_case cases[] = {
      {"zero", 0, 0, nullptr, true},      {"missing", 0, missing, nullptr, true},
      {"one", 0, 1, nullptr, false},      {"blanks", 1, 0, "   ", true},
      {"empty text", 1, 0, "", true},     {"text", 1, 0, " x", false},
  };
  for (const literal_case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* literal = c.kind == 0 ? litn(c.number) : litc(c.text);
    const uint16_t kind = literal->kind;
    sql_node* left = fil(1);
    sql_node* right = fil(2);
    sql_node* join = node(NK_JOIN, {list(), op(NK_FROM, {left, right}), literal});
    // Asked before the push, while the literal is still in place, so that the predicate's verdict
    // and the effect of dfr_join_where are checked against the same expectation.
    EXPECT_EQ(zero_and(gcb, literal, nullptr), c.is_false ? 1 : 0);
    dfr_join_where(gcb, join);
    if (c.is_false) {
      EXPECT_EQ(where_of(join), nullptr);
      // A false condition on the join empties its result, so it may be applied to both inputs and
      // then dropped from the join. Comparing the kind rather than the pointer leaves room for
      // copies.
      for (sql_node* member : {left, right}) {
        ASSERT_NE(where_of(member), nullptr);
        EXPECT_EQ(where_of(member)->kind, kind);  // each input has its own copy
      }
    } else {
      EXPECT_EQ(where_of(join), literal);
      EXPECT_EQ(where_of(left), nullptr);
      EXPECT_EQ(where_of(right), nullptr);
    }
  }
}

// Coverage by tags decides the target: on_a has {1} and fits the left filter, on_b has {2} and
// fits the right one, and the comparison of both columns needs {1,2}, which no single member
// offers.
TEST_F(WherePush, JoinConjunctsGoToTheFirstCoveringMember) {
  columns();
  sql_node* left = fil(1);
  sql_node* right = fil(2);
  sql_node* on_a = a_is(1);
  sql_node* on_b = b_is(2);
  sql_node* both = op(NK_CEQ, {sym(t1a), sym(t2b)});
  sql_node* join = node(NK_JOIN, {list(), op(NK_FROM, {left, right}), op(NK_LAND, {on_a, on_b, both})});
  dfr_join_where(gcb, join);
  // The conjunct nodes themselves move, without copying, which is why pointers can be compared
  // here and the pushed mark can be read from the original nodes.
  EXPECT_EQ(where_of(left), on_a);
  EXPECT_EQ(where_of(right), on_b);
  EXPECT_TRUE(on_a->flags & kConjPushedBelow);
  EXPECT_TRUE(on_b->flags & kConjPushedBelow);
  // The conjunct of both tables stays, alone, as the join's WHERE.
  EXPECT_EQ(where_of(join), both);
  EXPECT_FALSE(both->flags & kConjPushedBelow);
}

// ---- OTRJ: ON conjuncts into the null-supplying side ----

TEST_F(WherePush, OnConjunctMovesOnlyIntoTheNullSupplyingSide) {
  columns();
  struct on_case {
    const char* what;
    int32_t code;
    int table;      // the table the conjunct names
    int32_t into;   // member that takes it, -1 none
  };
  // Rows dropped early from the null-supplying side would have failed the ON condition anyway, and
  // their partners still come out padded with nulls. Dropping rows of the preserved side would
  // lose output, so those conjuncts stay. A full join preserves both sides and moves nothing.
  // Adding JT_ANSIMISS to the code does not change which side is which.
  const on_case cases[] = {
      {"left join, right table", JT_LEFT, 2, 1},   {"left join, left table", JT_LEFT, 1, -1},
      {"right join, left table", JT_RIGHT, 1, 0},  {"right join, right table", JT_RIGHT, 2, -1},
      {"full join", JT_FULL, 2, -1},               {"left join, ANSI rules", JT_LEFT + JT_ANSIMISS, 2, 1},
  };
  for (const on_case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* members[2] = {fil(1), fil(2)};
    sql_node* conjunct = c.table == 1 ? a_is(1) : b_is(1);
    sql_node* tag = jtag(c.code);
    // The ON condition is child 2 and the join tag is the fifth child. The tests with a WHERE
    // above the join also build a form where the tag is fourth; in both shapes it is the last
    // child.
    sql_node* join = node(NK_OTRJ, {list(), op(NK_FROM, {members[0], members[1]}), conjunct, nullptr, tag});
    dfr_join_where(gcb, join);
    if (c.into < 0) {
      EXPECT_EQ(where_of(join), conjunct);
      EXPECT_EQ(as_jtag(tag)->conjuncts, nullptr);
      continue;
    }
    EXPECT_EQ(where_of(join), nullptr);
    EXPECT_EQ(where_of(members[c.into]), conjunct);
    EXPECT_EQ(where_of(members[1 - c.into]), nullptr);
    // This mark differs from kConjPushedBelow used for inner joins: the condition was moved into
    // the member, and the join tag keeps a second record of it.
    EXPECT_TRUE(conjunct->flags & kConjKeptInTag);
    // A copy stays in the join tag's list.
    sql_node* kept = as_jtag(tag)->conjuncts;
    ASSERT_NE(kept, nullptr);
    ASSERT_EQ(kept->count, 1);
    // The tag must hold a separate tree. Sharing the node would let a later rewrite of the
    // member's WHERE change the kept ON condition too.
    EXPECT_NE(kept->child[0], conjunct);
    EXPECT_EQ(kept->child[0]->kind, NK_CEQ);
  }
}

// ---- WHERE above an outer join: into the preserved side ----

TEST_F(WherePush, WhereAboveAnOuterJoinMovesIntoThePreservedSide) {
  columns();
  struct otrj_case {
    const char* what;
    int32_t code;
    int32_t preserved;  // -1: nothing moves
  };
  // The preserved side is the opposite of the one that takes ON conjuncts: member 0 for a left
  // join, member 1 for a right join. Filtering the other side early would turn matched rows into
  // null-padded ones instead of removing them.
  const otrj_case cases[] = {{"left", JT_LEFT, 0}, {"right", JT_RIGHT, 1}, {"full", JT_FULL, -1}};
  for (const otrj_case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* members[2] = {fil(1), fil(2)};
    sql_node* join = node(NK_OTRJ, {list(), op(NK_FROM, {members[0], members[1]}), nullptr, jtag(c.code)});
    // The join was built with node, which does not gather tags, so they are set before above
    // copies them to the step.
    join->tags = tags_of({1, 2});
    sql_node* on_a = a_is(1);
    sql_node* on_b = b_is(1);
    // Uses the column of the preserved side so that its tags alone would allow the move. What
    // keeps it above is the subquery.
    sql_node* with_subquery = op(NK_CEQ, {sym(c.preserved == 1 ? t2b : t1a), subc()});
    sql_node* step = above(join, op(NK_LAND, {on_a, on_b, with_subquery}));
    push_where_to_contributor(gcb, step, join);
    if (c.preserved < 0) {
      // Nothing may move for a full join, so the LAND keeps all three conjuncts in place.
      EXPECT_EQ(kinds(where_of(step)), "LAND(CEQ,CEQ,CEQ)");
      continue;
    }
    sql_node* moved = c.preserved == 0 ? on_a : on_b;
    sql_node* stays = c.preserved == 0 ? on_b : on_a;
    EXPECT_EQ(where_of(members[c.preserved]), moved);
    EXPECT_TRUE(moved->flags & kConjPushedBelow);
    EXPECT_EQ(where_of(members[1 - c.preserved]), nullptr);
    // The other side's conjunct and the one with a subquery stay above the join.
    ASSERT_EQ(kinds(where_of(step)), "LAND(CEQ,CEQ)");
    // The remaining conjuncts close the gap and keep their order: for a left join, [a, b,
    // subquery] becomes [b, subquery].
    EXPECT_EQ(where_of(step)->child[0], stays);
    EXPECT_EQ(where_of(step)->child[1], with_subquery);
  }
}

TEST_F(WherePush, PreservedSideWhereIsMarkedWhenItHoldsOnlyPushedConjuncts) {
  columns();
  sql_node* left = fil(1);
  sql_node* join = node(NK_OTRJ, {list(), op(NK_FROM, {left, fil(2)}), nullptr, jtag(JT_LEFT)});
  sql_node* step = above(join, op(NK_LAND, {a_is(1), a_is(2)}));
  push_where_to_contributor(gcb, step, join);
  EXPECT_EQ(where_of(step), nullptr);
  ASSERT_EQ(kinds(where_of(left)), "LAND(CEQ,CEQ)");
  // The mark sits on the LAND itself here, in addition to its parts, because the filter had no
  // condition of its own before the push.
  EXPECT_TRUE(where_of(left)->flags & kConjPushedBelow);
}

// A bare table node has no place for a WHERE. The push has to wrap it first, which replaces the
// child in the FROM list, so the member is read again from there afterwards.
TEST_F(WherePush, PreservedTableBecomesAFilteredScan) {
  columns();
  sql_node* left = sqlaloc(gcb, NK_TABL);
  left->tags = tags_of({1});
  sql_node* right = sqlaloc(gcb, NK_TABL);
  right->tags = tags_of({2});
  sql_node* from = op(NK_FROM, {left, right});
  sql_node* join = node(NK_OTRJ, {list(), from, nullptr, jtag(JT_LEFT)});
  sql_node* on_a = a_is(1);
  sql_node* step = above(join, on_a);
  push_where_to_contributor(gcb, step, join);
  // The preserved table is read by a scan under a filter, which takes the condition.
  sql_node* member = from->child[0];
  ASSERT_EQ(member->kind, NK_FIL);
  EXPECT_EQ(member->child[1]->kind, NK_SRC);
  EXPECT_EQ(where_of(member), on_a);
  // The null-supplying table receives no condition and must keep its original node, without a
  // filter or a scan around it.
  EXPECT_EQ(from->child[1], right);
  EXPECT_EQ(where_of(step), nullptr);
}

TEST_F(WherePush, ConditionForAnOuterJoinMemberLandsAboveIt) {
  columns();
  sql_node* inner = node(NK_OTRJ, {list(), op(NK_FROM, {fil(1), fil(3)}), nullptr, nullptr, jtag(JT_LEFT)});
  inner->tags = tags_of({1, 3});
  sql_node* join = node(NK_JOIN, {list(), op(NK_FROM, {inner, fil(2)}), a_is(1)});
  // Taken before the push on purpose. The checks below use the same pointer, so they show that the
  // node is changed in place and that references to it now see the filter, with the outer join one
  // level further down.
  sql_node* member = join->child[1]->child[0];
  dfr_join_where(gcb, join);
  // The member's node is now a filter over the outer join, holding the condition.
  ASSERT_EQ(member->kind, NK_FIL);
  EXPECT_EQ(member->child[1]->kind, NK_OTRJ);
  ASSERT_NE(where_of(member), nullptr);
  EXPECT_EQ(where_of(member)->kind, NK_CEQ);
  // The condition must not land in the outer join's own slot, where it would act as an ON
  // condition. With a left join, ON a = 1 keeps a row with a = 2 and pads it with nulls, whereas
  // the filter above removes it.
  EXPECT_EQ(where_of(member->child[1]), nullptr);
  EXPECT_EQ(where_of(join), nullptr);
}

// ---- DISTINCT block and other input steps ----

TEST_F(WherePush, WhereMovesIntoDistinctOnlyWhenItsColumnsAreSelected) {
  columns();
  struct selu_case {
    const char* what;
    int which;  // 0 a selected column, 1 a column not selected, 2 a subquery
    bool moves;
  };
  // Filtering on a selected column before duplicates are removed gives the same rows as filtering
  // after. A column that the block does not deliver cannot be tested against its output, and a
  // subquery is left above.
  const selu_case cases[] = {{"selected column", 0, true}, {"other column", 1, false}, {"subquery", 2, false}};
  for (const selu_case& c : cases) {
    SCOPED_TRACE(c.what);
    // c belongs to table 1 just as a does, so tags cannot separate the two cases. The push has to
    // look at what the block selects.
    sql_symbol* other = symbol(SYMK_V, "c", {1});
    other->number = 3;
    sql_node* selu = node(NK_SELU, {list({sym(t1a)}), nullptr});
    selu->tags = tags_of({1});
    sql_node* where = c.which == 0 ? a_is(1) : c.which == 1 ? op(NK_CEQ, {sym(other), litn(1)})
                                                            : op(NK_CEQ, {sym(t1a), subc()});
    sql_node* step = above(selu, where);
    push_where_to_contributor(gcb, step, selu);
    // These two checks together require the condition to be in exactly one place, neither lost nor
    // applied twice.
    EXPECT_EQ(where_of(selu), c.moves ? where : nullptr);
    EXPECT_EQ(where_of(step), c.moves ? nullptr : where);
  }
}

TEST_F(WherePush, OtherInputTakesEachConjunctItCan) {
  columns();
  // d is a calculated column of the step itself: its input cannot evaluate it.
  sql_symbol* d = symbol(SYMK_A, "d", {1}, 1, op(NK_AADD, {sym(t1a), litn(1)}));
  sql_node* on_d = op(NK_CGT, {sym(d), litn(0)});
  sql_node* input = fil(1, {sym(t1a)});
  sql_node* step = node(NK_FIL, {list({sym(d)}), input, op(NK_LAND, {a_is(1), on_d, a_is(2)})});
  push_where_to_contributor(gcb, step, input);
  EXPECT_EQ(kinds(where_of(input)), "LAND(CEQ,CEQ)");
  // With one conjunct left over, the LAND disappears and the conjunct itself becomes the WHERE.
  EXPECT_EQ(where_of(step), on_d);

  // A single predicate moves whole.
  sql_node* single = a_is(3);
  sql_node* input2 = fil(1, {sym(t1a)});
  sql_node* step2 = above(input2, single);
  push_where_to_contributor(gcb, step2, input2);
  EXPECT_EQ(where_of(input2), single);
  EXPECT_EQ(where_of(step2), nullptr);
}

// The first loop varies the step that owns the condition, the second the input that would take it.
// In both, the conjunct a = 1 would be an easy push by its shape, and the kind of the step is what
// is being tested.
TEST_F(WherePush, NoPushFromOrIntoStepsThatKeepTheirWhere) {
  columns();
  for (uint16_t kind : {NK_AGGR, NK_OTRJ, NK_SRC, NK_SOB, NK_EXTR}) {
    SCOPED_TRACE(kind);
    sql_node* input = fil(1);
    sql_node* where = a_is(1);
    push_where_to_contributor(gcb, above(input, where, kind), input);
    EXPECT_EQ(where_of(input), nullptr);
  }
  for (uint16_t kind : {NK_SRC, NK_SOB, NK_EXTR, NK_FROM}) {
    SCOPED_TRACE(kind);
    sql_node* input = node(kind, {list(), nullptr});
    push_where_to_contributor(gcb, above(input, a_is(1)), input);
    EXPECT_EQ(where_of(input), nullptr);
  }
}

// ---- push_where_ok: the calculated-column rules ----

TEST_F(WherePush, CalculatedColumnRules) {
  columns();
  ds_ref* remote = table(1);
  std::memcpy(remote->engine, "ORACLE  ", 8);
  // The handle only has to be non-null to count as open, so the record points at itself.
  remote->handle = remote;  // open
  int dummy = 0;
  // Each case builds its trees inside run, when its turn comes, so state set for one case, such as
  // the table list, is not yet in force while the others are being built.
  struct ok_case {
    const char* what;
    std::function<int32_t()> run;
    int32_t expected;
  };
  auto alias = [&](const char* name, sql_node* definition) { return symbol(SYMK_A, name, {1}, 1, definition); };
  const ok_case cases[] = {
      {"produced, same symbol",
       [&] {
         sql_symbol* d = alias("d", op(NK_AADD, {sym(t1a), litn(1)}));
         sql_node* target = fil(1, {sym(d)});
         return push_where_ok(gcb, above(target, nullptr), target, op(NK_CGT, {sym(d), litn(0)}));
       },
       1},
      {"produced, same symbol, a subquery over a DBMS table below a join",
       [&] {
         // The DBMS table has to be on the global list for this case. The list is emptied again
         // before returning, since a leftover entry could affect the cases that follow.
         gcb->ds_list_head = remote;
         sql_symbol* d = alias("d", subc());
         sql_node* target = fil(1, {sym(d)});
         target->extra = &dummy;
         sql_node* join = node(NK_JOIN, {list(), op(NK_FROM, {target})});
         const int32_t r = push_where_ok(gcb, join, target, op(NK_CGT, {sym(d), litn(0)}));
         gcb->ds_list_head = nullptr;
         return r;
       },
       0},
      {"produced through a column of another case, native table",
       [&] {
         // The names differ only in case, so the match has to come through the alias definition,
         // which is a bare column that the target selects.
         sql_symbol* col = symbol(SYMK_V, "D", {1});
         sql_symbol* d = alias("d", sym(col));
         sql_node* target = fil(1, {sym(col)});
         return push_where_ok(gcb, above(target, nullptr), target, op(NK_CGT, {sym(d), litn(0)}));
       },
       1},
      {"produced through a column read from a DBMS",
       [&] {
         // Same tree as the case before except that the column is owned by the DBMS table, and
         // that alone turns the answer to no.
         sql_symbol* col = symbol(SYMK_V, "D", {1}, 1, remote);
         sql_symbol* d = alias("d", sym(col));
         sql_node* target = fil(1, {sym(col)});
         return push_where_ok(gcb, above(target, nullptr), target, op(NK_CGT, {sym(d), litn(0)}));
       },
       0},
      {"not produced, not defined, not on the step's own list",
       [&] {
         // Nothing below delivers d, but neither does the step calculate it, as its list is empty.
         // The push is allowed here and refused in the next case, where d is on the step's own
         // list.
         sql_symbol* d = alias("d", op(NK_AADD, {sym(t1a), litn(1)}));
         sql_node* target = fil(1);
         return push_where_ok(gcb, above(target, nullptr), target, op(NK_CGT, {sym(d), litn(0)}));
       },
       1},
      {"not produced, not defined, the step's own column",
       [&] {
         sql_symbol* d = alias("d", op(NK_AADD, {sym(t1a), litn(1)}));
         sql_node* target = fil(1);
         sql_node* step = node(NK_FIL, {list({sym(d)}), target});
         return push_where_ok(gcb, step, target, op(NK_CGT, {sym(d), litn(0)}));
       },
       0},
      {"not produced, not defined, into a join",
       [&] {
         // Even though the step calculates d itself, a join as target is accepted, in contrast to
         // the filter target just above.
         sql_symbol* d = alias("d", op(NK_AADD, {sym(t1a), litn(1)}));
         sql_node* target = node(NK_JOIN, {list(), op(NK_FROM, {fil(1)})});
         sql_node* step = node(NK_FIL, {list({sym(d)}), target});
         return push_where_ok(gcb, step, target, op(NK_CGT, {sym(d), litn(0)}));
       },
       1},
      {"not produced, another alias of the name below",
       [&] {
         // The name below means something else. For a = -0.5, d > 0 holds with a + 1 = 0.5 but
         // fails with a * 2 = -1, so evaluating the filter on the lower alias would change the
         // result.
         sql_symbol* d = alias("d", op(NK_AADD, {sym(t1a), litn(1)}));
         sql_symbol* other = alias("d", op(NK_AMUL, {sym(t1a), litn(2)}));
         sql_node* target = fil(1, {sym(other)});
         return push_where_ok(gcb, above(target, nullptr), target, op(NK_CGT, {sym(d), litn(0)}));
       },
       0},
      {"not produced, CALCULATED, from a join into an inline view",
       [&] {
         // The same name clash as before, but the reference is marked CALCULATED and goes from a
         // join into an inline view. That combination allows the push.
         sql_symbol* d = alias("d", op(NK_AADD, {sym(t1a), litn(1)}));
         sql_symbol* other = alias("d", op(NK_AMUL, {sym(t1a), litn(2)}));
         sql_node* target = node(NK_ILVW, {list({sym(other)}), nullptr});
         sql_node* join = node(NK_JOIN, {list(), op(NK_FROM, {target})});
         return push_where_ok(gcb, join, target, op(NK_CGT, {sym(d, kSymCalculated), litn(0)}));
       },
       1},
      {"not produced, the alias below renames this one",
       [&] {
         sql_symbol* d = alias("d", sym(t1a));
         sql_symbol* other = alias("d", nullptr);
         // The owner is set after the symbol is made because it has to be a leaf of d. The lower
         // alias is then merely another name for d, so both have the same value and the clash does
         // no harm.
         other->owner = sym(d);
         sql_node* target = fil(1, {sym(other)});
         return push_where_ok(gcb, above(target, nullptr), target, op(NK_CGT, {sym(d), litn(0)}));
       },
       1},
      {"no condition", [&] { return push_where_ok(gcb, fil(1), fil(1), nullptr); }, 0},
  };
  for (const ok_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.run(), c.expected);
  }
}

// ---- table scans and dictionary steps ----

TEST_F(WherePush, ScanTakesWhatTheTableServicesEvaluate) {
  columns();
  sql_symbol* upcase = symbol(SYMK_F, "UPCASE", {}, 2);
  upcase->symbol_class = FCLASS_CHAR;
  sql_symbol* t1c = symbol(SYMK_V, "c", {1}, 2);
  sql_symbol* d = symbol(SYMK_A, "d", {1}, 1, op(NK_AADD, {sym(t1a), litn(1)}));
  // Slot 2 of the scan holds its ordinary WHERE. Slot 3 takes a condition that depends on an outer
  // row, and 0 means the condition stays in the step.
  struct scan_case {
    const char* what;
    std::function<sql_node*()> make;
    int32_t slot;  // 2, 3 (correlated) or 0 (stays)
  };
  auto outer = [&] {
    sql_node* p = sqlaloc(gcb, NK_SUBP);
    as_subp(p)->column = 1;
    return p;
  };
  // Tags explain just some of the refusals, namely the conditions on table 2. The CASE, SWIT,
  // COALESCE, subquery and calculated column cases all read table 1 and stay because of the kind
  // of expression.
  const scan_case cases[] = {
      {"comparison", [&] { return a_is(1); }, 2},
      {"arithmetic", [&] { return op(NK_CGT, {op(NK_AADD, {sym(t1a), litn(1)}), litn(2)}); }, 2},
      {"IN list", [&] { return op(NK_IN, {sym(t1a), op(NK_SET, {litn(1), litn(2)})}); }, 2},
      {"BETWEEN", [&] { return op(NK_BETW, {sym(t1a), litn(1), litn(2)}); }, 2},
      {"library function", [&] { return op(NK_CEQ, {op(NK_FLST, {sym(upcase), sym(t1c)}), litc("X")}); }, 2},
      {"outer reference", [&] { return op(NK_CEQ, {sym(t1a), outer()}); }, 3},
      {"subquery", [&] { return op(NK_CEQ, {sym(t1a), subc()}); }, 0},
      {"CASE", [&] { return op(NK_CEQ, {op(NK_CASE, {sym(t1a)}), litn(1)}); }, 0},
      {"SWIT", [&] { return op(NK_CEQ, {op(NK_SWIT, {sym(t1a)}), litn(1)}); }, 0},
      {"COALESCE", [&] { return op(NK_CEQ, {op(NK_FCOA, {sym(t1a)}), litn(1)}); }, 0},
      {"other table", [&] { return b_is(1); }, 0},
      {"calculated column", [&] { return op(NK_CGT, {sym(d), litn(1)}); }, 0},
      {"function of another table", [&] { return op(NK_CEQ, {op(NK_FLST, {sym(upcase), sym(t2b)}), litc("X")}); }, 0},
  };
  for (const scan_case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* scan = node(NK_SRC, {list(), sqlaloc(gcb, NK_TABL)});
    scan->tags = tags_of({1});
    sql_node* conjunct = c.make();
    sql_node* step = above(scan, conjunct);
    dfr_src(gcb, step, scan);
    if (c.slot == 0) {
      EXPECT_EQ(where_of(step), conjunct);
      // A refused condition must leave the scan exactly as built, without even an empty WHERE
      // slot.
      EXPECT_EQ(scan->count, 2);
      continue;
    }
    // Stricter than checking for a null WHERE: the step has to shrink back to its list and input.
    EXPECT_EQ(step->count, 2);  // no WHERE left: the slot goes
    ASSERT_GT(scan->count, c.slot);
    EXPECT_EQ(scan->child[c.slot], conjunct);
    EXPECT_EQ(gcb->status_flags, 0u);
    // Columns became name nodes, calls function nodes.
    for (tree_walk w(gcb, conjunct, TRAV_PRE); sql_node* n = w.next();) {
      EXPECT_NE(n->kind, NK_SYM);
      if (n->kind == NK_FLST) {
        EXPECT_EQ(n->child[0]->kind, NK_FUNC);
      }
    }
  }
}

TEST_F(WherePush, ScanTakesPartOfALand) {
  columns();
  sql_node* scan = node(NK_SRC, {list(), sqlaloc(gcb, NK_TABL)});
  scan->tags = tags_of({1});
  sql_node* stays = op(NK_CEQ, {sym(t1a), subc()});
  // The conjunct that stays is in the middle, so taking the ones around it must not skip a
  // neighbour when items are removed. The step ends with the bare subquery condition and the scan
  // with a LAND of two.
  sql_node* step = above(scan, op(NK_LAND, {a_is(1), stays, a_is(2)}));
  dfr_src(gcb, step, scan);
  EXPECT_EQ(where_of(step), stays);
  EXPECT_EQ(kinds(scan->child[2]), "LAND(CEQ,CEQ)");
}

TEST_F(WherePush, DictionaryStepTakesOnlyObjectWordConditions) {
  // Both words have the same name and differ only in tag, 4 against 5, so the object they belong
  // to has to be told by tag and not by name.
  sql_symbol* word = symbol(SYMK_B, "memname", {4}, 2);
  sql_symbol* other = symbol(SYMK_B, "memname", {5}, 2);
  sql_symbol* upcase = symbol(SYMK_F, "UPCASE", {}, 2);
  struct sob_case {
    const char* what;
    std::function<sql_node*()> make;
    bool moves;
  };
  // Narrower than the table scan: a function call and an outer reference are refused here, though
  // a scan accepts both.
  const sob_case cases[] = {
      {"object word", [&] { return op(NK_CEQ, {sym(word), litc("X")}); }, true},
      {"another object's word", [&] { return op(NK_CEQ, {sym(other), litc("X")}); }, false},
      {"function call", [&] { return op(NK_CEQ, {op(NK_FLST, {sym(upcase), sym(word)}), litc("X")}); }, false},
      {"outer reference", [&] { return op(NK_CEQ, {sym(word), sqlaloc(gcb, NK_SUBP)}); }, false},
      {"subquery", [&] { return op(NK_CEQ, {sym(word), subc()}); }, false},
  };
  for (const sob_case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* sob = node(NK_SOB, {list(), sqlaloc(gcb, NK_SOBT)});
    sob->tags = tags_of({4});
    sql_node* conjunct = c.make();
    sql_node* step = above(sob, conjunct);
    dfr_sob(gcb, step, sob);
    if (!c.moves) {
      EXPECT_EQ(where_of(step), conjunct);
      continue;
    }
    EXPECT_EQ(where_of(step), nullptr);
    ASSERT_GT(sob->count, 2);
    EXPECT_EQ(sob->child[2], conjunct);
    EXPECT_EQ(conjunct->child[0]->kind, NK_SYM);  // no rewrite for dictionary steps
  }
}

// ---- set operations ----

class SetOpPush : public WherePush {
 protected:
  // Operands reading tables 1 and 2, each delivering a numeric column; the set
  // operation's column u pairs them.
  void build(uint16_t kind) {
    // The two columns share the name a on purpose. Later checks compare symbol pointers, which
    // show that each operand got its own column.
    a1 = symbol(SYMK_V, "a", {1});
    a2 = symbol(SYMK_V, "a", {2});
    operands[0] = fil(1, {sym(a1)});
    operands[1] = fil(2, {sym(a2)});
    items = list();
    setop = node(kind, {items, op(NK_FROM, {operands[0], operands[1]})});
    setop->tags = tags_of({1, 2});
  }
  // A set-operation column over the two alternatives (null: that side has none).
  sql_symbol* column(const char* name, sql_node* left, sql_node* right, uint16_t type = 1) {
    // The alternatives stand in operand order. With a single alternative, the column belongs to
    // the left operand and the right one has nothing to deliver.
    sql_node* swit = right != nullptr ? op(NK_SWIT, {left, right}) : op(NK_SWIT, {left});
    sql_symbol* u = symbol(SYMK_A, name, {}, type, swit);
    u->tags = swit->tags;
    if (type == 2) u->length = 5;
    sql_node* target = sym(u);
    sql_node* asgn = op(NK_ASGN, {target, swit});
    // Adds to the end of the list, so a test can call column more than once. The list was empty
    // when its tags were first computed, so they are extended by hand on the next line.
    sqlset(gcb, items, -1, asgn);
    xowxtgu(&items->tags, &asgn->tags);
    return u;
  }
  // Returns the step above the set operation so that a test can inspect what was left there. It
  // has to be called after the columns have been added.
  sql_node* push(sql_node* where) {
    sql_node* step = above(setop, where);
    push_where_to_contributor(gcb, step, setop);
    return step;
  }
  sql_symbol* a1 = nullptr;
  sql_symbol* a2 = nullptr;
  sql_node* operands[2] = {};
  sql_node* items = nullptr;
  sql_node* setop = nullptr;
};

TEST_F(SetOpPush, OperatorDecidesWhichOperandsMustExpressTheFilter) {
  // z is a column that only one operand can see (its tag lies outside the set
  // operation): the filter on it is expressible in that operand alone.
  struct setop_case {
    const char* what;
    uint16_t kind;
    int32_t expressible;  // 0 left only, 1 right only, 2 both
    bool left_gets, right_gets;
  };
  // A UNION row may come from either side, so both must be filtered or neither. An EXCEPT row has
  // to come from the left, so filtering the left is enough and filtering the right alone is not.
  // An INTERSECT row has to be in both, so either side will do.
  const setop_case cases[] = {
      {"UNION, both", NK_UNIO, 2, true, true},         {"UNION, left only", NK_UNIO, 0, false, false},
      {"UNION ALL, right only", NK_UALL, 1, false, false},
      {"EXCEPT, left only", NK_XCPT, 0, true, false},  {"EXCEPT, right only", NK_XCPT, 1, false, false},
      {"EXCEPT ALL, both", NK_XALL, 2, true, true},
      {"INTERSECT, left only", NK_NSCT, 0, true, false}, {"INTERSECT, right only", NK_NSCT, 1, false, true},
      {"INTERSECT ALL, both", NK_NALL, 2, true, true},
  };
  for (const setop_case& c : cases) {
    SCOPED_TRACE(c.what);
    build(c.kind);
    sql_symbol* u = column("u", sym(a1), sym(a2));
    sql_node* where;
    if (c.expressible == 2) {
      where = op(NK_CGT, {sym(u), litn(1)});
    } else {
      sql_symbol* z = symbol(SYMK_V, "z", {9});
      // Tag 9 goes to one operand after build has fixed the set operation's tags at {1,2}, so u >
      // z is covered by that operand and by no other.
      xowxtgs(&operands[c.expressible]->tags, 9);
      where = op(NK_CGT, {sym(u), sym(z)});
    }
    sql_node* step = push(where);
    const bool moved = c.left_gets || c.right_gets;
    // The condition leaves the step as soon as one operand has taken it, provided the operator
    // permits that, as with EXCEPT and its left side.
    EXPECT_EQ(where_of(step) == nullptr, moved);
    for (int k = 0; k < 2; ++k) {
      const bool gets = k == 0 ? c.left_gets : c.right_gets;
      sql_node* copy = where_of(operands[k]);
      ASSERT_EQ(copy != nullptr, gets) << "operand " << k;
      if (!gets) continue;
      // Rewritten in the operand's own column.
      ASSERT_EQ(copy->kind, NK_CGT);
      ASSERT_EQ(copy->child[0]->kind, NK_SYM);
      EXPECT_EQ(as_sym(copy->child[0])->symbol, k == 0 ? a1 : a2);
    }
    if (!moved) {
      // The step keeps the condition (as its own copy, in the set operation's column).
      ASSERT_NE(where_of(step), nullptr);
      EXPECT_EQ(where_of(step)->kind, NK_CGT);
      // A refused push must not leave the condition half rewritten: it still names u and not an
      // operand's column.
      EXPECT_EQ(as_sym(where_of(step)->child[0])->symbol, u);
    }
  }
}

TEST_F(SetOpPush, OuterUnionColumnOfOneOperandIsMissingInTheOther) {
  build(NK_OTRU);
  sql_symbol* c1 = symbol(SYMK_V, "c", {1}, 2);
  c1->length = 5;
  // A null right alternative means that the right operand has no such column. Its rows show a
  // missing value there, so the filter for that side is written with a constant in place of the
  // column.
  sql_symbol* u = column("u", sym(a1), nullptr);
  sql_symbol* v = column("v", sym(c1), nullptr, 2);
  sql_node* step = push(op(NK_LAND, {op(NK_CGT, {sym(u), litn(1)}), op(NK_CEQ, {sym(v), litc("x")})}));
  EXPECT_EQ(where_of(step), nullptr);
  sql_node* left = where_of(operands[0]);
  sql_node* right = where_of(operands[1]);
  ASSERT_EQ(kinds(left), "LAND(CGT,CEQ)");
  ASSERT_EQ(kinds(right), "LAND(CGT,CEQ)");
  EXPECT_EQ(as_sym(left->child[0]->child[0])->symbol, a1);
  EXPECT_EQ(as_sym(left->child[1]->child[0])->symbol, c1);
  // Right: a numeric missing value and five blanks, with no tables.
  sql_node* number = right->child[0]->child[0];
  ASSERT_EQ(number->kind, NK_LITN);
  // Compared byte by byte, because == is false for a NaN even against itself.
  EXPECT_EQ(std::memcmp(&as_litn(number)->value, &qen::binding::g_global->std_missing, 8), 0);
  sql_node* text = right->child[1]->child[0];
  ASSERT_EQ(text->kind, NK_LITC);
  // The length is passed explicitly so that trailing blanks count. There are five because v was
  // given length 5, though the literal it is compared with has one character.
  EXPECT_EQ(std::string(leaf_text_of(text), static_cast<size_t>(leaf_text_length(text))), "     ");
  EXPECT_TRUE(xowxtgm(&right->tags));
}

TEST_F(SetOpPush, LiteralAlternativeIsTheOperandsOwnValue) {
  // SELECT 1 AS u FROM t1 UNION SELECT a FROM t2, filtered on u = 1: the left operand's
  // rows all have u = 1 and must stay.
  build(NK_UNIO);
  // The left alternative has no tags, so u carries table 2 alone. The left operand must still not
  // be treated as lacking the column, as in an outer union, where its value would be missing and
  // its rows would be lost.
  sql_symbol* u = column("u", litn(1), sym(a2));
  sql_node* step = push(op(NK_CEQ, {sym(u), litn(1)}));
  EXPECT_EQ(where_of(step), nullptr);
  sql_node* left = where_of(operands[0]);
  ASSERT_NE(left, nullptr);
  ASSERT_EQ(left->child[0]->kind, NK_LITN);
  EXPECT_EQ(leaf_number(left->child[0]), 1.0);
  sql_node* right = where_of(operands[1]);
  ASSERT_NE(right, nullptr);
  EXPECT_EQ(as_sym(right->child[0])->symbol, a2);
}

TEST_F(SetOpPush, SubqueriesAndUnsafeFunctionsStayAbove) {
  sql_symbol* ranuni = symbol(SYMK_F, "RANUNI", {});
  sql_symbol* absf = symbol(SYMK_F, "ABS", {});
  struct stay_case {
    const char* what;
    int which;
    bool moves;
  };
  // Moving a function changes how often and on which rows it is evaluated, which matters if its
  // result is not determined by its arguments. ABS passes; RANUNI is not accepted and holds the
  // filter above.
  const stay_case cases[] = {{"subquery", 0, false}, {"function outside the list", 1, false},
                             {"deterministic function", 2, true}};
  for (const stay_case& c : cases) {
    SCOPED_TRACE(c.what);
    build(NK_UNIO);
    sql_symbol* u = column("u", sym(a1), sym(a2));
    sql_node* where = c.which == 0 ? op(NK_CEQ, {sym(u), subc()})
                                   : op(NK_CGT, {op(NK_FLST, {sym(c.which == 1 ? ranuni : absf), sym(u)}), litn(1)});
    sql_node* step = push(where);
    // All three checks use the same flag: either both operands have a condition and the step has
    // none, or the step keeps it and neither operand has one.
    EXPECT_EQ(where_of(step) == nullptr, c.moves);
    EXPECT_EQ(where_of(operands[0]) != nullptr, c.moves);
    EXPECT_EQ(where_of(operands[1]) != nullptr, c.moves);
  }
}

TEST_F(SetOpPush, NestedSetOperationTakesItsCopyOrTheFilterStaysAbove) {
  // (t1 UNION t3) UNION t2: the left operand is itself a set operation.
  struct nested_case {
    const char* what;
    bool inner_can;
  };
  for (const nested_case& c : {nested_case{"inner operation can", true}, nested_case{"inner cannot", false}}) {
    SCOPED_TRACE(c.what);
    build(NK_UNIO);
    sql_symbol* a3 = symbol(SYMK_V, "a", {3});
    sql_node* inner_left = operands[0];
    sql_node* inner_right = fil(3, {sym(a3)});
    sql_node* inner_items = list();
    sql_node* inner = node(NK_UNIO, {inner_items, op(NK_FROM, {inner_left, inner_right})});
    inner->tags = tags_of({1, 3});
    // The inner column: both alternatives, or (cannot) alternatives sharing a table.
    sql_node* inner_swit = c.inner_can ? op(NK_SWIT, {sym(a1), sym(a3)}) : op(NK_SWIT, {sym(a1), sym(a1)});
    sql_symbol* w = symbol(SYMK_A, "u", {}, 1, inner_swit);
    w->tags = inner_swit->tags;
    sqlset(gcb, inner_items, 0, op(NK_ASGN, {sym(w), inner_swit}));
    inner_items->tags = inner_swit->tags;
    // The inner operation replaces the operand that build made, and that operand lives on as its
    // left input. The FROM slot and both tag sets are corrected by hand, because build computed
    // them for tables 1 and 2 alone.
    operands[0] = inner;
    sqlset(gcb, setop->child[1], 0, inner);
    setop->tags = tags_of({1, 2, 3});
    setop->child[1]->tags = setop->tags;
    sql_symbol* u = column("u", sym(w), sym(a2));
    sql_node* step = push(op(NK_CGT, {sym(u), litn(1)}));
    // Checked for both outcomes: a failure in the left operand does not take the filter away from
    // the right one. Applying u > 1 below and again above is harmless, since rows that passed once
    // pass again.
    ASSERT_NE(where_of(operands[1]), nullptr);
    if (c.inner_can) {
      EXPECT_EQ(where_of(step), nullptr);
      EXPECT_NE(where_of(inner_left), nullptr);
      EXPECT_NE(where_of(inner_right), nullptr);
      EXPECT_EQ(where_of(inner), nullptr);
    } else {
      // The filter stays in force above for the inner operation's rows.
      ASSERT_NE(where_of(step), nullptr);
      EXPECT_EQ(where_of(step)->kind, NK_CGT);
      EXPECT_EQ(where_of(inner), nullptr);
    }
  }
}

TEST_F(SetOpPush, DebugSwitchShowsTheRewrite) {
  std::vector<std::string> trace;
  // The global points at a local vector, so it has to be cleared before the test returns.
  g_trace = &trace;
  g_debug_on = 1;
  hook(xebug_module, xebug_slot, reinterpret_cast<void*>(&on_xebug_raw));
  hook(53, 6, reinterpret_cast<void*>(&on_sqltrep));
  build(NK_UNIO);
  sql_symbol* u = column("u", sym(a1), sym(a2));
  push(op(NK_CGT, {sym(u), litn(1)}));
  // Switched off right after the push, before g_trace becomes null, so that no later debug call
  // tries to write through it.
  g_debug_on = 0;
  g_trace = nullptr;
  // Once per operand.
  const std::vector<std::string> one = {"%nmodify_and_retag: gets this source.%n", "<setop>",
                                        "%nmodify_and_retag: gets this where.%n", "<where>",
                                        "%nmodify_and_retag: exits with this source.%n", "<setop>"};
  // Six entries per operand, twelve in all: three texts, each followed by the tree it announces.
  // Comparing the whole vector also fixes the order and rules out extra output.
  std::vector<std::string> expected = one;
  expected.insert(expected.end(), one.begin(), one.end());
  EXPECT_EQ(trace, expected);
}

}  // namespace
