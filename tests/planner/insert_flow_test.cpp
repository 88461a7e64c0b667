// INSERT through the data-flow pass: the statement's block becomes a filter whose
// child 1 scans the target with a copy of the column list, the VALUES or SET source
// untouched; other blocks are left alone. SELECT INTO: the INTO list taken off the block
// before the query is reshaped and put back on the reshaped top.
#include "planner/sqlplan_dml.h"
#include "tests/semantic/tree_support.h"

namespace {

sql_node* on_sqwget(sql_node* n, int32_t i) { return node_child(n, i); }

class InsertFlow : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  sql_node* sym(sql_symbol* s) {
    sql_node* n = sqlaloc(gcb, NK_SYM);
    as_sym(n)->symbol = s;
    return n;
  }
  sql_symbol a{}, b{};
};

TEST_F(InsertFlow, ValuesAndSetBlocksBecomeAFilterOverTheTargetScan) {
  for (uint16_t source_kind : {NK_IVAL, NK_USET}) {
    SCOPED_TRACE(source_kind);
    sql_node* columns = node(NK_OBJ, {sym(&a), sym(&b)});
    sql_node* table = node(NK_TABL);
    sql_node* source = node(source_kind, {node(NK_OBJ, {litn(1), litn(2)})});
    sql_node* block = node(NK_SLCT, {columns, table, source});
    sql_node* stmt = node(NK_SINS, {block});
    sqldfl_insert(gcb, stmt);
    ASSERT_EQ(node_child(stmt, 0), block);
    EXPECT_EQ(block->kind, NK_FIL);
    EXPECT_EQ(node_child(block, 0), columns);
    EXPECT_EQ(node_child(block, 2), source);
    sql_node* scan = node_child(block, 1);
    ASSERT_NE(scan, nullptr);
    EXPECT_EQ(scan->kind, NK_SRC);
    EXPECT_EQ(node_child(scan, 1), table);
    sql_node* listed = node_child(scan, 0);
    ASSERT_NE(listed, nullptr);
    EXPECT_NE(listed, columns);  // a copy: the scan's list is freed with the scan
    ASSERT_EQ(listed->count, 2);
    EXPECT_EQ(as_sym(node_child(listed, 0))->symbol, &a);
    EXPECT_EQ(as_sym(node_child(listed, 1))->symbol, &b);
  }
}

TEST_F(InsertFlow, OtherBlocksAreLeftAlone) {
  sql_node* already = node(NK_FIL, {node(NK_OBJ), node(NK_SRC), node(NK_IVAL)});
  sql_node* stmt = node(NK_SINS, {already});
  sqldfl_insert(gcb, stmt);
  EXPECT_EQ(already->kind, NK_FIL);
  sql_node* no_table = node(NK_SLCT, {node(NK_OBJ), node(NK_FROM), node(NK_IVAL)});
  sqldfl_insert(gcb, node(NK_SINS, {no_table}));
  EXPECT_EQ(no_table->kind, NK_SLCT);
  EXPECT_EQ(node_child(no_table, 1)->kind, NK_FROM);
}

TEST_F(InsertFlow, TheIntoListIsTakenOffAndPutBackOnTheReshapedTop) {
  sql_node* block = node(NK_SLCT, {node(NK_OBJ), node(NK_TABL)});
  sql_node* into = node(NK_INTO);
  sqlset(gcb, block, 11, into);
  sql_node* stmt = node(NK_SSEL, {block});
  EXPECT_EQ(sqldfl_take_into(gcb, stmt), into);
  EXPECT_EQ(node_child(block, 11), nullptr);
  // The reshaping may put a new, shorter node on top.
  sql_node* top = node(NK_FIL, {node(NK_OBJ), node(NK_SRC)});
  sqlset(gcb, stmt, 0, top);
  sqldfl_put_into(gcb, stmt, into);
  ASSERT_GT(top->count, 11);
  EXPECT_EQ(node_child(top, 11), into);
  EXPECT_EQ(node_child(top, 5), nullptr);

  sql_node* plain = node(NK_SSEL, {node(NK_SLCT, {node(NK_OBJ), node(NK_TABL)})});
  EXPECT_EQ(sqldfl_take_into(gcb, plain), nullptr);
  sqldfl_put_into(gcb, plain, nullptr);
  EXPECT_EQ(node_child(plain, 0)->count, 2);
}

}  // namespace
