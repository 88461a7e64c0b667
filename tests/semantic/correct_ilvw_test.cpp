// The fix-up of inline views: nested inline views collapse onto the innermost query, an
// inline view that is only a join gives way to the join, and a column list on a level
// that goes away is an error.
#include <string>

#include "records/sql_node.h"
#include "semantic/rslv_later.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

class CorrectIlvwTest : public TreeTest {
 public:
  sql_node* query() { return node(NK_SLCT, {node(NK_OBJ)}); }
  sql_node* columns() { return node(NK_OBJ, {name_leaf(NK_NAME, "a")}); }
  // An inline view over `inside`, with a column list when asked.
  sql_node* ilvw(sql_node* inside, bool with_columns = false) {
    return node(NK_ILVW, {nullptr, inside, nullptr, with_columns ? columns() : nullptr});
  }
  sql_node* join(uint16_t kind) { return node(kind, {nullptr, node(NK_FROM, {query(), query()})}); }

 protected:
  // SELECT ... FROM <source>; the FROM node.
  sql_node* from_of(sql_node* source) {
    sql_node* from = node(NK_FROM, {source});
    gcb->current_stmt = node(NK_SSEL, {node(NK_SLCT, {node(NK_OBJ), from})});
    return from;
  }
  // The kinds from the FROM's first source down through slot 1, e.g. "ILVW SLCT".
  std::string shape(const sql_node* from) {
    std::string out;
    for (const sql_node* n = node_child(from, 0); n != nullptr; n = n->kind == NK_ILVW ? node_child(n, 1) : nullptr) {
      out += out.empty() ? "" : " ";
      out += n->kind == NK_ILVW ? "ILVW" : n->kind == NK_SLCT ? "SLCT" : n->kind == NK_JOIN ? "JOIN" : "OTRJ";
    }
    return out;
  }
};

TEST_F(CorrectIlvwTest, NestedViewsAndJoinsAreReshaped) {
  struct shape_case {
    const char* what;
    sql_node* (*make)(CorrectIlvwTest*);
    const char* after;
    int32_t message;  // 0: none
  };
  const shape_case cases[] = {
      {"a plain inline view stays", [](CorrectIlvwTest* t) { return t->ilvw(t->query(), true); }, "ILVW SLCT", 0},
      {"two levels", [](CorrectIlvwTest* t) { return t->ilvw(t->ilvw(t->query()), true); }, "ILVW SLCT", 0},
      {"three levels", [](CorrectIlvwTest* t) { return t->ilvw(t->ilvw(t->ilvw(t->query()))); }, "ILVW SLCT", 0},
      {"a nested level with a column list",
       [](CorrectIlvwTest* t) { return t->ilvw(t->ilvw(t->query(), true)); }, "ILVW SLCT", 766},
      {"a join", [](CorrectIlvwTest* t) { return t->ilvw(t->join(NK_JOIN)); }, "JOIN", 0},
      {"an outer join", [](CorrectIlvwTest* t) { return t->ilvw(t->join(NK_OTRJ)); }, "OTRJ", 0},
      {"a join with a column list", [](CorrectIlvwTest* t) { return t->ilvw(t->join(NK_JOIN), true); }, "JOIN", 765},
      {"a join two levels down", [](CorrectIlvwTest* t) { return t->ilvw(t->ilvw(t->join(NK_JOIN))); }, "JOIN", 0},
  };
  for (const shape_case& c : cases) {
    record.messages.clear();
    gcb->status_flags = 0;
    sql_node* from = from_of(c.make(this));
    correct_ilvw(gcb, gcb->current_stmt);
    EXPECT_EQ(shape(from), c.after) << c.what;
    if (c.message != 0) {
      EXPECT_EQ(record.count(c.message), 1) << c.what;
      EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR) << c.what;
    } else {
      EXPECT_TRUE(record.messages.empty()) << c.what;
      EXPECT_EQ(gcb->status_flags, 0u) << c.what;
    }
  }
}

TEST_F(CorrectIlvwTest, TheOuterViewKeepsItsColumnList) {
  sql_node* outer = ilvw(ilvw(query()), true);
  sql_node* from = from_of(outer);
  correct_ilvw(gcb, gcb->current_stmt);
  ASSERT_EQ(node_child(from, 0), outer);
  ASSERT_NE(node_child(outer, 3), nullptr);
  EXPECT_EQ(node_child(outer, 3)->kind, NK_OBJ);
}

}  // namespace
