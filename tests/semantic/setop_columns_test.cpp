// Column lists of set operations: pairing by position (uneven lists, unnamed and
// literal columns), by name with CORRESPONDING (no common column, a repeated name),
// OUTER UNION side by side and with CORRESPONDING, and a step that is no set operation.
#include <string>

#include "semantic/sqlsetc.h"
#include "tests/semantic/tree_support.h"

namespace {

sql_node* on_sqwget(sql_node* n, int32_t i) { return node_child(n, i); }
// The pointer is kept in the storage of the node's code_thread field, viewed as a void* slot, so
// on_sqlsetx needs no memory of its own.
void** extra(sql_node* n) { return reinterpret_cast<void**>(&n->code_thread); }
void* on_sqlsetx(sql_node* n, void* p) { return *extra(n) = p; }
// The hooks are plain functions that cannot carry a fixture pointer, so on_xebugm reaches the
// running test's vector through this global. SetUp must point it at the vector before sqlsetc
// runs.
std::vector<int32_t>* g_internal = nullptr;
void on_xebugm(int32_t number) { g_internal->push_back(number); }

// One result column flattened to text, so that a whole column list can be compared with a literal
// table.
struct column_seen {
  std::string name;
  std::string left, right;  // names of the SWIT's operands ("" when none)
};

class SetopColumns : public tree_test::TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    hook(477, 40, reinterpret_cast<void*>(&on_sqlsetx));
    hook(197, 2, reinterpret_cast<void*>(&on_xebugm));
    g_internal = &internal;
  }
  // A query step whose select list holds the items.
  sql_node* query(std::vector<sql_node*> items) { return node(NK_SLCT, {node(NK_OBJ, items)}); }
  // Slot 0 starts empty and is where result() later reads the column list; slot 1 holds the two
  // operand queries. CORRESPONDING is expressed only by a name leaf in slot 3, so without the flag
  // that slot is not filled.
  sql_node* setop(uint16_t kind, sql_node* left, sql_node* right, bool corresponding = false) {
    sql_node* s = node(kind, {nullptr, node(NK_OBJ, {left, right}), nullptr});
    if (corresponding) sqlset(gcb, s, 3, name_leaf(NK_NAME, "CORR"));
    return s;
  }
  sql_node* nm(const char* n) { return name_leaf(NK_NAME, n); }
  // The pointer stays null when get_name finds no name. That must be tested, because building a
  // string from a null pointer is undefined.
  static std::string text(const sql_node* n) {
    const char* t = nullptr;
    int32_t l = 0;
    get_name(n, &t, &l);
    return t != nullptr ? std::string(t, static_cast<size_t>(l)) : "";
  }
  // Reads the list from slot 0 without a null check, so sqlsetc must leave a list there even when
  // it refuses the step. The operand names are filled in only for an ASGN whose value is a SWIT; a
  // plain column, as OUTER UNION gives, yields {"a", "", ""}.
  std::vector<column_seen> result(sql_node* step) {
    std::vector<column_seen> out;
    sql_node* list = step->child[0];
    for (int32_t i = 0; i < list->count; ++i) {
      sql_node* c = node_child(list, i);
      column_seen s;
      s.name = text(c);
      if (c->kind == NK_ASGN && c->child[1] != nullptr && c->child[1]->kind == NK_SWIT) {
        sql_node* w = c->child[1];
        s.left = w->count > 0 ? text(w->child[0]) : "";
        s.right = w->count > 1 ? text(w->child[1]) : "";
      }
      out.push_back(s);
    }
    return out;
  }
  std::vector<int32_t> internal;
};

// Case counts here, so the expected {"b", "b", "B"} also proves that each operand keeps its own
// spelling. Both operators sit in the namespace of column_seen because the test library finds them
// by argument-dependent lookup.
bool operator==(const column_seen& a, const column_seen& b) {
  return a.name == b.name && a.left == b.left && a.right == b.right;
}
std::ostream& operator<<(std::ostream& o, const column_seen& c) {
  return o << c.name << "(" << c.left << "," << c.right << ")";
}

// With a, b against c, the first pair is (a, c) and b has no partner, so its right name stays
// empty. The option bit silences message 417 but not the SQ_NOTE status, which is expected in both
// passes.
TEST_F(SetopColumns, ByPositionTheLongerSideKeepsItsColumns) {
  for (bool quiet : {false, true}) {
    record.messages.clear();
    gcb->status_flags = 0;
    gcb->opts.option_bits = quiet ? static_cast<uint32_t>(OPT_NO_LOOP_NOTE) : 0u;
    sql_node* s = setop(NK_UNIO, query({nm("a"), nm("b")}), query({nm("c")}));
    sqlsetc(gcb, s);
    EXPECT_EQ(result(s), (std::vector<column_seen>{{"a", "a", "c"}, {"b", "b", ""}}));
    EXPECT_EQ(record.messages, quiet ? std::vector<int32_t>{} : std::vector<int32_t>{417});
    EXPECT_EQ(gcb->status_flags, SQ_NOTE);
  }
}

// Position 1 pairs the literal 1 with x, and the result is called x because a generated name gives
// way to a real one. Position 2 pairs k with the literal 2 and keeps k.
TEST_F(SetopColumns, ALiteralOnTheLeftTakesTheRightName) {
  sql_node* left = query({litn(1), nm("k")});
  sql_node* s = setop(NK_UALL, left, query({nm("x"), litn(2)}));
  sqlsetc(gcb, s);
  auto cols = result(s);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].name, "x");
  EXPECT_EQ(cols[0].left.substr(0, 5), "#TEMA");  // the literal was wrapped and named
  // The wrapping happens in the operand's own select list: its first item is now an ASGN instead
  // of the bare literal.
  EXPECT_EQ(node_child(left->child[0], 0)->kind, NK_ASGN);
  EXPECT_EQ(cols[1].name, "k");
  EXPECT_TRUE(record.messages.empty());
}

TEST_F(SetopColumns, UnnamedColumnsStayApart) {
  // Neither side yields a name: both columns are "#TEMA001", told apart by number.
  sql_node* l = query({node(NK_ASGN, {nullptr, litn(1)}), node(NK_ASGN, {nullptr, litn(2)})});
  sql_node* s = setop(NK_XCPT, l, query({litn(3), litn(4)}));
  sqlsetc(gcb, s);
  sql_node* list = s->child[0];
  ASSERT_EQ(list->count, 2);
  sql_node* a0 = node_child(list, 0)->child[0];
  sql_node* a1 = node_child(list, 1)->child[0];
  // The numbers are what keeps the two columns distinct, so code that looks at the name alone
  // would take them for one.
  EXPECT_NE(as_name(a0)->number, as_name(a1)->number);
  // The left wrapped items got "#TEMA" names, which a right name cannot replace: the
  // right side is unnamed too, so the left's generated name stands.
  EXPECT_EQ(text(node_child(list, 0)).substr(0, 5), "#TEMA");
}

// Names pair regardless of case, and the result follows the left operand's order: c, a, b against
// b, c gives c, b. The two refusals differ in status: no common column sets SQ_ERROR, a repeated
// name sets SQ_RESOLVE, and both leave an empty list.
TEST_F(SetopColumns, Corresponding) {
  struct corr_case {
    const char* what;
    std::vector<const char*> left, right;
    std::vector<column_seen> expected;
    std::vector<int32_t> messages;
    uint32_t status;
  };
  const corr_case cases[] = {
      {"one common column", {"a", "b"}, {"B", "d"}, {{"b", "b", "B"}}, {}, 0},
      {"no common column", {"a"}, {"d"}, {}, {416}, SQ_ERROR},
      {"a repeated name", {"a", "a"}, {"a"}, {}, {423}, SQ_RESOLVE},
      {"in left order", {"c", "a", "b"}, {"b", "c"}, {{"c", "c", "c"}, {"b", "b", "b"}}, {}, 0},
  };
  for (const corr_case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one gcb and one message record, and both are compared whole, so leftovers of
    // the previous case would fail the next one.
    record.messages.clear();
    gcb->status_flags = 0;
    std::vector<sql_node*> l, r;
    for (const char* n : c.left) l.push_back(nm(n));
    for (const char* n : c.right) r.push_back(nm(n));
    sql_node* s = setop(NK_NSCT, query(l), query(r), true);
    sqlsetc(gcb, s);
    EXPECT_EQ(result(s), c.expected);
    EXPECT_EQ(record.messages, c.messages);
    EXPECT_EQ(gcb->status_flags, c.status);
  }
}

// Without CORRESPONDING the columns are simply placed side by side, so b appears twice. With it
// the two b columns merge into one at the left operand's position, followed by the right-only d,
// which leaves three columns instead of four.
TEST_F(SetopColumns, OuterUnion) {
  sql_node* s = setop(NK_OTRU, query({nm("a"), nm("b")}), query({nm("b"), nm("d")}));
  sqlsetc(gcb, s);
  EXPECT_EQ(result(s), (std::vector<column_seen>{{"a", "", ""}, {"b", "", ""}, {"b", "", ""}, {"d", "", ""}}));

  s = setop(NK_OTRU, query({nm("a"), nm("b")}), query({nm("b"), nm("d")}), true);
  sqlsetc(gcb, s);
  EXPECT_EQ(result(s), (std::vector<column_seen>{{"a", "", ""}, {"b", "b", "b"}, {"d", "", ""}}));
  EXPECT_TRUE(record.messages.empty());
}

TEST_F(SetopColumns, NotASetOperation) {
  sql_node* s = node(NK_SLCT, {nullptr, node(NK_OBJ, {query({}), query({})})});
  sqlsetc(gcb, s);
  // This refusal arrives through the xebugm hook, so it is looked for in the fixture's vector and
  // not among the recorded messages.
  EXPECT_EQ(internal, std::vector<int32_t>{421});
  EXPECT_NE(gcb->status_flags & SQ_ERROR, 0u);
}

}  // namespace
