// The index of modified-column items answers as the plain search of the list does, while
// the pass appends items, puts items in place of others, removes items and lists the
// same column's modifiers far apart.
#include "planner/dfl_tests.h"
#include "tests/planner/dfr_support.h"

namespace {

class Modifiers : public dfr_test::DemandTest {
 protected:
  std::vector<sql_symbol*> columns;
  std::vector<sql_node*> starts;  // every SYM put on the list, in order

  void SetUp() override {
    DemandTest::SetUp();
    for (const char* name : {"a", "b", "c"}) columns.push_back(symbol(SYMK_V, name));
  }
  // An M item modifying column k, as an ASGN (its target a SYM of the M) or bare.
  sql_node* m_item(int32_t k, bool as_asgn) {
    sql_symbol* m = symbol(SYMK_M, "m");
    m->word3 = sym(columns[static_cast<size_t>(k)]);
    sql_node* leaf = sym(m);
    starts.push_back(leaf);
    return as_asgn ? node(NK_ASGN, {leaf, sym(columns[static_cast<size_t>(k)])}) : leaf;
  }
  void put(sql_node* list, int32_t at, sql_node* item) {
    sqlset(gcb, list, at, item);
    insert_into_assoc_array(gcb, list, item);
  }
  // Every question (each column, from the top and after every item) against the plain search.
  void agree(sql_node* list, const char* when) {
    for (sql_symbol* column : columns) {
      EXPECT_EQ(find_modifier(gcb, column, list, nullptr), get_matching_modvar(column, list, nullptr)) << when;
      for (sql_node* start : starts)
        ASSERT_EQ(find_modifier(gcb, column, list, start), get_matching_modvar(column, list, start)) << when;
    }
  }
};

TEST_F(Modifiers, IndexAnswersAsThePlainSearchThroughChangesOfTheList) {
  sql_node* list = obj();
  // Longer than a block, with plain columns between the modifiers.
  for (int32_t i = 0; i < 40; ++i) put(list, -1, i % 3 == 2 ? sym(columns[0]) : m_item(i % 3, i % 5 == 0));
  agree(list, "built");
  for (int32_t i = 0; i < 7; ++i) put(list, -1, m_item(i % 2, false));
  agree(list, "appended");
  // An ASGN replaced by its target puts an M item in place, as the end of a step does.
  for (int32_t i : {0, 5, 20, 35}) {
    sql_node* item = child(list, i);
    if (item != nullptr && item->kind == NK_ASGN) put(list, i, child(item, 0));
  }
  agree(list, "targets in place");
  for (int32_t i : {1, 16, 46}) sqlset(gcb, list, i, nullptr);
  agree(list, "removed");
  // A start that is not on the list finds nothing.
  EXPECT_EQ(find_modifier(gcb, columns[0], list, sym(columns[0])), nullptr);
  release_assoc_arrays(gcb);
  EXPECT_EQ(gcb->modifier_index, nullptr);
}

}  // namespace
