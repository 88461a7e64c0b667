// PUT as a reason to offer a step to the database: a PUT call (as parsed, or typed) in the
// WHERE or ON condition of a step of the subtree, or a column naming a select item that
// PUT computes; a PUT that only stands in a select list does not count.
#include <gtest/gtest.h>

#include "pushdown/put_candidates.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::make_symbol;
using planner_test::on_sqwget;
using planner_test::sym_leaf;

class PutCandidates : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  sql_node* parsed_call(const char* name) { return node(NK_FLST, {name_leaf(NK_FUNC, name), litn(1), node(NK_FMT)}); }
  sql_node* typed_call(const char* name, uint32_t function_class) {
    sql_symbol* f = make_symbol(gcb, SYMK_F, name);
    f->symbol_class = function_class;
    return node(NK_FLST, {sym_leaf(gcb, f), litn(1), node(NK_FMT)});
  }
  // A filter over a scan: the call in the given child of the filter.
  sql_node* filter_with(sql_node* call, int32_t slot) {
    sql_node* fil = node(NK_FIL, {node(NK_OBJ), node(NK_SRC, {node(NK_OBJ), node(NK_TABL)})});
    sqlset(gcb, fil, slot, slot == 0 ? node(NK_OBJ, {call}) : node(NK_CEQ, {call, litc("a")}));
    return fil;
  }
};

TEST_F(PutCandidates, PutInAStepsConditionMakesACandidate) {
  const struct {
    const char* what;
    sql_node* call;
    int32_t slot;
    bool candidate;
  } cases[] = {
      {"WHERE, as parsed", parsed_call("PUT"), 2, true},
      {"WHERE, lower case", parsed_call("put"), 2, true},
      {"WHERE, typed", typed_call("PUT", FCLASS_PUTC), 2, true},
      {"ON", parsed_call("PUT"), 3, true},
      {"select list only", parsed_call("PUT"), 0, false},
      {"another function", parsed_call("PUTN"), 2, false},
      {"a function named PUT that is no PUT", typed_call("PUT", FCLASS_NUM), 2, false},
  };
  for (const auto& c : cases) {
    sql_node* fil = filter_with(c.call, c.slot);
    EXPECT_EQ(PUT_is_on_a_step_predicate(fil), c.candidate) << c.what;
    // The same filter below a sort: the step holding it is still in the subtree.
    EXPECT_EQ(PUT_is_on_a_step_predicate(node(NK_SORT, {node(NK_OBJ), fil})), c.candidate) << c.what;
  }
  EXPECT_FALSE(PUT_is_on_a_step_predicate(nullptr));
}

TEST_F(PutCandidates, AColumnNamingASelectItemComputedByPut) {
  sql_symbol* by_put = make_symbol(gcb, SYMK_A, "p", 5);
  sql_node* put = typed_call("PUT", FCLASS_PUTN);
  by_put->owner = put;
  sql_symbol* other = make_symbol(gcb, SYMK_A, "q");
  sql_node* sum = node(NK_AADD, {litn(1), litn(2)});
  other->owner = sum;
  sql_symbol* column = make_symbol(gcb, SYMK_V, "v");
  EXPECT_TRUE(refers_to_put_alias(node(NK_FIL, {node(NK_OBJ), node(NK_SRC), node(NK_CEQ, {sym_leaf(gcb, by_put), litc("a")})})));
  EXPECT_FALSE(refers_to_put_alias(node(NK_FIL, {node(NK_OBJ, {sym_leaf(gcb, other), sym_leaf(gcb, column)})})));
  EXPECT_TRUE(put_call(put));
  EXPECT_TRUE(put_symbol(as_sym(put->child[0])->symbol));
  EXPECT_FALSE(put_call(sum));
}

}  // namespace
