// Functions only the database has: the calls a tree holds, reached also through the
// select items it names and the arguments of its summaries (where the planner leaves the
// computation), and the refusal of a statement that would leave one to the host.
#include <gtest/gtest.h>

#include "pushdown/dbms_functions.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::make_symbol;
using planner_test::on_sqwget;
using planner_test::sym_leaf;

class DatabaseFunctions : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  // A call of a function; `database` marks it as one only the database has.
  sql_node* call(bool database) {
    sql_node* c = node(NK_FLST, {node(NK_FNAM), litn(2)});
    if (database) c->flags |= NF_DBMS_FUNCTION;
    return c;
  }
  sql_node* item(sql_symbol* s) { return sym_leaf(gcb, s); }
};

TEST_F(DatabaseFunctions, CallsAreCountedInTheTreeAndThroughItsSymbols) {
  sql_symbol* computed = make_symbol(gcb, SYMK_A, "p");
  computed->owner = node(NK_AADD, {call(true), call(false)});
  sql_symbol* argument = make_symbol(gcb, SYMK_A, "#TEMA001");
  argument->owner = call(true);
  sql_symbol* summary = make_symbol(gcb, SYMK_G, "#TEMG001");
  summary->owner = argument;
  sql_symbol* plain = make_symbol(gcb, SYMK_V, "v");
  const struct {
    const char* what;
    sql_node* tree;
    int32_t count;
  } cases[] = {
      {"a call", node(NK_CGT, {call(true), litn(1)}), 1},
      {"a host function", node(NK_CGT, {call(false), litn(1)}), 0},
      {"nested", node(NK_FLST, {node(NK_FNAM), call(true)}), 1},  // the outer call is the host's
      {"a select item named twice", node(NK_OBJ, {item(computed), item(computed)}), 1},
      {"a summary's argument", node(NK_OBJ, {item(summary), item(plain)}), 1},
      {"beside a call", node(NK_LAND, {node(NK_CEQ, {item(computed), call(true)}), call(true)}), 3},
      {"nothing", node(NK_OBJ, {item(plain)}), 0},
  };
  for (const auto& c : cases) EXPECT_EQ(dbms_function_count(c.tree), c.count) << c.what;
  EXPECT_EQ(dbms_function_count(nullptr), 0);
}

TEST_F(DatabaseFunctions, AStatementLeftHoldingOneIsRefused) {
  sql_node* statement = node(NK_SSEL, {node(NK_FIL, {node(NK_OBJ, {call(true)})})});
  const struct {
    int32_t typed;  // the functions typing counted
    bool whole;     // the statement went to the database whole
    sql_node* tree;
    bool refused;
  } cases[] = {
      {1, false, statement, true},
      {1, true, statement, false},
      {0, false, statement, false},  // typing found none: nothing to look for
      {1, false, node(NK_SSEL, {node(NK_EXTR)}), false},  // the part holding it went
  };
  for (const auto& c : cases) {
    gcb->udf_count = c.typed;
    gcb->text_state.flags = c.whole ? TS_HANDED_WHOLE : 0;
    gcb->status_flags = 0;
    gcb->current_stmt = c.tree;
    record.messages.clear();
    EXPECT_EQ(refuse_dbms_functions(gcb), c.refused) << (&c - cases);
    EXPECT_EQ((gcb->status_flags & SQ_ERROR) != 0, c.refused) << (&c - cases);
    EXPECT_EQ(record.count(813), c.refused ? 1 : 0) << (&c - cases);
  }
  gcb->current_stmt = nullptr;
}

}  // namespace
