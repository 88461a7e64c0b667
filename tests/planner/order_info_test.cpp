// The order information routines: a SORT step keeps its keys twice, a count of 0 clears
// the flags, and cutting at the first key the step does not produce keeps the keys
// before it (none: the whole information goes).
#include <cstring>

#include <gtest/gtest.h>

#include "records/qxst.h"
#include "records/sqlgcb.h"
#include "host/abi/m477_sqx.h"
#include "planner/sqllst.h"
#include "planner/sqooi.h"
#include "tests/planner/planner_support.h"
#include "tests/semantic/tree_support.h"

namespace {

using planner_test::on_sqwget;

class OrderInfo : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    // Fills the table of list operations that length and the sqooi calls are handed, so it must
    // run before them.
    sqllsti(&ops);
  }
  // A step of the kind whose select list holds the given symbols.
  QxSt* step(uint16_t kind, std::initializer_list<sql_symbol*> produced) {
    sql_node* list = sqlaloc(gcb, NK_OBJ);
    for (sql_symbol* s : produced) {
      sql_node* leaf = sqlaloc(gcb, NK_SYM);
      as_sym(leaf)->symbol = s;
      sqlset(gcb, list, -1, leaf);
    }
    sql_node* n = sqlaloc(gcb, kind);
    sqlset(gcb, n, 0, list);
    auto* st = static_cast<QxSt*>(sqlmem(gcb, static_cast<int32_t>(sizeof(QxSt)), 2));
    std::memcpy(st->tag, "QxSt", 4);
    // Record and node point at each other: sqooipo is given the node and has to reach the record's
    // order from there.
    st->plan_node = n;
    n->link = st;
    return st;
  }
  int32_t length(void* keys) { return ops.length(static_cast<list_node*>(keys)); }
  list_ops ops{};
};

TEST_F(OrderInfo, SortKeepsKeysTwiceAndCountZeroClears) {
  sql_symbol* a = planner_test::make_symbol(gcb, SYMK_V, "a");
  QxSt* sort = step(NK_SORT, {a});
  sqooipr(gcb, &ops, sort, 0, 0x12);
  // One call puts the key in both lists of the SORT, while the filter below, prepared with 0x2,
  // gets no second key.
  sqooiin(gcb, &ops, sort, a, 1, 0);
  EXPECT_EQ(length(sort->order.keys), 1);
  EXPECT_EQ(length(sort->order.second_keys), 1);
  QxSt* filter = step(NK_FIL, {a});
  sqooipr(gcb, &ops, filter, 0, 0x2);
  sqooiin(gcb, &ops, filter, a, 1, 0);
  EXPECT_EQ(length(filter->order.second_keys), 0);
  // A count of 1 leaves the flags as prepared; the count of 0 drops flags and keys together.
  sqooian(filter, 1);
  EXPECT_EQ(filter->order.flags, 0x2u);
  sqooian(filter, 0);
  EXPECT_EQ(filter->order.flags, 0u);
  EXPECT_EQ(filter->order.keys, nullptr);
}

// Rows ordered by a, b, c are also ordered by a, b, but b alone is in order only among rows with
// equal a. So without c two keys stay, and without a none do, though b and c are produced.
TEST_F(OrderInfo, CutAtTheFirstKeyNotProduced) {
  sql_symbol* a = planner_test::make_symbol(gcb, SYMK_V, "a");
  sql_symbol* b = planner_test::make_symbol(gcb, SYMK_V, "b");
  sql_symbol* c = planner_test::make_symbol(gcb, SYMK_V, "c");
  const struct {
    const char* what;
    std::initializer_list<sql_symbol*> produced;
    int32_t count;
    uint32_t flags;
  } cases[] = {
      {"all produced", {a, b, c}, 3, 0x12},
      {"third missing", {a, b}, 2, 0x12},
      {"first missing", {b, c}, 0, 0},
  };
  for (const auto& t : cases) {
    QxSt* st = step(NK_FIL, t.produced);
    sqooipr(gcb, &ops, st, 0, 0x12);
    for (sql_symbol* s : {a, b, c}) sqooiin(gcb, &ops, st, s, 1, 0);
    // The count is given separately from the keys and has to be set before sqooipo cuts it, from 3
    // to 2 when c is missing.
    sqooian(st, 3);
    sqooipo(gcb, st->plan_node, &ops);
    EXPECT_EQ(st->order.key_count, t.count) << t.what;
    EXPECT_EQ(st->order.flags, t.flags) << t.what;
    EXPECT_EQ(length(st->order.keys), t.count) << t.what;
  }
}

}  // namespace
