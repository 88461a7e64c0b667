// Select-list lookup of the data-flow pass: short lists scanned, long lists searched
// through their associative arrays, the arrays made at the right size, kept up to date,
// released with the Bag, and a failing host reported.
#include "host/abi/m326_objects.h"
#include "tests/planner/dfr_support.h"

namespace {

// The host's object method, and a failure injected for the release of one object.
wobmth_fn g_host_wobmth = nullptr;
void* g_refuse_release = nullptr;
int32_t refusing_wobmth(void* object, void* cls, int32_t method, int32_t count, object_attribute* a) {
  if (method == 4 && object == g_refuse_release) return static_cast<int32_t>(0x80008002u);
  return g_host_wobmth(object, cls, method, count, a);
}

class AssocArrays : public dfr_test::DemandTest {
 protected:
  // A select list of n column items, each appended the way the pass appends.
  sql_node* long_list(int32_t n, std::vector<sql_symbol*>* made = nullptr) {
    sql_node* list = obj();
    for (int32_t i = 0; i < n; ++i) append(list, i, made);
    return list;
  }
  void append(sql_node* list, int32_t i, std::vector<sql_symbol*>* made = nullptr) {
    std::string name = "c" + std::to_string(i);
    sql_symbol* s = symbol(SYMK_V, name.c_str());
    sql_node* item = sym(s);
    sqlset(gcb, list, -1, item);
    ASSERT_EQ(insert_into_assoc_array(gcb, list, item), 0);
    if (made != nullptr) made->push_back(s);
  }
};

TEST_F(AssocArrays, The199thItemMakesTheArrayAnd198DoNot) {
  sql_node* list = long_list(198);
  EXPECT_EQ(list->link, nullptr);
  EXPECT_EQ(gcb->select_list_bag, nullptr);
  append(list, 198);
  EXPECT_NE(list->link, nullptr);
  EXPECT_NE(gcb->select_list_bag, nullptr);

  // A list that never passes 198 items is scanned, also when searched.
  std::vector<sql_symbol*> made;
  sql_node* short_list = long_list(198, &made);
  EXPECT_EQ(find_sym(gcb, made[197], short_list), child(short_list, 197));
  EXPECT_EQ(short_list->link, nullptr);
}

TEST_F(AssocArrays, LongListIsSearchedThroughItsArrayAndReleasedWithTheBag) {
  std::vector<sql_symbol*> made;
  sql_node* list = long_list(250, &made);
  ASSERT_NE(list->link, nullptr);
  for (int32_t i : {0, 120, 198, 249}) EXPECT_EQ(find_sym(gcb, made[static_cast<size_t>(i)], list), child(list, i)) << i;
  EXPECT_EQ(find_sym(gcb, symbol(SYMK_V, "absent"), list), nullptr);

  // An alias defined as a plain column is delivered by that column's item when the
  // names agree ignoring case; a differently named alias is not.
  EXPECT_EQ(find_sym(gcb, alias("C7", sym(made[7])), list), child(list, 7));
  EXPECT_EQ(find_sym(gcb, alias("other", sym(made[7])), list), nullptr);
  // An ASGN item is entered through its target.
  sql_symbol* a = alias("total", sym(made[3]));
  sql_node* item = asgn(a, sym(made[3]), 0);
  sqlset(gcb, list, -1, item);
  ASSERT_EQ(insert_into_assoc_array(gcb, list, item), 0);
  EXPECT_EQ(find_sym(gcb, a, list), child(item, 0));

  release_assoc_arrays(gcb);
  EXPECT_EQ(list->link, nullptr);
  EXPECT_EQ(gcb->select_list_bag, nullptr);
  EXPECT_EQ(gcb->status_flags, 0u);
  EXPECT_TRUE(lines.empty());
}

TEST_F(AssocArrays, FirstSearchOfALongListMakesItsArray) {
  // Items set without the pass's insertion, as a parser-made list would be.
  sql_node* list = obj();
  std::vector<sql_symbol*> made;
  for (int32_t i = 0; i < 200; ++i) {
    made.push_back(symbol(SYMK_V, ("k" + std::to_string(i)).c_str()));
    sqlset(gcb, list, -1, sym(made.back()));
  }
  EXPECT_EQ(list->link, nullptr);
  EXPECT_EQ(find_sym(gcb, made[150], list), child(list, 150));
  EXPECT_NE(list->link, nullptr);
  EXPECT_NE(gcb->select_list_bag, nullptr);
}

TEST_F(AssocArrays, ADroppedArrayIsRebuiltWithoutTheRemovedItemsAndForgotten) {
  std::vector<sql_symbol*> made;
  sql_node* list = long_list(210, &made);
  // The step removes an item and compacts its list.
  sqlset(gcb, list, 5, nullptr);
  sqlcln(gcb, list);
  drop_assoc_array(gcb, list);
  EXPECT_EQ(list->link, nullptr);
  EXPECT_EQ(find_sym(gcb, made[5], list), nullptr);
  EXPECT_EQ(find_sym(gcb, made[6], list), child(list, 5));
  // A list freed after dropping its array is not read by the release.
  sql_node* gone = long_list(205);
  ASSERT_NE(gone->link, nullptr);
  drop_assoc_array(gcb, gone);
  sqlfret(gcb, &gone);
  release_assoc_arrays(gcb);
  EXPECT_EQ(list->link, nullptr);
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(AssocArrays, AFailingReleaseEndsTheIterationButTheBagGoes) {
  sql_node* first = long_list(200);
  sql_node* second = long_list(200);
  g_host_wobmth = reinterpret_cast<wobmth_fn>(qen::host::global()->vector[326][1 + 3]);
  g_refuse_release = first->link;
  hook(326, 1, reinterpret_cast<void*>(&refusing_wobmth));
  release_assoc_arrays(gcb);
  EXPECT_EQ(gcb->status_flags, SQ_ERROR);
  EXPECT_EQ(gcb->select_list_bag, nullptr);
  EXPECT_EQ(first->link, nullptr);
  // The iteration ended at the failure: the second list was not reached.
  EXPECT_NE(second->link, nullptr);
  second->link = nullptr;
}

TEST_F(AssocArrays, AHostWithoutObjectsFailsTheSearch) {
  gcb->object_factory = nullptr;
  std::vector<sql_symbol*> made;
  sql_node* list = obj();
  for (int32_t i = 0; i < 200; ++i) {
    made.push_back(symbol(SYMK_V, ("k" + std::to_string(i)).c_str()));
    sqlset(gcb, list, -1, sym(made.back()));
  }
  EXPECT_EQ(find_sym(gcb, made[0], list), nullptr);
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "%nfind_sym() failed!!!%n");
  EXPECT_EQ(list->link, nullptr);
}

TEST_F(AssocArrays, InsertionNeedsAnObjListAndAnItem) {
  const struct {
    bool list;
    uint16_t kind;
    bool item;
  } cases[] = {{false, NK_OBJ, true}, {true, NK_FROM, true}, {true, NK_OBJ, false}};
  for (const auto& c : cases) {
    gcb->status_flags = 0;
    sql_node* list = c.list ? node(c.kind) : nullptr;
    sql_node* item = c.item ? sym(symbol(SYMK_V, "x")) : nullptr;
    EXPECT_EQ(insert_into_assoc_array(gcb, list, item), static_cast<int32_t>(0x80000000u));
    EXPECT_EQ(gcb->status_flags, SQ_ERROR);
  }
}

TEST_F(AssocArrays, ScatteredSearchLooksThroughIntermediateSelectsAndFromLists) {
  sql_symbol* x = symbol(SYMK_V, "x");
  sql_symbol* y = symbol(SYMK_V, "y", {2});
  sql_symbol* z = symbol(SYMK_V, "z");
  // SLCT(intermediate) > FIL > FIL: the first FIL is searched, and one level further.
  sql_node* bottom = step(NK_FIL, {obj({sym(z)}), scan()});
  sql_node* middle = step(NK_FIL, {obj({sym(x)}), bottom});
  sql_node* slct = step(NK_SLCT, {obj(), middle});
  slct->flags |= 0x10000000;
  EXPECT_EQ(scattered_find_sym(gcb, x, slct), child(child(middle, 0), 0));
  EXPECT_EQ(scattered_find_sym(gcb, z, slct), child(child(bottom, 0), 0));
  // Without the intermediate SLCT only the step's own list counts.
  EXPECT_EQ(scattered_find_sym(gcb, z, middle), nullptr);
  // FROM members in turn.
  sql_node* other = step(NK_FIL, {obj({sym(y)}), scan({2})}, {2});
  sql_node* from = node(NK_FROM, {middle, other});
  EXPECT_EQ(scattered_find_sym(gcb, y, from), child(child(other, 0), 0));
  EXPECT_EQ(scattered_find_sym(gcb, symbol(SYMK_V, "w"), from), nullptr);
}

}  // namespace
