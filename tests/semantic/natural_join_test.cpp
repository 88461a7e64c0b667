// NATURAL and USING joins over derived tables, whose columns are their select items:
// the equalities written into the join, the star over the join, select items naming a
// shared column, ambiguous sides, and the flattening of nested inner joins.
#include <cstring>
#include <string>

#include "host/abi/m477_sqx.h"
#include "semantic/nj_columns.h"
#include "semantic/rslv_later.h"
#include "records/sql_symbol.h"
#include "semantic/sqlrslv.h"
#include "tests/semantic/tree_support.h"

namespace {

using tree_test::TreeTest;

// Copies the node struct byte for byte, so the target ends up with the same child and extra
// pointers as the source and both nodes share what hangs below them.
void on_sqlcopo(const sql_node* source, sql_node* target) { std::memcpy(target, source, sizeof(sql_node)); }
sql_node* on_sqwget(sql_node* node, int32_t i) { return node_child(node, i); }

// Fixture that builds join trees by hand and renders the results as short strings. view(), join()
// and statement() produce the slot layout that the routines under test walk; text() and
// list_text() turn a rewritten tree back into something like "t2.k=t1.k", so an expectation can
// state operand order as well as content.
class NaturalJoinTest : public TreeTest {
 protected:
  void SetUp() override {
    TreeTest::SetUp();
    hook(477, 25, reinterpret_cast<void*>(&on_sqlcopo));
    hook(477, 50, reinterpret_cast<void*>(&on_sqwget));
    // The number given here is the one text() prints, so a column of t2 shows up as "t2.k" in the
    // expected strings.
    t1 = table(1);
    t2 = table(2);
    t3 = table(3);
  }
  // An inline view whose items are the columns `names` of `t` (a name "c:x" is character).
  sql_node* view(ds_ref* t, std::vector<std::string> names) {
    // Items are numbered from 1 in the order given, and that order matters: the order of
    // equalities and star items in the expectations follows from it. The query of the view has a
    // null source, because the joins here look at its select items alone.
    sql_node* items = node(NK_OBJ);
    int32_t number = 1;
    for (const std::string& n : names) {
      // rfind with position 0 can match only at the very start, which makes this a prefix test:
      // "c:k" gives the name "k" with type 8, while plain "k" keeps its name and gets -8. The sign
      // is what makes two k columns incompatible in RefusedJoins.
      const bool text = n.rfind("c:", 0) == 0;
      const std::string name = text ? n.substr(2) : n;
      sqlset(gcb, items, -1, column(name.c_str(), number++, t, text ? 8 : -8));
    }
    return node(NK_ILVW, {nullptr, node(NK_SLCT, {items, nullptr})});
  }
  sql_node* jtag(int32_t code) {
    sql_node* t = node(NK_JTAG);
    // The join code sits in a node of its own. Codes from 100 up are the NATURAL forms: 100 is
    // added to the code of the underlying join, so 111 stands for kind 11 and 101 for kind 1.
    as_jtag(t)->code = code;
    return t;
  }
  sql_node* join(uint16_t kind, int32_t code, sql_node* left, sql_node* right, sql_node* on = nullptr,
                 sql_node* using_list = nullptr) {
    // Slots of a join node: 0 empty, 1 the FROM pair, 2 the ON condition, 3 the code node, 4 the
    // USING list. The tests read slots 2, 3 and 4 back by these positions, so a change of layout
    // must be made there too.
    return node(kind, {nullptr, node(NK_FROM, {left, right}), on, jtag(code), using_list});
  }
  sql_node* names(std::vector<const char*> list) {
    sql_node* obj = node(NK_OBJ);
    // Index -1 appends, so the list keeps the order of the names as written.
    for (const char* n : list) sqlset(gcb, obj, -1, name_leaf(NK_NAME, n));
    return obj;
  }
  // The statement SELECT ... FROM <source>, made current.
  sql_node* statement(sql_node* source, sql_node* where = nullptr) {
    // The query block keeps its select list in slot 0, the source in slot 1 and the WHERE in slot
    // 2.
    sql_node* stmt = node(NK_SSEL, {node(NK_SLCT, {node(NK_OBJ), source, where})});
    // rslv_join_expr receives nothing but gcb, so it reaches the tree through current_stmt; a test
    // that calls it must have called statement() on its newest tree first.
    gcb->current_stmt = stmt;
    return stmt;
  }
  // "table.column" of a SYM, "COALESCE(...)" of a shared item, the name of a leaf.
  std::string text(const sql_node* n) {
    // A missing node prints as "-", which is how a test states that a join got no condition.
    if (n == nullptr) return "-";
    if (n->kind == NK_SYM) {
      const sql_symbol* s = as_sym(n)->symbol;
      const auto* t = static_cast<const ds_ref*>(s->owner);
      // The name is taken by its stored length and does not rely on a terminator. The owner
      // pointer is untyped and is read as a ds_ref, which holds for symbols made through view()
      // and column().
      return "t" + std::to_string(t->table_number) + "." + std::string(s->name, s->name_length);
    }
    if (n->kind == NK_ASGN) {
      std::string out = text(node_child(n, 0)) + "=";
      return out + text(node_child(n, 1));
    }
    // Child 0 of a function node is the function's name, so the arguments start at index 1:
    // children COALESCE, t2.k, t1.k print as "COALESCE(t2.k,t1.k)".
    if (n->kind == NK_FLST) {
      std::string out = std::string(as_name(node_child(n, 0))->name) + "(";
      for (int32_t i = 1; i < n->count; ++i) out += (i > 1 ? "," : "") + text(node_child(n, i));
      return out + ")";
    }
    if (n->kind == NK_CEQ) return text(node_child(n, 0)) + "=" + text(node_child(n, 1));
    // The terms are joined in child order, so an expected string such as "w & on2 & on1" also
    // fixes the order in which conditions were collected.
    if (n->kind == NK_LAND) {
      std::string out;
      for (int32_t i = 0; i < n->count; ++i) out += (i > 0 ? " & " : "") + text(node_child(n, i));
      return out;
    }
    if (is_leaf(n)) return std::string(as_name(n)->name, as_name(n)->length);
    // Any other kind, a nested join for one, prints as "?". JoinsThatKeepTheirShape relies on this
    // to show that a join is still sitting in a FROM list.
    return "?";
  }
  // Uses " | " between items, since commas already separate the arguments inside one item.
  std::string list_text(const sql_node* list) {
    std::string out;
    for (int32_t i = 0; i < list->count; ++i) out += (i > 0 ? " | " : "") + text(node_child(list, i));
    return out;
  }
  ds_ref* t1 = nullptr;
  ds_ref* t2 = nullptr;
  ds_ref* t3 = nullptr;
};

// Each common column yields one equality with the right side's column first, and the columns come
// in the right side's order: left k, m, x and right m, k give m first and then k. Afterwards the
// code has lost its 100, so the join is an ordinary one with a written condition.
TEST_F(NaturalJoinTest, EqualitiesOfTheCommonColumnsRightSideFirst) {
  struct Case {
    const char* what;
    std::vector<std::string> left, right;
    int32_t code;
    std::vector<const char*> using_names;
    const char* condition;
    int32_t code_after;
  };
  const Case cases[] = {
      {"one common column", {"k", "a"}, {"k", "b"}, 100, {}, "t2.k=t1.k", 0},
      {"two, in the right side's order", {"k", "m", "x"}, {"m", "k"}, 100, {}, "t2.m=t1.m & t2.k=t1.k", 0},
      {"outer kind kept", {"k"}, {"k"}, 111, {}, "t2.k=t1.k", 11},
      {"no common column", {"a"}, {"b"}, 100, {}, "-", 0},
      {"USING names only", {"k", "m"}, {"m", "k"}, 100, {"k"}, "t2.k=t1.k", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty name list becomes a null USING slot, which is the plain NATURAL form, and not an
    // empty list node.
    sql_node* j = join(NK_JOIN, c.code, view(t1, c.left), view(t2, c.right), nullptr,
                       c.using_names.empty() ? nullptr : names(c.using_names));
    statement(j);
    rslv_join_expr(gcb);
    EXPECT_EQ(gcb->status_flags, 0u);
    EXPECT_EQ(text(node_child(j, 2)), c.condition);
    EXPECT_EQ(as_jtag(node_child(j, 3))->code, c.code_after);
    EXPECT_EQ(node_child(j, 4), nullptr);  // the USING list is spent
  }
}

// The condition written here is t1.k=t2.k, whereas the generated one would read t2.k=t1.k. The
// comparison with existing terms therefore has to ignore operand order, and the term that remains
// is the written one.
TEST_F(NaturalJoinTest, AnEqualityAlreadyWrittenIsNotAddedTwice) {
  sql_node* left = view(t1, {"k"});
  sql_node* right = view(t2, {"k"});
  sql_node* on = node(NK_CEQ, {column("k", 1, t1), column("k", 1, t2)});
  sql_node* j = join(NK_JOIN, 100, left, right, on);
  statement(j);
  rslv_join_expr(gcb);
  EXPECT_EQ(text(node_child(j, 2)), "t1.k=t2.k");
}

TEST_F(NaturalJoinTest, RefusedJoins) {
  // Numeric on one side and character on the other.
  sql_node* j = join(NK_JOIN, 100, view(t1, {"k"}), view(t2, {"c:k"}));
  statement(j);
  rslv_join_expr(gcb);
  // The counts are of one message number each, so the second half of the test is not disturbed by
  // the message recorded here.
  EXPECT_EQ(record.count(407), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
  // A USING name that one side lacks.
  gcb->status_flags = 0;
  j = join(NK_JOIN, 100, view(t1, {"k", "a"}), view(t2, {"k"}), nullptr, names({"a"}));
  statement(j);
  rslv_join_expr(gcb);
  EXPECT_EQ(record.count(372), 1);
  EXPECT_TRUE(gcb->status_flags & SQ_ERROR);
}

// The star lists shared columns first, each as one COALESCE item under the column's name, then the
// right side's remaining columns, then the left side's.
TEST_F(NaturalJoinTest, StarShowsSharedColumnsOnceThenRightThenLeft) {
  sql_node* list = node(NK_OBJ);
  sql_node* j = join(NK_JOIN, 100, view(t1, {"a", "k"}), view(t2, {"k", "b"}));
  copy_obj_nj(gcb, j, list);
  EXPECT_EQ(list_text(list), "k=COALESCE(t2.k,t1.k) | t2.b | t1.a");
  // Three sources sharing k: one item with three arguments.
  list = node(NK_OBJ);
  sql_node* inner = join(NK_JOIN, 100, view(t1, {"k", "a"}), view(t2, {"k", "b"}));
  // Right before left applies to the outer join alone. The nested join contributes its sources
  // from left to right, so the arguments run t3.k, t1.k, t2.k and the remaining columns c, a, b.
  j = join(NK_JOIN, 100, inner, view(t3, {"k", "c"}));
  copy_obj_nj(gcb, j, list);
  EXPECT_EQ(list_text(list), "k=COALESCE(t3.k,t1.k,t2.k) | t3.c | t1.a | t2.b");
  // USING (k): the other column of the same name appears once per side.
  list = node(NK_OBJ);
  // m is common to both views but not named in USING, so it is not merged and both t2.m and t1.m
  // appear.
  j = join(NK_JOIN, 100, view(t1, {"k", "m"}), view(t2, {"m", "k"}), nullptr, names({"k"}));
  copy_obj_nj(gcb, j, list);
  EXPECT_EQ(list_text(list), "k=COALESCE(t2.k,t1.k) | t2.m | t1.m");
  EXPECT_EQ(gcb->status_flags, 0u);
}

// A select item that names a shared column is replaced in its list slot by a COALESCE. Here the
// left column comes first, the reverse of the order the star uses in the test above for an inner
// join.
TEST_F(NaturalJoinTest, SelectItemsNamingASharedColumn) {
  sql_node* j = join(NK_OTRJ, 101, view(t1, {"k", "a"}), view(t2, {"k", "b"}));
  sql_node* list = node(NK_OBJ, {name_leaf(NK_NAME, "K"), name_leaf(NK_NAME, "a"),
                                 node(NK_ASGN, {name_leaf(NK_ANAM, "kk"), name_leaf(NK_NAME, "k")})});
  for (int32_t slot = 0; slot < list->count; ++slot) {
    sql_node* item = node_child(list, slot);
    // In an aliased item child 0 is the alias and child 1 the column name. The lookup needs the
    // column, so "kk" plays no part in finding k. An unaliased item takes its name as spelled in
    // the query, hence "K=".
    sql_node* name = item->kind == NK_ASGN ? node_child(item, 1) : item;
    rslv_nj_step_arg(gcb, as_name(name)->name, as_name(name)->length, list, slot, j);
  }
  // The left side's column first; an alias is kept; a one-sided name stays a name.
  EXPECT_EQ(list_text(list), "K=COALESCE(t1.k,t2.k) | a | kk=COALESCE(t1.k,t2.k)");
  // Under USING (a) the name k is not shared.
  j = join(NK_JOIN, 100, view(t1, {"k", "a"}), view(t2, {"k", "a"}), nullptr, names({"a"}));
  list = node(NK_OBJ, {name_leaf(NK_NAME, "k")});
  rslv_nj_step_arg(gcb, "k", 1, list, 0, j);
  EXPECT_EQ(list_text(list), "k");
}

TEST_F(NaturalJoinTest, WhereAndGroupByNamesMeanTheSharedColumn) {
  sql_node* j = join(NK_OTRJ, 103, view(t1, {"k", "a"}), view(t2, {"k", "b"}));
  // The item starts without a value; rslv_nj_step_arg fills it in below. The 7 marks the name
  // node, so that the GROUP BY entry can be matched to this item by number.
  sql_node* shared = node(NK_ASGN, {name_leaf(NK_ANAM, "k", 7), nullptr});
  sql_node* step = node(NK_SLCT, {node(NK_OBJ, {shared}), j, node(NK_CEQ, {name_leaf(NK_NAME, "k"), litn(4)}),
                                  node(NK_GRP, {name_leaf(NK_NAME, "k"), name_leaf(NK_NAME, "a")})});
  // The select item is resolved before the clauses, because the GROUP BY name is then tied to that
  // finished item. The WHERE is treated differently and receives the COALESCE expression itself.
  rslv_nj_step_arg(gcb, "k", 1, node_child(step, 0), 0, j);
  rslv_nj_clauses(gcb, step, j);
  EXPECT_EQ(text(node_child(node_child(step, 2), 0)), "COALESCE(t1.k,t2.k)");
  sql_node* group = node_child(node_child(step, 3), 0);
  EXPECT_EQ(group->kind, NK_ANAM);  // the select item, by its name node
  EXPECT_EQ(as_name(group)->number, as_name(node_child(node_child(node_child(step, 0), 0), 0))->number);
  EXPECT_EQ(text(node_child(node_child(step, 3), 1)), "a");  // one side only: left to lookup
}

// A name used to match the two sides must occur once per side. dup_check returns 1 and records
// message 413 when it does not, and returns 0 when the doubled name is not among those being
// matched.
TEST_F(NaturalJoinTest, AmbiguousSides) {
  // A view offering k twice.
  sql_node* twice = join(NK_JOIN, 100, view(t1, {"k", "k"}), view(t2, {"k"}));
  EXPECT_EQ(dup_check(gcb, twice), 1);
  EXPECT_EQ(record.count(413), 1);
  // A plain join of two views sharing k, NATURAL-joined: refused; under USING (b) it is not.
  sql_node* plain = join(NK_JOIN, 0, view(t1, {"k", "a"}), view(t2, {"k", "b"}));
  EXPECT_EQ(dup_check(gcb, join(NK_JOIN, 100, plain, view(t3, {"k"}))), 1);
  EXPECT_EQ(record.count(413), 2);
  plain = join(NK_JOIN, 0, view(t1, {"k", "a"}), view(t2, {"k", "b"}));
  EXPECT_EQ(dup_check(gcb, join(NK_JOIN, 100, plain, view(t3, {"b"}), nullptr, names({"b"}))), 0);
  // A USING (m) join inside USING (k): its two k columns are ambiguous; inside USING (m) not.
  sql_node* inner = join(NK_JOIN, 100, view(t1, {"k", "m"}), view(t2, {"k", "m"}), nullptr, names({"m"}));
  EXPECT_EQ(dup_check(gcb, join(NK_JOIN, 100, inner, view(t3, {"k"}), nullptr, names({"k"}))), 1);
  inner = join(NK_JOIN, 100, view(t1, {"k", "m"}), view(t2, {"k", "m"}), nullptr, names({"m"}));
  EXPECT_EQ(dup_check(gcb, join(NK_JOIN, 100, inner, view(t3, {"m"}), nullptr, names({"m"}))), 0);
  // Three refusals in five checks: the total also proves that the two accepted joins recorded no
  // message.
  EXPECT_EQ(record.count(413), 3);
}

// The tree is (a join b on on1) join c on on2, with w as the WHERE. Its sources become one flat
// FROM list in written order, and the conditions are appended to the WHERE from the outside in: w,
// then on2, then on1.
TEST_F(NaturalJoinTest, NestedInnerJoinsDissolveIntoTheQueryBlock) {
  sql_node* a = name_leaf(NK_TABL, "a");
  sql_node* b = name_leaf(NK_TABL, "b");
  sql_node* c = name_leaf(NK_TABL, "c");
  sql_node* on1 = name_leaf(NK_NAME, "on1");
  sql_node* on2 = name_leaf(NK_NAME, "on2");
  sql_node* stmt = statement(join(NK_JOIN, 0, join(NK_JOIN, 0, a, b, on1), c, on2), name_leaf(NK_NAME, "w"));
  flatten_inner_joins(gcb, stmt);
  sql_node* q = node_child(stmt, 0);
  EXPECT_EQ(node_child(q, 1)->kind, NK_FROM);
  EXPECT_EQ(list_text(node_child(q, 1)), "a | b | c");
  EXPECT_EQ(text(node_child(q, 2)), "w & on2 & on1");
}

// In these shapes the joins must survive as nodes. The kind and code of a case go to the outer
// join, while the inner one is a plain join that would dissolve if it stood under another plain
// one.
TEST_F(NaturalJoinTest, JoinsThatKeepTheirShape) {
  struct Case {
    const char* what;
    uint16_t kind;
    int32_t code;
    uint32_t flags;
  };
  const Case cases[] = {
      {"INNER JOIN written", NK_JOIN, 0, NF_INNER_WRITTEN},
      {"NATURAL", NK_JOIN, 100, 0},
      {"outer", NK_OTRJ, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sql_node* inner = join(NK_JOIN, 0, name_leaf(NK_TABL, "a"), name_leaf(NK_TABL, "b"));
    // The flag is set on both joins, so neither level of the INNER JOIN case is open to
    // flattening.
    inner->flags |= c.flags;
    sql_node* outer = join(c.kind, c.code, inner, name_leaf(NK_TABL, "c"));
    outer->flags |= c.flags;
    sql_node* stmt = statement(outer);
    flatten_inner_joins(gcb, stmt);
    // Node identity is compared, so a rebuilt join of the same shape would fail here.
    EXPECT_EQ(node_child(node_child(stmt, 0), 1), outer);
    EXPECT_EQ(node_child(node_child(outer, 1), 0), inner);
  }
  // Under an outer join a chain of inner joins stays nested.
  sql_node* deep = join(NK_JOIN, 0, join(NK_JOIN, 0, name_leaf(NK_TABL, "a"), name_leaf(NK_TABL, "b")),
                        name_leaf(NK_TABL, "c"));
  sql_node* outer = join(NK_OTRJ, 1, deep, name_leaf(NK_TABL, "d"));
  flatten_inner_joins(gcb, statement(outer));
  // The first source of deep is still the join of a and b, printed as "?". Had it been flattened,
  // the list would read "a | b | c".
  EXPECT_EQ(list_text(node_child(deep, 1)), "? | c");
}

// Flattening adds 100 to the code of a join with a USING list, 0 becoming 100 and 1 becoming 101.
// The list then acts as a filter: the join over (m) allows M in any case but not k, although k is
// allowed by the join nested inside it.
TEST_F(NaturalJoinTest, UsingJoinsBecomeRestrictedNaturalJoins) {
  sql_node* plain = join(NK_JOIN, 0, name_leaf(NK_TABL, "a"), name_leaf(NK_TABL, "b"), nullptr, names({"k"}));
  sql_node* left = join(NK_OTRJ, 1, plain, name_leaf(NK_TABL, "c"), nullptr, names({"m"}));
  flatten_inner_joins(gcb, statement(left));
  EXPECT_EQ(as_jtag(node_child(plain, 3))->code, 100);
  EXPECT_EQ(as_jtag(node_child(left, 3))->code, 101);
  EXPECT_TRUE(nj_allowed(left, "M", 1));
  EXPECT_FALSE(nj_allowed(left, "k", 1));
}

TEST_F(NaturalJoinTest, LikePatternsAndTheirEscape) {
  struct Case {
    std::vector<const char*> pieces;  // more than one: a concatenation
    const char* escape;
    int32_t message;                  // 0: accepted
  };
  const Case cases[] = {
      {{"a\\%"}, "\\", 0},
      {{"a\\\\b\\_"}, "\\", 0},
      {{""}, "\\", 0},
      {{"a\\b"}, "\\", 410},
      {{"a\\"}, "\\", 410},
      {{"a%"}, "\\\\", 411},
      {{"a%"}, "", 411},
      {{"a\\", "%"}, "\\", 0},
      {{"a\\", "b"}, "\\", 410},
      {{"x", "a\\"}, "\\", 410},
      {{"a\\b", "%"}, "\\", 410},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pieces[0]) + " escape " + c.escape);
    // Messages and status are reset for each case, since the checks below look at the first
    // message and at the error bit.
    record.messages.clear();
    gcb->status_flags = 0;
    sql_node* pattern = litc(c.pieces[0]);
    // Further pieces nest to the left: the pattern so far becomes the left operand and the new
    // piece the right one.
    for (size_t i = 1; i < c.pieces.size(); ++i) pattern = node(NK_CONC, {pattern, litc(c.pieces[i])});
    sql_node* like = node(NK_LIKE, {name_leaf(NK_NAME, "x"), pattern, litc(c.escape)});
    // No join is involved; the LIKE stands in the WHERE of a one-table query and is checked in the
    // same rslv_join_expr pass.
    statement(name_leaf(NK_TABL, "t"), like);
    rslv_join_expr(gcb);
    EXPECT_EQ(record.messages.empty() ? 0 : record.messages.front(), c.message);
    EXPECT_EQ((gcb->status_flags & SQ_ERROR) != 0, c.message != 0);
  }
}

}  // namespace
