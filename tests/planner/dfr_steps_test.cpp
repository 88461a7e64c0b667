// The data-flow pass's step rewrites on hand-built trees: new scans and filters and
// where a view association goes, what clean_obj keeps, where calculated columns are
// placed, how two filters and a step with its input merge, and a sort over a table
// stored in that order.
#include "host/abi/m203_dataset.h"
#include "planner/dfr.h"
#include "records/view_assoc.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;
using planner_test::on_sqlsetx;
using planner_test::on_sqlgetx;
// Answer that on_xoordr gives for operation 2. The sort test sets it before it calls dfr_sort: 0
// lets the sort become a scan, 1 keeps it.
int32_t g_order_answer = 0;
// Keys of the latest on_xoordr call. They outlast that call, so a test that expects no call must
// clear them first.
std::vector<int32_t> g_order_keys;
// Records the keys whatever the operation, but gives the prepared answer for operation 2 alone;
// other operations get -1. The handle is ignored, so a test may pass the address of any object.
int32_t on_xoordr(qen::ds::handle*, int32_t operation, int32_t count, const int32_t* keys) {
  g_order_keys.assign(keys, keys + count);
  return operation == 2 ? g_order_answer : -1;
}

class DfrSteps : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
    hook(203, 9, reinterpret_cast<void*>(&on_xoordr));
    gcb->opts.long_list_threshold = 200;
  }
  // The definition goes into owner, where dfr_sym finds the expression of an alias. For a table
  // column the sort test overwrites owner with the table instead.
  sql_symbol* symbol(uint16_t kind, const char* name, sql_node* definition = nullptr) {
    sql_symbol* s = planner_test::make_symbol(gcb, kind, name);
    s->owner = definition;
    return s;
  }
  // The flags belong to this reference, not to the symbol, so one symbol can be demanded in one
  // list and not in another.
  sql_node* sym(sql_symbol* s, uint32_t flags = 0) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    as_sym(n)->flags = flags;
    n->type = -8;
    return n;
  }
  static sql_node* kid(sql_node* n, int i) { return node_child(n, i); }
  // An assignment counts as its target, and an empty slot or any other node gives nullptr, so
  // positions in the result match those in the list. A null list gives an empty result.
  static std::vector<sql_symbol*> symbols(sql_node* list) {
    std::vector<sql_symbol*> out;
    for (int32_t i = 0; list != nullptr && i < list->count; ++i) {
      sql_node* item = kid(list, i);
      if (item != nullptr && item->kind == NK_ASGN) item = kid(item, 0);
      out.push_back(item != nullptr && item->kind == NK_SYM ? as_sym(item)->symbol : nullptr);
    }
    return out;
  }
};

TEST_F(DfrSteps, MakeSrcMovesTheViewAssociationAndPutsAFilterInAFromList) {
  sql_node* leaf = node(NK_TABL);
  leaf->flags |= kStepViewAssoc;
  int marker = 0;
  leaf->extra = &marker;
  // The association points back at the step it belongs to; make_src has to redirect that pointer
  // as well as move the flag and extra.
  view_association assoc{};
  assoc.node = leaf;
  gcb->view_list_head = &assoc;
  sql_node* block = node(NK_FIL, {node(NK_OBJ), leaf});
  sql_node* scan = make_src(gcb, block, 1, leaf, NK_SRC);
  ASSERT_EQ(kid(block, 1), scan);
  EXPECT_EQ(scan->kind, NK_SRC);
  EXPECT_EQ(kid(scan, 1), leaf);
  EXPECT_TRUE(scan->flags & kStepViewAssoc);
  EXPECT_FALSE(leaf->flags & kStepViewAssoc);
  EXPECT_EQ(scan->extra, &marker);
  EXPECT_EQ(assoc.node, scan);
  // assoc lives on this test's stack, so the list head must not keep its address once the test
  // returns.
  gcb->view_list_head = nullptr;

  sql_node* other = node(NK_TABL);
  other->flags |= kStepViewUse;
  sql_node* from = node(NK_FROM, {other});
  // Under a FROM the result is the filter, not the scan, and the chain becomes FROM, FIL, SRC,
  // table. The view flag lands on the inner scan.
  sql_node* fil = make_src(gcb, from, 0, other, NK_SRC);
  ASSERT_EQ(kid(from, 0), fil);
  EXPECT_EQ(fil->kind, NK_FIL);
  ASSERT_NE(kid(fil, 1), nullptr);
  EXPECT_EQ(kid(fil, 1)->kind, NK_SRC);
  EXPECT_TRUE(kid(fil, 1)->flags & kStepViewUse);
  EXPECT_EQ(kid(kid(fil, 1), 1), other);
}

TEST_F(DfrSteps, MakeFilKeepsTheViewFlagsOnTheFilterAndCopiesTheList) {
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_symbol* b = symbol(SYMK_V, "b");
  sql_node* where = litn(1);
  sql_node* step = node(NK_UNIQ, {node(NK_OBJ, {sym(a, kSymDemanded), sym(b)}), node(NK_SRC), where});
  step->flags = kStepViewUse | 0x4;
  // The step is turned into the filter in place, so pointers to it stay good; its former kind,
  // children and remaining flags move to a new node that becomes child 1.
  sql_node* same = make_fil(gcb, step);
  EXPECT_EQ(same, step);
  EXPECT_EQ(step->kind, NK_FIL);
  // The filter has just a select list and an input. The condition stays with the moved step, as
  // its child 2.
  EXPECT_EQ(step->count, 2);
  EXPECT_EQ(step->flags, kStepViewUse);
  sql_node* moved = kid(step, 1);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(moved->kind, NK_UNIQ);
  EXPECT_EQ(moved->flags, 0x4u);
  EXPECT_EQ(kid(moved, 2), where);
  EXPECT_EQ(symbols(kid(step, 0)), (std::vector<sql_symbol*>{a, b}));
  EXPECT_NE(kid(kid(step, 0), 0), kid(kid(moved, 0), 0));  // copies
  EXPECT_FALSE(as_sym(kid(kid(step, 0), 0))->flags & kSymDemanded);  // the step above demands them anew
}

TEST_F(DfrSteps, CleanObjKeepsDemandedColumnsAndAssignmentsOnly) {
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_symbol* b = symbol(SYMK_V, "b");
  sql_symbol* d = symbol(SYMK_A, "d");
  sql_symbol* e = symbol(SYMK_A, "e");
  // Seven items go in and two stay. An assignment is judged by the flag on its target: d is
  // demanded and stays, e is not and goes along with b, the literals and the star.
  sql_node* step = node(NK_FIL, {node(NK_OBJ, {sym(a, kSymDemanded), sym(b), litn(3), litc("x"), node(NK_STAR),
                                                 node(NK_ASGN, {sym(d, kSymDemanded), litn(1)}),
                                                 node(NK_ASGN, {sym(e), litn(2)})})});
  clean_obj(gcb, step);
  EXPECT_EQ(symbols(kid(step, 0)), (std::vector<sql_symbol*>{a, d}));
  EXPECT_EQ(kid(kid(step, 0), 1)->kind, NK_ASGN);
}

TEST_F(DfrSteps, DefinitionsArePlacedAfterTheAliasesTheyUseAndOnlyOnce) {
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_symbol* d = symbol(SYMK_A, "d", node(NK_AADD, {sym(a), litn(1)}));
  sql_symbol* e = symbol(SYMK_A, "e", node(NK_AMUL, {sym(d), litn(2)}));
  // The condition meets e first, but e is d * 2 and d is a + 1, so d has to be listed before e.
  // The later direct use of d must not add it a second time.
  sql_node* step = node(NK_FIL, {node(NK_OBJ, {sym(e)}), node(NK_SRC), node(NK_CGT, {sym(e), sym(d)})});
  // Reads the expressions in child 2 and collects their definitions in a list of kind NK_ERLY at
  // child 5.
  dfr_sym(gcb, step, 2, 5, NK_ERLY);
  sql_node* early = kid(step, 5);
  ASSERT_NE(early, nullptr);
  EXPECT_EQ(early->kind, NK_ERLY);
  EXPECT_EQ(symbols(early), (std::vector<sql_symbol*>{d, e}));
  // The list holds the alias's own definition node, not a copy.
  EXPECT_EQ(kid(kid(early, 0), 1), static_cast<sql_node*>(d->owner));
  EXPECT_TRUE(d->symbol_class & kSymbolPlaced);
  // The select list uses e again: it is placed already, no OBJE list is made.
  dfr_sym(gcb, step, 0, 6, NK_OBJE);
  EXPECT_EQ(kid(step, 6), nullptr);
}

TEST_F(DfrSteps, AliasesNestedBeyondFiftyLevelsAreRefused) {
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_node* definition = sym(a);
  sql_symbol* last = nullptr;
  // The first alias is a itself and each later one is the previous alias plus 1, so last sits on a
  // chain of 60 aliases, beyond the limit of 50.
  for (int i = 0; i < 60; ++i) {
    last = symbol(SYMK_A, "t", definition);
    definition = node(NK_AADD, {sym(last), litn(1)});
  }
  sql_node* step = node(NK_FIL, {node(NK_OBJ), node(NK_SRC), node(NK_CGT, {sym(last), litn(0)})});
  dfr_sym(gcb, step, 2, 5, NK_ERLY);
  // The whole chain gives a single message, and the outermost alias stays unplaced.
  EXPECT_EQ(record.count(99), 1);
  EXPECT_TRUE(gcb->status_flags & 0x2);
  EXPECT_FALSE(last->symbol_class & kSymbolPlaced);
}

TEST_F(DfrSteps, TwoFiltersCombineTheirEarlyListsAndConditions) {
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_symbol* x = symbol(SYMK_A, "x");
  sql_symbol* y = symbol(SYMK_A, "y");
  sql_symbol* z = symbol(SYMK_A, "z");
  sql_node* scan = node(NK_SRC, {node(NK_OBJ, {sym(a, kSymDemanded)}), node(NK_TABL)});
  sql_node* lower_where = node(NK_CGT, {sym(a), litn(1)});
  sql_node* lower = node(NK_FIL, {node(NK_OBJ, {sym(a, kSymDemanded)}), scan, lower_where, nullptr, nullptr,
                                  node(NK_ERLY, {node(NK_ASGN, {sym(y), litn(2)})}),
                                  node(NK_OBJE, {node(NK_ASGN, {sym(z), litn(3)})})});
  sql_node* upper_where = node(NK_CLT, {sym(a), litn(9)});
  sql_node* upper = node(NK_FIL, {node(NK_OBJ, {sym(a, kSymDemanded)}), lower, upper_where, nullptr, nullptr,
                                  node(NK_ERLY, {node(NK_ASGN, {sym(x), litn(1)})})});
  ASSERT_EQ(combine_fil(gcb, upper, 0), 1);
  EXPECT_EQ(kid(upper, 1), scan);
  // Both lists of the lower filter, early (y) and select-list (z), come before the upper filter's
  // x, since upper definitions may use columns computed below.
  EXPECT_EQ(symbols(kid(upper, 5)), (std::vector<sql_symbol*>{y, z, x}));
  sql_node* where = kid(upper, 2);
  ASSERT_NE(where, nullptr);
  ASSERT_EQ(where->kind, NK_LAND);
  // The upper condition becomes the first operand of the AND, the lower one the second.
  EXPECT_EQ(kid(where, 0), upper_where);
  EXPECT_EQ(kid(where, 1), lower_where);
}

TEST_F(DfrSteps, ASortMergesWithAnInputOfTheSameColumnsOnly) {
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_symbol* b = symbol(SYMK_V, "b");
  for (bool same : {true, false}) {
    SCOPED_TRACE(same);
    sql_node* scan = node(NK_SRC, {node(NK_OBJ, {sym(a), sym(b)}), node(NK_TABL)});
    sql_node* input = node(NK_FIL, {node(NK_OBJ, {sym(a), sym(b)}), scan});
    // The second round lists the same two columns as b, a over an input of a, b: a different order
    // is enough to prevent the merge.
    sql_node* sort = node(NK_SORT, {node(NK_OBJ, same ? std::vector<sql_node*>{sym(a), sym(b)}
                                                     : std::vector<sql_node*>{sym(b), sym(a)}),
                                    input, nullptr, node(NK_ORDR, {node(NK_ASC, {sym(a)})})});
    // On a merge the sort node itself becomes the filter and takes over the input's scan as child
    // 1, dropping the input step between them.
    EXPECT_EQ(junk_step(gcb, sort, nullptr, 0), same ? 1 : 0);
    EXPECT_EQ(sort->kind, same ? NK_FIL : NK_SORT);
    if (same) {
      EXPECT_EQ(kid(sort, 1), scan);
      EXPECT_EQ(kid(sort, 3), nullptr);  // the ORDER BY list went with the sort
    }
  }
}

TEST_F(DfrSteps, ASortOverATableStoredInItsOrderBecomesTheScan) {
  ds_ref* t = table(1);
  int handle_marker = 0;
  t->handle = &handle_marker;
  qen::ds::var_desc ca{}, cb{};
  ca.number = 1;
  cb.number = 2;
  sql_symbol* a = symbol(SYMK_V, "a");
  sql_symbol* b = symbol(SYMK_V, "b");
  // For stored columns owner is the table and word1 the variable description, whose number
  // identifies the column in the order query.
  a->owner = b->owner = t;
  a->word1 = &ca;
  b->word1 = &cb;
  for (int32_t answer : {0, 1}) {
    SCOPED_TRACE(answer);
    g_order_answer = answer;
    sql_node* table_leaf = node(NK_TABL);
    sql_node* scan = node(NK_SRC, {node(NK_OBJ, {sym(a), sym(b)}), table_leaf});
    // Shorter than the scan's list of a and b, so the check below can tell which of the two lists
    // survives.
    sql_node* list = node(NK_OBJ, {sym(b)});
    sql_node* sort = node(NK_SORT, {list, scan, nullptr,
                                    node(NK_ORDR, {node(NK_ASC, {sym(a)}), node(NK_DESC, {sym(b)})})});
    dfr_sort(gcb, sort);
    // Each key is the column's number, negative for descending: a ascending gives 1, b descending
    // gives -2.
    EXPECT_EQ(g_order_keys, (std::vector<int32_t>{1, -2}));
    if (answer == 0) {
      EXPECT_EQ(sort->kind, NK_SRC);
      EXPECT_TRUE(sort->flags & kSortByTable);
      EXPECT_EQ(kid(sort, 0), list);
      // The old scan node drops out: the sort node becomes the scan and holds the table directly.
      EXPECT_EQ(kid(sort, 1), table_leaf);
      EXPECT_EQ(kid(sort, 3), nullptr);
    } else {
      EXPECT_EQ(sort->kind, NK_SORT);
    }
  }
  // A collating sequence of its own keeps the sort.
  g_order_answer = 0;
  // The loop above left 1 and -2 here; without clearing, the empty check below would fail even if
  // no query was made.
  g_order_keys.clear();
  // The name is a blank-padded field of eight bytes without a terminator, hence the two trailing
  // blanks and the copy by length.
  std::memcpy(gcb->opts.sortseq_name, "EBCDIC  ", 8);
  sql_node* sort = node(NK_SORT, {node(NK_OBJ, {sym(a)}), node(NK_SRC, {node(NK_OBJ, {sym(a)}), node(NK_TABL)}),
                                  nullptr, node(NK_ORDR, {node(NK_ASC, {sym(a)})})});
  dfr_sort(gcb, sort);
  EXPECT_EQ(sort->kind, NK_SORT);
  EXPECT_TRUE(g_order_keys.empty());
  std::memset(gcb->opts.sortseq_name, ' ', 8);
}

}  // namespace
