// Expression marks and alias links for the DBMS text generator: which select items get
// the expression mark and where their uses are marked, the symbol cache that marks each
// symbol once, the clearing of marks and links, and the links of a derived table's
// columns to its view association.
#include <gtest/gtest.h>

#include "pushdown/sqlsexp.h"
#include "pushdown/sym_cache.h"
#include "records/view_assoc.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::make_symbol;
using planner_test::on_sqwget;
using planner_test::sym_leaf;

constexpr uint32_t kMark = 0x4;

class Marks : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  static bool marked(const sql_node* sym) { return (as_sym(sym)->flags & kMark) != 0; }
  sql_symbol* column(const char* name, int32_t table) {
    sql_symbol* s = make_symbol(gcb, SYMK_V, name);
    s->tags.w[0] = 1u << table;
    return s;
  }
};

// A query step: select list, FROM, WHERE, GROUP BY, HAVING.
TEST_F(Marks, AliasesAreMarkedWhereTheyAreUsedOutsideTheWhere) {
  sql_symbol* x = column("x", 1);
  sql_symbol* total = make_symbol(gcb, SYMK_A, "total");
  total->owner = node(NK_AADD, {sym_leaf(gcb, x), litn(1)});
  sql_symbol* plain = make_symbol(gcb, SYMK_A, "copy");
  sql_symbol* carried = make_symbol(gcb, SYMK_M, "m");
  plain->owner = sym_leaf(gcb, carried);  // an alias of a carried-up column without its flag
  sql_node* entry = sym_leaf(gcb, total);
  sql_node* copy_entry = sym_leaf(gcb, plain);
  sql_node* in_where = sym_leaf(gcb, total);
  sql_node* in_group = sym_leaf(gcb, total);
  sql_node* in_having = sym_leaf(gcb, total);
  sql_node* step = node(NK_SLCT, {node(NK_OBJ, {entry, copy_entry}), node(NK_FROM), node(NK_CGT, {in_where, litn(0)}),
                                  node(NK_GRP, {in_group}), node(NK_CGT, {in_having, litn(2)})});
  ASSERT_EQ(sqlsexp(gcb, step), 0);
  EXPECT_TRUE(marked(entry));
  EXPECT_FALSE(marked(copy_entry));
  EXPECT_FALSE(marked(in_where));
  EXPECT_TRUE(marked(in_group));
  EXPECT_TRUE(marked(in_having));
  // The cache is left empty for the next part.
  ASSERT_NE(gcb->sym_cache, nullptr);
  EXPECT_EQ(static_cast<sym_cache*>(gcb->sym_cache)->count, 0);
  sqlclre(step);
  EXPECT_FALSE(marked(entry));
  EXPECT_TRUE(marked(in_group));  // only the select list is cleared
}

TEST_F(Marks, TheCacheKeepsEachSymbolOnce) {
  sym_cache* c = cache_create(gcb);
  sql_symbol* a = make_symbol(gcb, SYMK_A, "a");
  sql_symbol* b = make_symbol(gcb, SYMK_A, "b");
  EXPECT_EQ(cache_isInCache(c, a), 0);
  EXPECT_EQ(cache_add(c, a), 0);
  EXPECT_EQ(cache_add(c, a), 2);
  EXPECT_EQ(cache_add(c, b), 0);
  EXPECT_EQ(cache_add(c, nullptr), 1);
  EXPECT_EQ(c->count, 2);
  EXPECT_EQ(cache_isInCache(c, a), 1);
  cache_clear(c);
  EXPECT_EQ(cache_isInCache(c, a), 0);
  EXPECT_EQ(cache_add(c, a), 0);
}

// select v.x from (select x from t) as v: the outer use of x is linked to v's association;
// sqlcal takes the link off again, but not inside the FROM subtree.
TEST_F(Marks, DerivedTableColumnsAreLinkedToTheirAlias) {
  sql_symbol* x = column("x", 1);
  sql_node* inner_entry = sym_leaf(gcb, x);
  sql_node* view = node(NK_ILVW, {node(NK_OBJ, {inner_entry}), node(NK_FROM)});
  sql_node* outer_entry = sym_leaf(gcb, x);
  sql_node* outer_where = sym_leaf(gcb, x);
  sql_node* outer = node(NK_SLCT, {node(NK_OBJ, {outer_entry}), node(NK_FROM, {view}), node(NK_CGT, {outer_where, litn(1)})});
  auto* a = static_cast<view_association*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(view_association)));
  std::memset(a, 0, sizeof *a);
  a->node = view;
  a->step = view;
  std::memcpy(a->name.alias, "v", 1);
  a->name.alias_length = 1;
  gcb->view_list_head = gcb->view_list_tail = a;
  gcb->view_count = 1;
  ASSERT_EQ(sqlmva(gcb, outer), 0);
  for (sql_node* use : {outer_entry, outer_where}) {
    EXPECT_NE(use->flags & NF_VIEW_ASSOC, 0u);
    EXPECT_EQ(use->extra, &a->name);
  }
  EXPECT_EQ(inner_entry->flags & NF_VIEW_ASSOC, 0u);
  // A retired association links nothing.
  sqlcal(gcb, outer);
  EXPECT_EQ(outer_entry->flags & NF_VIEW_ASSOC, 0u);
  EXPECT_EQ(outer_entry->extra, nullptr);
  a->skip = 1;
  ASSERT_EQ(sqlmva(gcb, outer), 0);
  EXPECT_EQ(outer_entry->flags & NF_VIEW_ASSOC, 0u);
}

// select v.x as y from (select x from t) as v where y > 1: the use of y names v's column
// through the item's definition, and is linked to v's association as well.
TEST_F(Marks, AnItemDefinedByADerivedColumnIsLinkedThroughItsDefinition) {
  sql_symbol* x = column("x", 1);
  sql_node* view = node(NK_ILVW, {node(NK_OBJ, {sym_leaf(gcb, x)}), node(NK_FROM)});
  sql_symbol* y = make_symbol(gcb, SYMK_A, "y");
  y->owner = sym_leaf(gcb, x);
  y->tags = x->tags;
  sql_node* use = sym_leaf(gcb, y);
  sql_node* outer = node(NK_SLCT, {node(NK_OBJ, {sym_leaf(gcb, y)}), node(NK_FROM, {view}), node(NK_CGT, {use, litn(1)})});
  auto* a = static_cast<view_association*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(view_association)));
  std::memset(a, 0, sizeof *a);
  a->node = view;
  a->step = view;
  gcb->view_list_head = gcb->view_list_tail = a;
  gcb->view_count = 1;
  ASSERT_EQ(sqlmva(gcb, outer), 0);
  EXPECT_NE(use->flags & NF_VIEW_ASSOC, 0u);
  EXPECT_EQ(use->extra, &a->name);
}

}  // namespace
