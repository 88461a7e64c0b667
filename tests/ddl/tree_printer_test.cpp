// Node-kind names and the tree diagram: the name lookups, connectors and bars of the
// diagram, empty slots, continuation blocks, the depth limit, sqltme's detached FROM
// list, and secrets in pass-through options and USING LIBNAME texts.
#include <cstring>

#include "ddl/sqlcode.h"
#include "ddl/sqltrep.h"
#include "tests/ddl/ddl_support.h"

namespace {

using ddl_test::DdlTest;

// Checks the node-kind name lookups and then the tree diagram that sqltrep writes to the log. The
// lookup tests need only a zeroed control block, while the diagram tests build trees with the
// DdlTest helpers and read the captured lines. Known codes give their name; others fall back to at
// least four digits, so 42 becomes 0042.
TEST(NodeNames, CodesToNames) {
  SQLGCB gcb{};
  struct {
    int32_t code;
    const char* name;
  } cases[] = {
      {0, "NULL"},  {35, "LFHI"}, {100, "UNIO"}, {14, "SYM"},  {150, "SLCT"}, {241, "IN"},
      {600, "SSEL"}, {998, "VEND"}, {95, "VIEW"}, {162, "REPS"}, {702, "USIN"},
      {999, "0999"}, {42, "0042"},  {7000, "7000"},
  };
  for (const auto& c : cases) EXPECT_STREQ(sqlcode(&gcb, c.code), c.name) << c.code;
}

// Code 999 may stand only in the last entry. CodesToNames expects 999 to come out as 0999, so the
// name stored in that entry must not be returned as if it were a node kind.
TEST(NodeNames, TableShape) {
  EXPECT_EQ(nodename[kNodeNameEntries - 1].code, 999);
  EXPECT_EQ(nodename[kNodeNameEntries - 1].name[0], 'z');
  for (int i = 0; i + 1 < kNodeNameEntries; ++i) EXPECT_NE(nodename[i].code, 999) << i;
  EXPECT_EQ(std::strlen(symtype), 12u);
}

TEST(NodeNames, PaddedNames) {
  SQLGCB gcb{};
  struct {
    int32_t code;
    const char* padded;
  } cases[] = {{14, "SYM-----"}, {150, "SLCT----"}, {241, "IN------"}, {42, "0042----"}};
  // Exactly eight characters are taken, so the comparison does not depend on a terminator after
  // the dashes. IN, for example, gets six dashes.
  for (const auto& c : cases) EXPECT_EQ(std::string(sqlname(&gcb, c.code), 8), c.padded) << c.code;
}

class TreePrinter : public DdlTest {};

// The first child is printed before its parent, so a one-child tree takes two lines, followed by
// an empty line that closes the diagram.
TEST_F(TreePrinter, OneChildStandsAboveItsParent) {
  sqltrep(gcb, node(NK_LNOT, {name_leaf("a")}));
  ASSERT_EQ(log.size(), 3u) << joined();
  EXPECT_EQ(log[0], "          /NAME --(a (0)");
  EXPECT_EQ(log[1], "-LNOT----");
  EXPECT_EQ(log[2], "");
}

// Each level is ten columns wide. The first child gets a slash, the last a backslash and those
// between a dash. Because c is printed above its parent LNOT, its line falls between two children
// of CASE, and the bar in column ten keeps their connection visible.
TEST_F(TreePrinter, ConnectorsAndBars) {
  sql_node* tree = node(NK_CASE, {name_leaf("a"), name_leaf("b"), node(NK_LNOT, {name_leaf("c")}), name_leaf("d")});
  sqltrep(gcb, tree);
  std::vector<std::string> want = {
      "          /NAME --(a (0)",
      "-CASE----",
      "          -NAME --(b (0)",
      "          |         /NAME --(c (0)",
      "          -LNOT----",
      "          \\NAME --(d (0)",
      "",
  };
  EXPECT_EQ(log, want) << joined();
}

TEST_F(TreePrinter, EmptySlotHasItsOwnLine) {
  sql_node* tree = node(NK_AADD, {name_leaf("a")});
  // Setting slot 2 directly leaves slot 1 empty; it must show as a bare connector, or c would
  // appear to be the second child.
  sqlset(gcb, tree, 2, name_leaf("c"));
  sqltrep(gcb, tree);
  ASSERT_GE(log.size(), 4u) << joined();
  EXPECT_EQ(log[2], "          -");
  EXPECT_EQ(log[3], "          \\NAME --(c (0)");
}

TEST_F(TreePrinter, ChildrenBeyondFifteenComeFromContinuations) {
  sql_node* list = node(NK_OBJ);
  for (int i = 0; i < 20; ++i) {
    char name[4];
    std::snprintf(name, sizeof name, "c%d", i);
    sqlset(gcb, list, -1, name_leaf(name));
  }
  sqltrep(gcb, list);
  std::string all = joined();
  // The text after the name keeps c1 from matching c10 to c19.
  for (int i = 0; i < 20; ++i) EXPECT_NE(all.find("--(c" + std::to_string(i) + " (0)"), std::string::npos) << i;
  // The backslash belongs to the last child of the whole list, not to the last one held in the
  // first block.
  EXPECT_NE(all.find("\\NAME --(c19 (0)"), std::string::npos);
}

TEST_F(TreePrinter, TooDeepTreesAreCut) {
  sql_node* tree = name_leaf("bottom");
  for (int i = 0; i < 30; ++i) tree = node(NK_LNOT, {tree});
  sqltrep(gcb, tree);
  std::string all = joined();
  EXPECT_NE(all.find("too deep"), std::string::npos) << all;
  // The leaf lies below thirty LNOT levels, so its absence shows that the cut stops the descent
  // and does not merely add a note.
  EXPECT_EQ(all.find("bottom"), std::string::npos);
  // The indent is back where it started: a second diagram looks the same.
  std::vector<std::string> first = log;
  log.clear();
  sqltrep(gcb, tree);
  EXPECT_EQ(log, first);
}

// The FROM list is missing from the log while the query node holds the same pointer in slot 1
// afterwards, so callers can go on using the tree.
TEST_F(TreePrinter, SqltmeLeavesTheFromListOutAndPutsItBack) {
  sql_node* from = node(NK_FROM, {name_leaf("t")});
  sql_node* query = node(NK_SLCT, {name_leaf("x"), from});
  sql_node* stmt = node(NK_SSEL, {query});
  sqltme(gcb, stmt, "first", "second");
  std::string all = joined();
  EXPECT_NE(all.find("first"), std::string::npos);
  EXPECT_NE(all.find("second"), std::string::npos);
  EXPECT_EQ(all.find("FROM"), std::string::npos) << all;
  EXPECT_EQ(query->child[1], from);
  log.clear();
  // Without a tree nothing is logged, not even the title.
  sqltme(gcb, nullptr, "first", nullptr);
  EXPECT_TRUE(log.empty());
}

// Two paths carry secrets: the text of a USING LIBNAME literal and the options of a pass-through
// leaf. Both must keep the option name and show XXXXX for its value.
TEST_F(TreePrinter, SecretsAreBlotted) {
  sql_node* libs = node(NK_USIN, {text_leaf(NK_LITC, "x base '/tmp/a' password=hush")});
  sqltrep(gcb, libs);
  std::string all = joined();
  EXPECT_EQ(all.find("hush"), std::string::npos) << all;
  EXPECT_NE(all.find("password=XXXXX"), std::string::npos) << all;

  log.clear();
  sql_node* extl = sqlaloc(gcb, NK_EXTL);
  leaf_extl* p = as_extl(extl);
  p->dbms = "odbc";
  p->dbms_length = 4;
  p->connection = "c1";
  p->connection_length = 2;
  p->options = "dsn=x pwd=hush";
  // The leaf's strings travel with explicit lengths, so each must match its text: dsn=x is 5, the
  // blank 1 and pwd=hush 8, which makes 14.
  p->options_length = 14;
  p->query = "select 1";
  p->query_length = 8;
  sqltrep(gcb, node(NK_SRC, {extl}));
  all = joined();
  EXPECT_EQ(all.find("hush"), std::string::npos) << all;
  EXPECT_NE(all.find("dbms=odbc[c1] options=dsn=x pwd=XXXXX query=select 1"), std::string::npos) << all;
}

}  // namespace
