// The data-flow rewrite and plan building of a one-table SELECT: the filter over the
// table scan, the scan's column demand, the calculated items placed before or after
// the WHERE, the steps' rows and bindings, and the installers called last.
#include <string>

#include "driver/qxst.h"
#include "planner/sqlbbnd.h"
#include "planner/sqlbld.h"
#include "planner/sqldfl.h"
#include "tests/semantic/tree_support.h"

namespace {

sql_node* on_sqwget(sql_node* n, int32_t i) { return node_child(n, i); }
void** extra(sql_node* n) { return reinterpret_cast<void**>(n->count < kNodeSlots ? &n->child[n->count] : &n->continuation); }
void* on_sqlsetx(sql_node* n, void* p) { return *extra(n) = p; }
void* on_sqlgetx(sql_node* n) { return *extra(n); }
QxSt* on_sqxstep(SQLGCB* gcb, sql_node* node) {
  auto* st = static_cast<QxSt*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(QxSt)));
  std::memset(st, 0, sizeof *st);
  std::memcpy(st->tag, "QxSt", 4);
  st->gcb = gcb;
  node->link = st;
  st->older = gcb->step_chain;
  gcb->step_chain = st;
  return st;
}
std::vector<std::string>* g_installed = nullptr;
void install(sql_node* node) { g_installed->emplace_back(qx_step(node)->name, 4); }

class PlanBuild : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
    hook(477, 20, reinterpret_cast<void*>(&on_sqxstep));
    g_installed = &installed;
    for (int i = 0; i < kOpInstallers; ++i) gcb->op_installers[i] = &install;
  }
  sql_symbol* symbol(uint16_t kind, const char* name, uint16_t type, uint16_t length) {
    auto* s = static_cast<sql_symbol*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(sql_symbol)));
    std::memset(s, 0, sizeof *s);
    s->kind = kind;
    s->type = type;
    s->length = length;
    s->name_length = static_cast<uint16_t>(std::strlen(name));
    std::memcpy(s->name, name, s->name_length);
    return s;
  }
  sql_node* sym(sql_symbol* s) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    n->type = static_cast<int16_t>(s->type == 2 ? s->length : -8);
    return n;
  }
  std::vector<std::string> installed;
};

TEST_F(PlanBuild, OneTableSelectWithWhereAndCalculatedColumns) {
  // SELECT b, a + 1 AS d, CALCULATED d * 2 AS e FROM t WHERE CALCULATED d > 2 (c unused).
  sql_symbol* a = symbol(SYMK_V, "a", 1, 8);
  sql_symbol* b = symbol(SYMK_V, "b", 2, 8);
  sql_symbol* d = symbol(SYMK_A, "d", 1, 8);
  sql_symbol* e = symbol(SYMK_A, "e", 1, 8);
  sql_node* d_def = node(NK_ASGN, {sym(d), node(NK_AADD, {sym(a), litn(1)})});
  sql_node* e_def = node(NK_ASGN, {sym(e), node(NK_AMUL, {sym(d), litn(2)})});
  sql_node* where_d = sym(d);
  sql_node* block = node(NK_SLCT, {node(NK_OBJ, {sym(b), d_def, e_def}), sqlaloc(gcb, NK_TABL),
                                   node(NK_CGT, {where_d, litn(2)})});
  sql_node* stmt = node(NK_SSEL, {block});
  gcb->current_stmt = stmt;

  ASSERT_EQ(sqldfl_block(gcb, block), 1);
  EXPECT_EQ(block->kind, NK_FIL);
  sql_node* scan = block->child[1];
  ASSERT_EQ(scan->kind, NK_SRC);
  EXPECT_EQ(scan->child[1]->kind, NK_TABL);
  // Column demand: b and a, in first-use order.
  ASSERT_EQ(scan->child[0]->count, 2);
  EXPECT_EQ(as_sym(scan->child[0]->child[0])->symbol, b);
  EXPECT_EQ(as_sym(scan->child[0]->child[1])->symbol, a);
  // d is used by the WHERE: evaluated before it; e after.
  ASSERT_NE(block->child[5], nullptr);
  EXPECT_EQ(block->child[5]->child[0], d_def);
  ASSERT_NE(block->child[6], nullptr);
  EXPECT_EQ(block->child[6]->child[0], e_def);
  EXPECT_EQ(block->child[0]->child[1]->kind, NK_SYM);

  ASSERT_EQ(sqlbld_select(gcb, stmt), 1);
  QxSt* result = qx_step(stmt);
  QxSt* fil = qx_step(block);
  QxSt* src = qx_step(scan);
  EXPECT_EQ(std::string(result->name, 8), "SLCT    ");
  EXPECT_EQ(fil->parent, result);
  EXPECT_EQ(src->parent, fil);
  // The scan's row: b (8 characters) then a on an 8-byte boundary.
  ASSERT_EQ(src->produced_count, 2);
  EXPECT_EQ(src->produced[1].offset, 8);
  EXPECT_EQ(src->row_length, 16);
  // The filter's work area holds d then e; its row takes b from the scan and d, e from it.
  ASSERT_EQ(fil->computed_count, 2);
  EXPECT_EQ(fil->computed[1].symbol, e);
  EXPECT_NE(fil->rows[0], nullptr);
  ASSERT_EQ(fil->produced_count, 3);
  EXPECT_EQ(fil->produced[0].source_row, 1);
  EXPECT_EQ(fil->produced[1].source_row, 0);
  EXPECT_EQ(fil->produced[2].source_offset, fil->computed[1].offset);
  EXPECT_EQ(as_sym(where_d)->row, 0);
  EXPECT_EQ(as_sym(d_def->child[1]->child[0])->row, 1);
  EXPECT_EQ(as_sym(d_def->child[1]->child[0])->offset, 8);
  EXPECT_EQ(installed.size(), 3u);
  EXPECT_EQ(record.count(286), 0);
}

TEST_F(PlanBuild, OtherShapesAreLeftAlone) {
  sql_node* join_block = node(NK_SLCT, {node(NK_OBJ, {litn(1)}), node(NK_FROM, {sqlaloc(gcb, NK_TABL)})});
  EXPECT_EQ(sqldfl_block(gcb, join_block), 0);
  EXPECT_EQ(join_block->kind, NK_SLCT);
  sql_node* stmt = node(NK_SSEL, {join_block});
  EXPECT_EQ(sqlbld_select(gcb, stmt), 0);
  EXPECT_EQ(stmt->link, nullptr);
  EXPECT_TRUE(installed.empty());
}

}  // namespace
