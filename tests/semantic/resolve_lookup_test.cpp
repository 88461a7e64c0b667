// Name lookup over derived tables: the select-list search with generated names and
// duplicates, and the level lookup with and without qualifiers.
#include <cstring>

#include "host/abi/m477_sqx.h"
#include "semantic/sqlrslv.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

void on_sqlcopo(const sql_node* source, sql_node* target) { std::memcpy(target, source, sizeof(sql_node)); }
sql_node* on_sqwget(sql_node* node, int32_t i) { return node_child(node, i); }

// Fixture for two levels of lookup: find_name searches the select list of one step, and look_from
// searches the sources pushed on a scope. The views it builds carry an alias, so qualified names
// can be tested.
class LookupTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 25, reinterpret_cast<void*>(&on_sqlcopo));
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
  }
  sql_node* asgn(const char* name, sql_node* value) {
    // A null name gives an item whose alias slot is empty.
    return node(NK_ASGN, {name != nullptr ? name_leaf(NK_ANAM, name) : nullptr, value});
  }
  // An inline view named `alias` whose select list names `columns`.
  sql_node* ilvw(const char* alias, std::vector<const char*> columns) {
    sql_node* items = node(NK_OBJ);
    for (const char* c : columns) sqlset(gcb, items, -1, name_leaf(NK_NAME, c));
    sql_node* v = node(NK_ILVW, {nullptr, node(NK_SLCT, {items, nullptr})});
    auto* id = static_cast<table_ident*>(qen::host::pool_alloc(gcb->stmt_pool, sizeof(table_ident)));
    std::memset(id, 0, sizeof *id);
    // The alias field is padded with blanks to 32 characters after the block is zeroed, and the
    // real length is kept separately; a null alias leaves all blanks and length 0.
    std::memset(id->alias, ' ', 32);
    if (alias != nullptr) {
      std::memcpy(id->alias, alias, std::strlen(alias));
      id->alias_length = static_cast<int16_t>(std::strlen(alias));
    }
    // The identity block hangs on the node's extra pointer, and it comes from the statement pool,
    // as it has to outlive this helper.
    v->extra = id;
    return v;
  }
  int32_t lookup(rslv_scope* scope, sql_node* target, const char* q, const char* name) {
    // Without a qualifier the pointer is null and its length 0, so strlen is not called on null.
    return look_from(scope, target, q, q ? static_cast<int32_t>(std::strlen(q)) : 0, name,
                     static_cast<int32_t>(std::strlen(name)), 0);
  }
};

TEST_F(LookupTest, SelectItemsAnswerToTheirNames) {
  // An item with a generated name answers to the column it holds, k, and not to "#TEMA001". "#TE"
  // is too short to count as generated, so that item behaves like any alias: it answers to its own
  // name and not to m.
  sql_node* generated = asgn("#TEMA001", name_leaf(NK_NAME, "k"));
  sql_node* short_name = asgn("#TE", name_leaf(NK_NAME, "m"));
  // The null entry checks that an empty slot in the select list is passed over.
  sql_node* step = node(NK_SLCT, {node(NK_OBJ, {generated, short_name, nullptr, name_leaf(NK_NAME, "A")}), nullptr});
  // Starts at -1 so that the 1 expected below must have been written by find_name.
  int32_t count = -1;
  EXPECT_EQ(find_name(gcb, "k", 1, step, &count), generated);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(find_name(gcb, "#TEMA001", 8, step, &count), nullptr);
  EXPECT_EQ(find_name(gcb, "#te", 3, step, &count), short_name);
  EXPECT_EQ(find_name(gcb, "m", 1, step, &count), nullptr);
  EXPECT_NE(find_name(gcb, "a", 1, step, &count), nullptr);  // case ignored
}

// The first matching item is returned either way. With a null count pointer a duplicate is
// reported by message 36 and the note bit; with a count pointer the caller gets 2 and nothing is
// reported.
TEST_F(LookupTest, DuplicateItemsGiveOneNoteOrACount) {
  sql_node* first = name_leaf(NK_NAME, "a");
  sql_node* step = node(NK_SLCT, {node(NK_OBJ, {first, name_leaf(NK_NAME, "a")}), nullptr});
  EXPECT_EQ(find_name(gcb, "a", 1, step, nullptr), first);
  EXPECT_EQ(record.count(36), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_NOTE);
  int32_t count = 0;
  gcb->status_flags = 0;
  EXPECT_EQ(find_name(gcb, "a", 1, step, &count), first);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(record.count(36), 1);
  EXPECT_EQ(gcb->status_flags, 0u);
  // Notes suppressed: neither the message nor the bit.
  gcb->opts.option_bits |= OPT_NO_LOOP_NOTE;
  find_name(gcb, "a", 1, step, nullptr);
  EXPECT_EQ(record.count(36), 1);
  EXPECT_EQ(gcb->status_flags, 0u);
}

TEST_F(LookupTest, LevelsAndQualifiers) {
  sql_node* from = node(NK_FROM, {ilvw("v1", {"a", "b"}), ilvw("v2", {"a", "c"})});
  sql_node* step = node(NK_SLCT, {node(NK_OBJ), from});
  rslv_scope scope{};
  scope.gcb = gcb;
  push_fs(&scope, step, NK_SLCT, from);
  // Levels are counted from 1, so the first one pushed is entries[1]; its end of 2 equals the
  // number of sources in the FROM.
  ASSERT_EQ(scope.depth, 1);
  EXPECT_EQ(scope.entries[1].holder, from);
  EXPECT_EQ(scope.entries[1].end, 2);

  struct Case {
    const char* qualifier;
    const char* name;
    int32_t matches;
    int32_t message;  // expected new message, 0 for none
  };
  // An unqualified name counts its matches over both views, so a gives 2, while the qualifier V2
  // narrows it to 1 in any case. Message 369 is for a qualifier that fits no source, 377 for a
  // known source without that column. An unqualified miss is silent.
  const Case cases[] = {
      {nullptr, "a", 2, 0}, {nullptr, "b", 1, 0}, {"V2", "a", 1, 0}, {nullptr, "zz", 0, 0},
      {"zz", "a", 0, 369},  {"v1", "c", 0, 377},
  };
  for (const Case& c : cases) {
    // Messages pile up over the cases, so each one is judged by the growth since this point.
    size_t before = record.messages.size();
    sql_node* target = name_leaf(NK_NAME, c.name);
    EXPECT_EQ(lookup(&scope, target, c.qualifier, c.name), c.matches) << c.name;
    if (c.message != 0) {
      ASSERT_EQ(record.messages.size(), before + 1) << c.name;
      EXPECT_EQ(record.messages.back(), c.message);
      EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
    } else {
      EXPECT_EQ(record.messages.size(), before) << c.name;
    }
  }
}

TEST_F(LookupTest, InnerLevelsSeeOuterSources) {
  sql_node* outer_from = node(NK_FROM, {ilvw("o", {"x"})});
  sql_node* inner_from = node(NK_FROM, {ilvw("i", {"y"})});
  sql_node* outer = node(NK_SLCT, {node(NK_OBJ), outer_from});
  sql_node* inner = node(NK_SLCT, {node(NK_OBJ), inner_from});
  rslv_scope scope{};
  scope.gcb = gcb;
  // Seven outer levels and one inner make eight. The name x is missing from the innermost level
  // and is found further out; the result of 1 shows that the search stops at the nearest level
  // that has it instead of adding up all seven.
  for (int i = 0; i < 7; ++i) push_fs(&scope, outer, NK_SLCT, outer_from);  // grows past 5
  push_fs(&scope, inner, NK_SLCT, inner_from);
  EXPECT_GE(scope.capacity, 20);
  // The 3 is there to be overwritten: a number of 0 afterwards proves that the target took over
  // the found item.
  sql_node* target = name_leaf(NK_NAME, "x", 3);
  EXPECT_EQ(lookup(&scope, target, nullptr, "x"), 1);
  EXPECT_EQ(as_name(target)->number, 0);  // a copy of the outer item, number negated (0 stays 0)
  // A stored view's query sees nothing around the view.
  scope.entries[scope.depth].kind = NK_VIEW;
  // With the innermost level marked as a view, even y, which its own source offers, gives no
  // match.
  EXPECT_EQ(lookup(&scope, name_leaf(NK_NAME, "y"), nullptr, "y"), 0);
}

}  // namespace
