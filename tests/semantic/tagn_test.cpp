// Tag sets of the statement tree: unions, subquery wrappers, collected names, dropped
// item lists, views, summary results in the second walk, correlated references, and the
// first covering list member.
#include "tests/semantic/tree_support.h"

#include "semantic/sqltagn.h"
#include "semantic/sqltree.h"
#include "records/view_assoc.h"

namespace {

using tree_test::TreeTest;

// Expected sets are compared as text, so a failure prints the members and not raw bits.
class Tags : public TreeTest {
 protected:
  // Only the reference is set here; the node's own set has to come from the walk, which reads it
  // through r. In the view test this leaf is the sole source of member 5.
  sql_node* tabl(ds_ref* r) {
    sql_node* n = sqlaloc(gcb, NK_TABL);
    as_tabl(n)->ref = r;
    return n;
  }
  // Copies one of the two name lists in link order, so the order can be asserted as well as the
  // content. The stored length bounds each copy, so no terminator is relied on. A null head gives
  // an empty vector.
  std::vector<std::string> list(int which) {
    std::vector<std::string> out;
    for (auto* e = static_cast<unresolved_name*>(gcb->unresolved_lists[which]); e; e = e->next)
      out.emplace_back(e->name, static_cast<size_t>(e->length));
    return out;
  }
};

// The inner step reads table 2 and the wrapper's second child lists K of table 1. In the default
// walk the wrapper shows only that list, {1}, so the comparison gets {3} with {1} and table 2
// stays hidden inside the subquery.
TEST_F(Tags, SubqueryWrapperCarriesItsCorrelationListOnly) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  ds_ref* t3 = table(3);
  sql_node* inner = node(NK_SLCT, {node(NK_OBJ, {column("A", 1, t2)}), tabl(t2)});
  sql_node* subc = node(NK_SUBC, {inner, node(NK_OBJ, {column("K", 1, t1)})});
  sql_node* cmp = node(NK_CEQ, {column("B", 2, t3), subc});
  gcb->current_stmt = cmp;
  sqltagn(gcb, 0);
  EXPECT_EQ(tag_text(inner->tags), "2");
  EXPECT_EQ(tag_text(subc->tags), "1");
  EXPECT_EQ(tag_text(cmp->tags), "1 3");
  // With sets only, the wrapper becomes a plain union of its children: {2} with {1}, and the
  // comparison then has 1, 2 and 3, printed as the range 1-3.
  sqltagn(gcb, TAGN_SETS_ONLY);
  EXPECT_EQ(tag_text(subc->tags), "1 2");
  EXPECT_EQ(tag_text(cmp->tags), "1-3");
}

// The walk meets b, a, b, z. List 0 is expected sorted, with the second b left out although its
// leaf is a different node and kind; the NK_XNAM leaf goes to list 1 instead.
TEST_F(Tags, CollectsUnboundNamesOnceInOrder) {
  sql_node* b1 = name_leaf(NK_NAME, "b");
  sql_node* a = name_leaf(NK_NAME, "a");
  sql_node* b2 = name_leaf(NK_ANAM, "b");
  sql_node* z = name_leaf(NK_XNAM, "z");
  gcb->current_stmt = node(NK_LAND, {node(NK_CEQ, {b1, a}), node(NK_CEQ, {b2, z})});
  sqltagn(gcb, TAGN_COLLECT);
  EXPECT_EQ(list(0), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(list(1), (std::vector<std::string>{"z"}));
  EXPECT_EQ(b1->kind, NK_ANAM);
  EXPECT_EQ(a->kind, NK_ANAM);
  EXPECT_EQ(gcb->tag_scratch, -2);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
  // Without the option names only change kind.
  SQLGCB fresh_lists{};
  // The control block is reused, so the heads and the scratch counter are reset by hand; otherwise
  // a and b from the first walk would still be in list 0.
  gcb->unresolved_lists[0] = gcb->unresolved_lists[1] = nullptr;
  gcb->tag_scratch = 0;
  sql_node* c = name_leaf(NK_NAME, "c");
  gcb->current_stmt = node(NK_AADD, {c, litn(1)});
  sqltagn(gcb, 0);
  EXPECT_EQ(c->kind, NK_ANAM);
  EXPECT_EQ(list(0), std::vector<std::string>{});
  // fresh_lists is zero-initialised, so this checks that the scratch counter is still at its reset
  // value.
  EXPECT_EQ(gcb->tag_scratch, fresh_lists.tag_scratch);
}

TEST_F(Tags, DroppedItemListsShrinkTheStepAndItStillGetsItsSet) {
  ds_ref* t1 = table(1);
  ds_ref* t2 = table(2);
  sql_node* step = node(NK_SLCT, {node(NK_OBJ, {column("A", 1, t1)}), node(NK_FROM, {tabl(t1), tabl(t2)}),
                                  node(NK_CEQ, {column("B", 2, t1), litn(1)})});
  // The step has three children so far, so setting slot 5 leaves slots 3 and 4 empty. With slots 6
  // and 7 filled as well the count is 8.
  sqlset(gcb, step, 5, node(NK_CLST, {column("C", 3, t2)}));
  sqlset(gcb, step, 6, node(NK_ALST));
  sqlset(gcb, step, 7, node(NK_MLST));
  ASSERT_EQ(step->count, 8);
  sql_node* stmt = node(NK_SSEL, {step});
  gcb->current_stmt = stmt;
  sqltagn(gcb, TAGN_DROP_ITEMS);
  EXPECT_EQ(step->count, 4);
  EXPECT_EQ(node_child(step, 3), nullptr);
  // Member 2 survives the loss of the NK_CLST column because the FROM list also names table 2.
  EXPECT_EQ(tag_text(step->tags), "1 2");
  EXPECT_EQ(tag_text(stmt->tags), "1 2");
  // A dropped item that is not the last child leaves its slot empty, the count as it is.
  sqlset(gcb, step, 5, node(NK_CLST));
  // A literal in slot 6 is not one of the item lists, so it stays and keeps the count at 7 while
  // slot 5 before it is emptied.
  sqlset(gcb, step, 6, litn(2));
  sqltagn(gcb, TAGN_DROP_ITEMS);
  EXPECT_EQ(step->count, 7);
  EXPECT_EQ(node_child(step, 5), nullptr);
  // Tag sets only: nothing is dropped.
  sqlset(gcb, step, 5, node(NK_CLST));
  sqltagn(gcb, TAGN_DROP_ITEMS | TAGN_SETS_ONLY);
  EXPECT_NE(node_child(step, 5), nullptr);
}

// The item's value is a literal and has no table of its own, so a 5 on the item can only have been
// handed down from the view around it.
TEST_F(Tags, LiteralItemOfAViewTakesTheViewsSet) {
  ds_ref* t5 = table(5);
  sql_node* item = sqlaloc(gcb, NK_ANAM);
  leaf_set_name(item, "K", 1);
  as_name(item)->number = 1;
  sql_node* value = litn(3);
  sqlsyma(gcb, item, value, nullptr, 0, nullptr, nullptr, 0, 0);
  sql_node* asgn = node(NK_ASGN, {item, value});
  sql_node* view = node(NK_VIEW, {node(NK_OBJ, {asgn}), tabl(t5)});
  // The association is a local linked in as the only list member; it has to outlive both walks,
  // which reach it through the list head.
  view_association va{};
  va.kind = NK_VIEW;
  va.node = view;
  gcb->view_list_head = gcb->view_list_tail = &va;
  gcb->current_stmt = node(NK_SSEL, {view});
  const int32_t planner = TAGN_DROP_ITEMS | TAGN_CORRELATED | TAGN_PREVISIT;
  sqltagn(gcb, planner);
  EXPECT_EQ(tag_text(view->tags), "5");
  // The same walk is run twice. After the first only the view's set is asserted; the item symbol,
  // the assignment and the association are asserted once that set already exists.
  sqltagn(gcb, planner);
  EXPECT_EQ(tag_text(as_sym(item)->symbol->tags), "5");
  EXPECT_EQ(tag_text(asgn->tags), "5");
  EXPECT_EQ(tag_text(va.tags), "5");
  EXPECT_EQ(as_sym(item)->symbol->owner, value);
}

TEST_F(Tags, SummaryResultsTakeTheirArgumentsSetInTheSecondWalk) {
  ds_ref* t2 = table(2);
  sql_symbol* arg = as_sym(column("X", 1, t2))->symbol;
  sql_node* g = sqlaloc(gcb, 0);
  sql_symbol* gs = sqlsymg(gcb, g, 8, 0, arg, -8, nullptr);
  // Both sets are reset first, so the 2 found later must have been derived from the argument
  // symbol by the walk and not left over from building the node.
  xowxtgi(&gs->tags);
  xowxtgi(&g->tags);
  sql_node* sum = node(NK_AADD, {g, litn(1)});
  gcb->current_stmt = sum;
  sqltagn(gcb, 0);
  EXPECT_EQ(tag_text(g->tags), "2");
  EXPECT_EQ(tag_text(gs->tags), "2");
  EXPECT_EQ(tag_text(sum->tags), "2");
}

TEST_F(Tags, CorrelatedReferenceKeepsItsSetOnlyOnRequest) {
  ds_ref* t4 = table(4);
  sql_node* c = column("Y", 1, t4);
  // This flag bit is what makes the reference correlated for the walk; without it the first call
  // would give 4 rather than an empty set.
  as_sym(c)->flags |= 0x2;
  sql_node* e = node(NK_CGT, {c, litn(0)});
  gcb->current_stmt = e;
  sqltagn(gcb, 0);
  EXPECT_EQ(tag_text(e->tags), "");
  sqltagn(gcb, TAGN_CORRELATED);
  EXPECT_EQ(tag_text(e->tags), "4");
  // The order of calls matters: the leaf still holds the 4 from the call before, and the parent's
  // union is rebuilt from it. Run straight after the plain walk, it would find an empty leaf.
  sqltagn(gcb, TAGN_NO_LEAVES);  // leaves untouched: the set stays
  EXPECT_EQ(tag_text(e->tags), "4");
}

// Tag sets of a very deep expression are computed by the walk, not by recursion.
TEST_F(Tags, DeepChain) {
  ds_ref* t7 = table(7);
  sql_node* e = column("D", 1, t7);
  // Each round makes the previous tree the first child of a new node, so the column ends 100000
  // levels down and its 7 has to climb through every level.
  for (int i = 0; i < 100000; ++i) e = node(NK_AADD, {e, litn(i)});
  gcb->current_stmt = e;
  sqltagn(gcb, TAGN_PREVISIT);
  EXPECT_EQ(tag_text(e->tags), "7");
}

// Item 3 has {1, 2}, item 17 has {9}, slot 5 is null and the others have {1}. So {1, 2} skips
// items 0 to 2 and stops at 3, and {9} must get past the null slot and beyond the fifteenth child.
// An empty wanted set gives -1, although every set would cover it.
TEST_F(Tags, FirstCoveringMember) {
  std::vector<sql_node*> items;
  for (int i = 0; i < 20; ++i) {
    sql_node* n = litn(i);
    xowxtgs(&n->tags, i == 17 ? 9 : 1);
    if (i == 3) xowxtgs(&n->tags, 2);
    items.push_back(i == 5 ? nullptr : n);
  }
  sql_node* l = node(NK_OBJ, items);
  struct { tagset_bits want; int32_t index; } cases[] = {
      {tags_of({1}), 0}, {tags_of({1, 2}), 3}, {tags_of({9}), 17}, {tags_of({}), -1}, {tags_of({7}), -1},
  };
  for (const auto& c : cases) EXPECT_EQ(sqltgff(&c.want, l), c.index) << tag_text(c.want);
  tagset_bits one = tags_of({1});
  EXPECT_EQ(sqltgff(&one, node(NK_OBJ)), -1);
}

}  // namespace
