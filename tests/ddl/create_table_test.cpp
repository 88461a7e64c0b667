// CREATE TABLE from hand-built definition trees: the columns the new table gets (types,
// lengths, formats, labels, LIKE), the constraint records the host keeps, the
// CREATE TABLE AS rewrite, and the definitions that fail.
#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <utility>

#include "ddl/set_const.h"
#include "ddl/sqlcrea.h"
#include "host/abi/m203_dataset.h"
#include "host/abi/m205_index.h"
#include "host/library/library.h"
#include "tests/ddl/ddl_support.h"

namespace {

using namespace qen::ds;

// Runs sqlcrea on trees built by hand and reads the stored table back through the host. SetUp
// points WORK at a fresh directory for each test, and TearDown undoes that. The node makers put
// items into numbered slots, create wraps them in a statement and runs it, and open gives a handle
// to the stored table, or null if there is none. Constraints adds listed, which copies the host's
// chain of records so that they outlive the handle. Messages pile up in a log, which some tests
// clear before the statement they are about.
class CreateTable : public ddl_test::DdlTest {
 protected:
  void SetUp() override {
    DdlTest::SetUp();
    // mkdtemp writes the chosen name over the six X, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/qenddlXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    ASSERT_EQ(qen::host::assign_library("WORK", dir), 0);
  }
  void TearDown() override {
    // The statement ends first, while WORK is still assigned and its directory still exists.
    qen::host::end_statement(false);
    qen::host::deassign_library("WORK");
    std::error_code ec;
    // With an error code remove_all reports a failure instead of throwing, so the base TearDown
    // still runs.
    std::filesystem::remove_all(dir, ec);
    DdlTest::TearDown();
  }

  sql_node* tabl(const char* name) {
    sql_node* t = sqlaloc(gcb, NK_TABL);
    leaf_tabl* p = as_tabl(t);
    // The libref is left blank, and the tests then find the table in WORK. The member name is
    // copied without a terminator, so its length must be set with it.
    std::memset(p->libref, ' ', 8);
    p->member_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(p->member, name, std::strlen(name));
    return t;
  }
  sql_node* litn(double v) {
    sql_node* n = sqlaloc(gcb, NK_LITN);
    as_litn(n)->value = v;
    return n;
  }
  // The name is stored as given, with any dollar sign or point, and the numbers go beside it:
  // "$22." keeps its four characters while width is 22.
  sql_node* fmt(const char* name, int width, int decimals) {
    sql_node* n = sqlaloc(gcb, NK_FMT);
    format_spec& s = as_fmt(n)->spec;
    std::memcpy(s.name, name, std::strlen(name));
    s.name_length = static_cast<uint16_t>(std::strlen(name));
    s.width = static_cast<uint16_t>(width);
    s.decimals = static_cast<int16_t>(decimals);
    return n;
  }
  // A column definition with its items in their slots.
  sql_node* cdef(const char* name, sql_node* type, std::initializer_list<std::pair<int, sql_node*>> items = {}) {
    sql_node* c = node(NK_CDEF, {name_leaf(name)});
    // A null type leaves slot 1 empty, for a column that takes its type from a LIKE table.
    if (type) sqlset(gcb, c, 1, type);
    // In these tests slots 2 to 7 take constraints, 8 the format, 9 the informat, 10 the label, 11
    // the constraint message and 12 its type.
    for (auto& [slot, n] : items) sqlset(gcb, c, slot, n);
    return c;
  }
  int32_t create(const char* name, std::vector<sql_node*> items) {
    sql_node* ctbl = node(NK_CTBL, {tabl(name)});
    // The table is in slot 0 and the items follow it in the order given, which is the order the
    // columns get.
    for (sql_node* i : items) sqlset(gcb, ctbl, -1, i);
    gcb->current_stmt = node(NK_SCRE, {ctbl});
    // Clearing the flags keeps those of an earlier create out of what a test reads after this one.
    gcb->status_flags = 0;
    return sqlcrea(gcb);
  }
  handle* open(const char* name) {
    open_request r{};
    std::memcpy(r.libref, "WORK    ", 8);
    r.name_length = static_cast<int16_t>(std::strlen(name));
    std::memcpy(r.name, name, std::strlen(name));
    r.open_flags = kOpenInput;
    handle* h = nullptr;
    // A negative code is a failure; a positive one still hands back the handle.
    return xoopen(&r, &h) < 0 ? nullptr : h;
  }
  bool has_message(const char* text) const { return joined().find(text) != std::string::npos; }

  std::string dir;
};

TEST_F(CreateTable, ColumnForms) {
  // The length 20.7 is cut to 20, and a character column without a length gets 8. A date column
  // gets DATE as both format and informat; the format given for e replaces the first and leaves
  // DATE as its informat.
  ASSERT_EQ(create("T", {cdef("c8", node(NK_CDCH)),
                         cdef("c20", node(NK_CDCH, {litn(20.7)}), {{8, fmt("$22.", 22, 0)}, {10, text_leaf(NK_LABL, "Twenty")}}),
                         cdef("n", node(NK_CDIN), {{8, fmt("8.2", 8, 2)}, {9, fmt("COMMA", 10, 0)}}),
                         cdef("r", node(NK_CDRL)),
                         cdef("d", node(NK_CDDT)),
                         cdef("e", node(NK_CDDT), {{8, fmt("YYMMDD", 10, 0)}})}),
            0) << joined();
  handle* h = open("T");
  ASSERT_NE(h, nullptr);
  struct {
    const char* name;
    int type, length;
    const char* format;
    const char* informat;
    const char* label;
  } want[] = {
      {"c8", 2, 8, "", "", ""},         {"c20", 2, 20, "$22.", "", "Twenty"},
      {"n", 1, 8, "8.2", "COMMA", ""},  {"r", 1, 8, "", "", ""},
      {"d", 1, 8, "DATE", "DATE", ""},  {"e", 1, 8, "YYMMDD", "DATE", ""},
  };
  var_list* list = nullptr;
  ASSERT_EQ(xvallvr(h, &list), 6);
  for (int i = 0; i < 6; ++i) {
    const var_desc& d = list->vars[i];
    EXPECT_EQ(std::string(d.name, d.name_length), want[i].name);
    EXPECT_EQ(d.type, want[i].type) << want[i].name;
    EXPECT_EQ(d.length, want[i].length) << want[i].name;
    EXPECT_EQ(std::string(d.format, d.format_length), want[i].format) << want[i].name;
    EXPECT_EQ(std::string(d.informat, d.informat_length), want[i].informat) << want[i].name;
    EXPECT_EQ(std::string(d.label, d.label_length), want[i].label) << want[i].name;
  }
  // Index 2 is n: the width and decimals of 8.2 are kept as numbers beside the format name.
  EXPECT_EQ(list->vars[2].format_width, 8);
  EXPECT_EQ(list->vars[2].format_decimals, 2);
  xoclose(h, 0);
}

TEST_F(CreateTable, FormatsOfTheWrongKindAreNotApplied) {
  // Both columns ask for a format and an informat of the other kind. create still answers 0, as a
  // mismatch is reported and dropped and does not fail the statement.
  ASSERT_EQ(create("F", {cdef("n", node(NK_CDDE), {{8, fmt("$10.", 10, 0)}, {9, fmt("$5.", 5, 0)}}),
                         cdef("c", node(NK_CDCH), {{8, fmt("8.2", 8, 2)}, {9, fmt("4.", 4, 0)}})}),
            0);
  EXPECT_TRUE(has_message("character format cannot be used for a numeric column")) << joined();
  EXPECT_TRUE(has_message("character informat cannot be used for a numeric column"));
  EXPECT_TRUE(has_message("numeric format cannot be used for character column c"));
  EXPECT_TRUE(has_message("numeric informat cannot be used for character column c"));
  EXPECT_EQ(gcb->status_flags & SQ_NOTE, SQ_NOTE);
  handle* h = open("F");
  ASSERT_NE(h, nullptr);
  var_list* list = nullptr;
  ASSERT_EQ(xvallvr(h, &list), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(list->vars[i].format_length, 0);
    EXPECT_EQ(list->vars[i].informat_length, 0);
  }
  xoclose(h, 0);
}

TEST_F(CreateTable, LikeTakesColumnsAndTheFirstDefinitionWins) {
  ASSERT_EQ(create("A", {cdef("p", node(NK_CDDE)), cdef("q", node(NK_CDCH, {litn(5)}))}), 0);
  ASSERT_EQ(create("B", {cdef("P", node(NK_CDCH)), cdef("r", node(NK_CDDE))}), 0);
  // Drops the messages of the two creates above, so that the one sought below comes from C.
  log.clear();
  // p and q come from A, then P and r from B, then z. P names the same column as p and is left out
  // with a message. The later q has no type, so it adds its label to A's q, which keeps its place
  // and its length of 5.
  ASSERT_EQ(create("C", {node(NK_CLKE, {tabl("A")}), node(NK_CLKE, {tabl("B")}),
                         cdef("z", node(NK_CDDE)), cdef("q", nullptr, {{10, text_leaf(NK_LABL, "Queue")}})}),
            0);
  EXPECT_TRUE(has_message("defined more than once")) << joined();
  handle* h = open("C");
  ASSERT_NE(h, nullptr);
  var_list* list = nullptr;
  ASSERT_EQ(xvallvr(h, &list), 4);
  const char* names[] = {"p", "q", "r", "z"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(list->vars[i].name, list->vars[i].name_length), names[i]);
  EXPECT_EQ(list->vars[0].type, 1);  // A's p, not B's
  EXPECT_EQ(std::string(list->vars[1].label, list->vars[1].label_length), "Queue");
  EXPECT_EQ(list->vars[1].length, 5);
  xoclose(h, 0);
}

TEST_F(CreateTable, DefinitionsThatFail) {
  ASSERT_EQ(create("A", {cdef("p", node(NK_CDDE))}), 0);
  log.clear();
  // A type change after LIKE, no column at all, a LIKE table that does not exist.
  EXPECT_EQ(create("X1", {node(NK_CLKE, {tabl("A")}), cdef("p", node(NK_CDCH, {litn(20)}))}), -1);
  EXPECT_TRUE(has_message("Column p is numeric")) << joined();
  EXPECT_EQ(create("X2", {}), -1);
  EXPECT_TRUE(has_message("has no columns")) << joined();
  EXPECT_EQ(create("X3", {node(NK_CLKE, {tabl("NOSUCH")})}), -1);
  // create clears the flags each time, so this error flag comes from X3 alone.
  EXPECT_EQ(gcb->status_flags & SQ_ERROR, SQ_ERROR);
  // A create that fails must leave no table under its name.
  for (const char* name : {"X1", "X2", "X3"}) EXPECT_EQ(open(name), nullptr) << name;
}

TEST_F(CreateTable, CreateAsBecomesAQueryWithATarget) {
  sql_node* query = node(NK_SLCT, {name_leaf("x")});
  // Slot 11 of the query block holds the ORDER BY, which brings the message checked below without
  // making the statement fail.
  sqlset(gcb, query, 11, node(NK_ORDR));
  sql_node* target = tabl("N");
  // The statement is built here and not by create because the test needs stmt itself, to see it
  // changed in place.
  sql_node* stmt = node(NK_SCRE, {node(NK_CTBL, {target, node(NK_CAS, {query})})});
  gcb->current_stmt = stmt;
  // The answer is kCreaQuery, not 0: the same node now has the kind NK_SSEL and the query as its
  // first child, and create_as_target still finds the table to write.
  EXPECT_EQ(sqlcrea(gcb), kCreaQuery);
  EXPECT_EQ(stmt->kind, NK_SSEL);
  EXPECT_EQ(stmt->child[0], query);
  EXPECT_EQ(create_as_target(stmt), target);
  EXPECT_TRUE(has_message("ORDER BY clause of CREATE TABLE AS")) << joined();

  // A column list beside AS.
  sql_node* ctbl = node(NK_CTBL, {tabl("M"), cdef("x", node(NK_CDDE)), node(NK_CAS, {node(NK_SLCT)})});
  gcb->current_stmt = node(NK_SCRE, {ctbl});
  EXPECT_EQ(sqlcrea(gcb), -1);
  EXPECT_TRUE(has_message("cannot have a column list")) << joined();
}

TEST_F(CreateTable, UnknownDefinitionKind) {
  // NK_OBJ stands where the other statements have NK_CTBL, so sqlcrea must end with a message and
  // -1.
  gcb->current_stmt = node(NK_SCRE, {node(NK_OBJ)});
  EXPECT_EQ(sqlcrea(gcb), -1);
  EXPECT_TRUE(has_message("CREATE: what? (180).")) << joined();
}

class Constraints : public CreateTable {
 protected:
  // What the host lists of a constraint; its texts live only while the table is open.
  struct seen {
    // The type codes seen here are 1 for NK_CUNI, 2 for NK_CCHK, 4 for NK_CNNL, 8 for NK_CPK and
    // 16 for NK_CFK.
    int32_t type, count, on_delete, on_update;
    uint32_t flags;
    std::string name, message, ref_name;
  };
  // A table that does not open gives an empty list, the same as a request that fails.
  std::vector<seen> listed(const char* name) {
    std::vector<seen> out;
    handle* h = open(name);
    if (h == nullptr) return out;
    constraint_record r{};
    r.h = h;
    // With request 16 xocset gives the constraints of the table. The first is written into r
    // itself and the rest hang from its next, so the loop starts at the address of r.
    r.request = 16;
    if (xocset(&r) == 0)
      for (constraint_record* p = &r; p; p = p->next)
        out.push_back({p->type, p->count, p->on_delete, p->on_update, p->flags,
                       std::string(p->name ? p->name : "", p->name ? p->name_length : 0),
                       std::string(p->message ? p->message : "", p->message ? p->message_length : 0),
                       std::string(p->ref_name, p->type == 16 ? p->ref_name_length : 0)});
    xoclose(h, 0);
    return out;
  }
  // Gives the first record of the type, or null. The pointer leads into v and is good only as long
  // as that vector lives and is not changed.
  static const seen* of_type(const std::vector<seen>& v, int32_t type) {
    for (const auto& r : v)
      if (r.type == type) return &r;
    return nullptr;
  }
  sql_node* cond_gt(const char* column, double v) { return node(NK_CGT, {name_leaf(column), litn(v)}); }
};

TEST_F(Constraints, ColumnConstraintsOfEveryKind) {
  // P has to exist before C, whose foreign key refers to it. C then lists four constraints: two
  // from a and one each from b and f.
  ASSERT_EQ(create("P", {cdef("k", node(NK_CDDE), {{6, node(NK_CPK)}})}), 0) << joined();
  ASSERT_EQ(create("C", {cdef("a", node(NK_CDDE), {{3, node(NK_CNNL)}, {7, node(NK_CUNI)},
                                                   {11, text_leaf(NK_LITC, "a is wrong")}, {12, node(NK_CMTU)}}),
                         cdef("b", node(NK_CDDE), {{2, node(NK_CCHK, {cond_gt("b", 0)})}}),
                         cdef("f", node(NK_CDDE), {{5, node(NK_CFK, {node(NK_OBJ, {tabl("P")}), node(NK_ODSN), node(NK_OUC)})}})}),
            0) << joined();
  auto list = listed("C");
  ASSERT_EQ(list.size(), 4u);
  const seen* nn = of_type(list, 4);
  ASSERT_NE(nn, nullptr);
  EXPECT_EQ(nn->message, "a is wrong");
  // Under the mask 0x3000 the NK_CMTU in slot 12 shows as 0x1000; without such an item the bits
  // are 0, as the foreign key of the next test shows.
  EXPECT_EQ(nn->flags & 0x3000, 0x1000u);
  ASSERT_NE(of_type(list, 1), nullptr);
  ASSERT_NE(of_type(list, 2), nullptr);
  const seen* fk = of_type(list, 16);
  ASSERT_NE(fk, nullptr);
  // NK_ODSN sets 4 in one field and NK_OUC sets 2 in the other, so neither may overwrite its
  // neighbour.
  EXPECT_EQ(fk->on_delete, 4);
  EXPECT_EQ(fk->on_update, 2);
  EXPECT_EQ(fk->ref_name, "P");
  // The vector from listed is a temporary that lives to the end of the whole expression, so the
  // pointer into it still holds when count is read.
  EXPECT_EQ(of_type(listed("P"), 8)->count, 1);
}

TEST_F(Constraints, TableConstraints) {
  ASSERT_EQ(create("P", {cdef("k", node(NK_CDDE)), node(NK_CONS, {name_leaf("pk"), node(NK_CPK, {name_leaf("k")})})}), 0);
  // A table constraint is an NK_CONS with its name in slot 0 and the constraint in slot 1. This
  // one also names k as the referenced column, which draws a message but does not stop the create.
  sql_node* fk = node(NK_CONS, {name_leaf("fk"), node(NK_CFK, {node(NK_OBJ, {name_leaf("a")}),
                                                               node(NK_OBJ, {tabl("P"), node(NK_OBJ, {name_leaf("k")})})})});
  // The message goes into slot 3 of NK_CONS, where a column definition has it in slot 11.
  sqlset(gcb, fk, 3, text_leaf(NK_LITC, "no parent"));
  ASSERT_EQ(create("C", {cdef("a", node(NK_CDDE)), cdef("b", node(NK_CDDE)), fk,
                         node(NK_CONS, {name_leaf("u"), node(NK_CUNI, {name_leaf("a"), name_leaf("b")})}),
                         node(NK_CONS, {name_leaf("n"), node(NK_CNNL, {name_leaf("b")})}),
                         node(NK_CONS, {name_leaf("ck"), node(NK_CCHK, {cond_gt("a", 1)})})}),
            0) << joined();
  EXPECT_TRUE(has_message("referenced columns of a foreign key are ignored")) << joined();
  auto list = listed("C");
  ASSERT_EQ(list.size(), 4u);
  const seen* f = of_type(list, 16);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->name, "FK");  // the host keeps names in upper case
  EXPECT_EQ(f->message, "no parent");
  EXPECT_EQ(f->flags & 0x3000, 0u);  // MESSAGE= without MSGTYPE=
  EXPECT_EQ(f->on_delete, 0);
  // One constraint over a and b is a single record with a count of 2, not two records.
  EXPECT_EQ(of_type(list, 1)->count, 2);
}

TEST_F(Constraints, ConstraintsThatCannotBeMade) {
  ASSERT_EQ(create("P", {cdef("k", node(NK_CDDE))}), 0);
  log.clear();
  // The query lies three levels below the CHECK, under NK_LNOT and NK_IN, so a look at the first
  // child alone would miss it.
  sql_node* sub = node(NK_IN, {name_leaf("x"), node(NK_SLCT, {name_leaf("k")})});
  struct {
    const char* table;
    sql_node* item;
  } cases[] = {
      {"Q1", node(NK_CONS, {name_leaf("q"), node(NK_CCHK, {node(NK_LNOT, {sub})})})},
      {"Q2", node(NK_CONS, {name_leaf("u"), node(NK_CUNI, {name_leaf("nosuch")})})},
      {"Q3", node(NK_CONS, {name_leaf("f"), node(NK_CFK, {node(NK_OBJ, {name_leaf("x")}), node(NK_OBJ, {tabl("NOSUCH")})})})},
  };
  for (const auto& c : cases) {
    // Column x is valid by itself, so it is the constraint that makes the create fail, and no
    // table holding just x may be left.
    EXPECT_EQ(create(c.table, {cdef("x", node(NK_CDDE)), c.item}), -1) << c.table;
    EXPECT_EQ(open(c.table), nullptr) << c.table;
  }
  EXPECT_TRUE(has_message("CHECK constraint cannot contain a query")) << joined();
}

TEST(ConstraintParts, ReferentialActionsAndSubqueries) {
  struct {
    uint16_t kind;
    int32_t on_delete, on_update;
  } cases[] = {{NK_ODC, 2, 0}, {NK_ODR, 1, 0}, {NK_ODSN, 4, 0}, {NK_OUC, 0, 2},
               {NK_OUR, 0, 1}, {NK_OUSN, 0, 4}, {NK_OBJ, 0, 0}};
  // Both fields start at 0 and a kind sets at most one of them, so a delete and an update action
  // can be applied to the same record in turn: NK_ODSN and then NK_OUC give 4 and 2. NK_OBJ is no
  // action and leaves both at 0.
  for (const auto& c : cases) {
    sql_node n{};
    n.kind = c.kind;
    constraint_record r{};
    set_referential_action(&n, &r);
    EXPECT_EQ(r.on_delete, c.on_delete) << c.kind;
    EXPECT_EQ(r.on_update, c.on_update) << c.kind;
  }
}

}  // namespace
