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
  void TearDown() override {
    cache_destroy(static_cast<sym_cache*>(gcb->sym_cache));
    gcb->sym_cache = nullptr;
    TreeTest::TearDown();
  }
  static bool marked(const sql_node* sym) { return (as_sym(sym)->flags & kMark) != 0; }
  sql_symbol* column(const char* name, int32_t table) {
    sql_symbol* s = make_symbol(gcb, SYMK_V, name);
    s->tags.w[0] = 1u << table;
    return s;
  }
  // A select item `name` defined as a reference to `x`.
  sql_symbol* item_of(sql_symbol* x, const char* name) {
    sql_symbol* y = make_symbol(gcb, SYMK_A, name);
    y->owner = sym_leaf(gcb, x);
    y->tags = x->tags;
    return y;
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
  EXPECT_EQ(c->count, 0);
  EXPECT_EQ(cache_isInCache(c, a), 0);
  EXPECT_EQ(cache_add(c, a), 0);
  cache_destroy(c);
}

// Symbols are kept by address in 1024 buckets: addresses that share a bucket, addresses
// a bucket apart and addresses with the sign bit set are told apart (the cache never
// reads the symbols, so made-up addresses stand for them).
TEST_F(Marks, TheCacheTellsApartAddressesOfOneBucket) {
  sym_cache* c = cache_create(gcb);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->bucket_count, 1024);
  auto at = [](uintptr_t address) { return reinterpret_cast<const sql_symbol*>(address); };
  const uintptr_t addresses[] = {0x10008, 0x10008 + 1024, 0x10008 + 2048, 0x10008 + (uintptr_t{1} << 40),
                                 0x10010, uintptr_t{0xFFFF800000000008ull}, uintptr_t{0x7FFF000000000008ull}};
  for (uintptr_t address : addresses) EXPECT_EQ(cache_add(c, at(address)), 0) << std::hex << address;
  for (uintptr_t address : addresses) {
    EXPECT_EQ(cache_isInCache(c, at(address)), 1) << std::hex << address;
    EXPECT_EQ(cache_add(c, at(address)), 2) << std::hex << address;
  }
  EXPECT_EQ(c->count, 7);
  for (uintptr_t absent : {uintptr_t{0x10008 + 3072}, uintptr_t{0x10018}, uintptr_t{0xFFFF800000000408ull}})
    EXPECT_EQ(cache_isInCache(c, at(absent)), 0) << std::hex << absent;
  // Many symbols, every bucket holding several: cleared, none is left.
  for (uintptr_t k = 0; k < 5000; ++k) EXPECT_EQ(cache_add(c, at(0x100000 + 8 * k)), 0);
  EXPECT_EQ(cache_isInCache(c, at(0x100000 + 8 * 4321)), 1);
  cache_clear(c);
  EXPECT_EQ(cache_isInCache(c, at(0x100000 + 8 * 4321)), 0);
  EXPECT_EQ(cache_isInCache(c, at(addresses[0])), 0);
  EXPECT_EQ(cache_add(c, at(addresses[0])), 0);
  cache_destroy(c);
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
  sql_symbol* y = item_of(x, "y");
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

int32_t g_moved_where = 0;  // what the fake sqlpbu answers
int32_t fake_sqlpbu(SQLGCB*, sql_node*) { return g_moved_where; }

view_association* new_association(SQLGCB* gcb, sql_node* step) {
  auto* a = static_cast<view_association*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(view_association)));
  std::memset(a, 0, sizeof *a);
  a->node = step;
  a->step = step;
  if (gcb->view_list_tail != nullptr) gcb->view_list_tail->next = a;
  else gcb->view_list_head = a;
  gcb->view_list_tail = a;
  ++gcb->view_count;
  return a;
}

// select y, m from (select m from t) as v order by y, where y is defined as v's carried-up
// column m: the ORDER BY writes y as v's column, so the reference in y's definition gets
// the mark, unless v's column is marked itself, v has no association of its own, v keeps a
// WHERE the database does not wholly receive, or the ORDER BY does not name y.
TEST_F(Marks, AnOrderByAliasOfADerivedColumnMarksThatColumn) {
  hook(53, 14, reinterpret_cast<void*>(&fake_sqlpbu));
  struct row {
    const char* what;
    bool ordered, associated, lower_needs_expression, where;
    int32_t moved;
    bool expected;
  } rows[] = {
      {"plain", true, true, false, false, 0, true},
      {"not ordered by y", false, true, false, false, 0, false},
      {"no association", true, false, false, false, 0, false},
      {"lower column written as its expression", true, true, true, false, 0, false},
      {"a WHERE kept", true, true, false, true, 0, false},
      {"a WHERE moved whole", true, true, false, true, 1, true},
  };
  for (const row& r : rows) {
    gcb->view_list_head = gcb->view_list_tail = nullptr;
    g_moved_where = r.moved;
    sql_symbol* m = make_symbol(gcb, SYMK_M, "m");
    m->symbol_class = 0x1;
    sql_symbol* y = make_symbol(gcb, SYMK_A, "y");
    sql_node* reference = sym_leaf(gcb, m);
    y->owner = reference;
    // A filter's carried-up column is written as its expression; a scan's is not when
    // the query above selects it.
    sql_node* view = node(r.lower_needs_expression ? NK_FIL : NK_SRC, {node(NK_OBJ, {sym_leaf(gcb, m)}), node(NK_TABL)});
    if (r.where) sqlset(gcb, view, 2, node(NK_CGT, {sym_leaf(gcb, m), litn(1)}));
    if (r.associated) new_association(gcb, view);
    sql_node* keys = node(NK_ORDR, {node(NK_ASC, {sym_leaf(gcb, r.ordered ? y : m)})});
    sql_node* sort = node(NK_SORT, {node(NK_OBJ, {sym_leaf(gcb, y), sym_leaf(gcb, m)}), view, nullptr, keys});
    ASSERT_EQ(sqlsexp(gcb, sort), 0) << r.what;
    EXPECT_EQ(marked(reference), r.expected) << r.what;
  }
  gcb->view_list_head = gcb->view_list_tail = nullptr;
}

// select y from (select x from t) as v order by y, y defined as v.x: the ORDER BY key
// names v's column and is linked to v, unless y's select-list entry carries the
// expression mark (the ORDER BY then writes y's expression). Keys elsewhere are linked
// either way.
TEST_F(Marks, AnOrderByKeyWrittenAsItsExpressionIsNotLinked) {
  for (bool entry_marked : {false, true}) {
    gcb->view_list_head = gcb->view_list_tail = nullptr;
    sql_symbol* x = column("x", 1);
    sql_node* view = node(NK_ILVW, {node(NK_OBJ, {sym_leaf(gcb, x)}), node(NK_FROM)});
    sql_symbol* y = item_of(x, "y");
    sql_node* entry = sym_leaf(gcb, y);
    if (entry_marked) as_sym(entry)->flags |= kMark;
    sql_node* key = sym_leaf(gcb, y);
    sql_node* in_where = sym_leaf(gcb, y);
    sql_node* sort = node(NK_SORT, {node(NK_OBJ, {entry}), view, node(NK_CGT, {in_where, litn(0)}),
                                    node(NK_ORDR, {node(NK_DESC, {key})})});
    new_association(gcb, view);
    ASSERT_EQ(sqlmva(gcb, node(NK_SSEL, {sort})), 0);
    EXPECT_EQ((key->flags & NF_VIEW_ASSOC) != 0, !entry_marked) << entry_marked;
    EXPECT_NE(in_where->flags & NF_VIEW_ASSOC, 0u) << entry_marked;
  }
  gcb->view_list_head = gcb->view_list_tail = nullptr;
}

// The query writer marks each block again on a SLCT node of its own: a copy of the
// block's select list, its FROM, GROUP BY and HAVING, and, for the alias links only, the
// ORDER BY hung on as the last child. select v.x as y, x + 1 as z from (select x from t)
// as v group by z order by v.x: both items and z's use in the GROUP BY are marked, the
// ORDER BY key and the select list are linked to v, the derived table's own list is not
// touched; the links go again with sqlcal, the ORDER BY's too while it hangs there.
TEST_F(Marks, ATemporaryBlockNodeIsMarkedAndLinkedAsAQueryOfItsOwn) {
  sql_symbol* x = column("x", 1);
  sql_node* inner_entry = sym_leaf(gcb, x);
  sql_node* view = node(NK_ILVW, {node(NK_OBJ, {inner_entry}), node(NK_FROM)});
  view_association* a = new_association(gcb, view);
  sql_symbol* y = item_of(x, "y");
  sql_symbol* z = make_symbol(gcb, SYMK_A, "z");
  z->owner = node(NK_AADD, {sym_leaf(gcb, x), litn(1)});
  sql_node* y_entry = sym_leaf(gcb, y);
  sql_node* z_entry = sym_leaf(gcb, z);
  sql_node* grouped = sym_leaf(gcb, z);
  sql_node* key = sym_leaf(gcb, x);
  sql_node* block = node(NK_SLCT, {node(NK_OBJ, {y_entry, z_entry}), view, nullptr, node(NK_GRP, {grouped}), nullptr});
  sql_node* order_by = node(NK_ORDR, {node(NK_ASC, {key})});
  ASSERT_EQ(sqlsexp(gcb, block), 0);
  EXPECT_TRUE(marked(y_entry));
  EXPECT_TRUE(marked(z_entry));
  EXPECT_TRUE(marked(grouped));
  EXPECT_FALSE(marked(inner_entry));
  const int32_t children = block->count;
  sqlset(gcb, block, children, order_by);
  sqlcal(gcb, block);
  ASSERT_EQ(sqlmva(gcb, block), 0);
  for (sql_node* use : {key, y_entry}) {
    EXPECT_NE(use->flags & NF_VIEW_ASSOC, 0u);
    EXPECT_EQ(use->extra, &a->name);
  }
  EXPECT_EQ(inner_entry->flags & NF_VIEW_ASSOC, 0u);
  sqlcal(gcb, block);
  for (sql_node* use : {key, y_entry}) EXPECT_EQ(use->flags & NF_VIEW_ASSOC, 0u);
  sqlset(gcb, block, children, nullptr);
  gcb->view_list_head = gcb->view_list_tail = nullptr;
}

}  // namespace
