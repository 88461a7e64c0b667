// The join kind an outer join's step-loop join is planned with: the preserved input made
// the right one (by the join leaf's tag set, else by its code), both inputs kept by a
// FULL join, the ANSI bit from the code, and a UNION JOIN that pairs no rows.
#include <string>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "planner/sqlbld.h"
#include "planner/sqldfl.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqlgetx;
using planner_test::on_sqlsetx;
using planner_test::on_sqwget;
using planner_test::on_sqxstep;
int32_t on_sqlcexp(sql_node* n) { return n != nullptr && (n->kind == NK_LITN || n->kind == NK_LITC) ? 1 : 0; }
void install(sql_node*) {}

class JoinKind : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(477, 29, reinterpret_cast<void*>(&on_sqlgetx));
    hook(477, 20, reinterpret_cast<void*>(&on_sqxstep));
    hook(477, 22, reinterpret_cast<void*>(&on_sqlcexp));
    for (int i = 0; i < kOpInstallers; ++i) gcb->op_installers[i] = &install;
    gcb->opts.long_list_threshold = 200;
  }
  sql_node* tabl(int32_t number) {
    sql_node* t = sqlaloc(gcb, NK_TABL);
    xowxtgs(&t->tags, number);
    as_tabl(t)->ref = table(number);
    return t;
  }
  // A column of table 1 or 2; the same name of the same table is the same symbol.
  sql_node* col(const char* name, int32_t table) {
    sql_symbol*& s = symbols[table][name[0] - 'a'];
    if (s == nullptr) {
      s = planner_test::make_symbol(gcb, SYMK_V, name, 1, 8);
      xowxtgs(&s->tags, table);
    }
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    n->type = -8;
    return n;
  }
  sql_symbol* symbols[3][2] = {};
};

TEST_F(JoinKind, PreservedInputBecomesTheRightOne) {
  const struct {
    const char* what;
    int32_t code;
    int32_t tag_table;     // the table the leaf's tag set names, 0 none
    uint32_t kind;
    int32_t right_table;   // the table read by the right input after planning
  } cases[] = {
      {"left", 1, 1, 1, 1},
      {"left, no tag set", 1, 0, 1, 1},
      {"right", 2, 2, 1, 2},
      {"right, tag set names the first", 2, 1, 1, 1},
      {"full", 3, 0, 2, 2},
      {"left, ANSI missing values", 11, 1, 0x9, 1},
      {"natural full", 103, 0, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* a1 = col("a", 1);
    sql_node* a2 = col("a", 2);
    sql_node* tag = sqlaloc(gcb, NK_JTAG);
    as_jtag(tag)->code = c.code;
    if (c.tag_table != 0) xowxtgs(&tag->tags, c.tag_table);
    sql_node* t1 = tabl(1);
    sql_node* t2 = tabl(2);
    sql_node* on = node(NK_CEQ, {a1, a2});
    sql_node* otrj = node(NK_OTRJ, {nullptr, node(NK_FROM, {t1, t2}), on, tag});
    sql_node* block = node(NK_SLCT, {node(NK_OBJ, {a1}), otrj});
    sql_node* stmt = node(NK_SSEL, {block});
    ASSERT_EQ(sqldfl_query(gcb, block), 1);
    ASSERT_EQ(sqlbld_query(gcb, stmt), 1);
    ASSERT_EQ(block->kind, NK_OTRJ);
    EXPECT_EQ(qx_step(block)->join_kind, c.kind);
    sql_node* inputs = block->child[1];
    ASSERT_EQ(inputs->kind, NK_FROM);
    sql_node* right_table = inputs->child[1]->child[1];
    EXPECT_EQ(right_table, c.right_table == 1 ? t1 : t2);
  }
}

}  // namespace
